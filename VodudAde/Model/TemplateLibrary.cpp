#include "Model/TemplateLibrary.h"
#include "Model/TemplateJson.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/Text.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace VodudAde {

namespace {

// Template files are small; anything larger is not one of ours.
constexpr qint64 maxTemplateBytes = qint64(32) << 20;

struct Entry {
    QString fileName;
    LabelTemplate tmpl;
};

// The template files of the folder that decode, in file-name order;
// `complete` is cleared when one could not be read or decoded, and why
// (too large, not readable, not a template) is added to `unread`.
QList<Entry> readFolder(const QString& folder, bool* complete = nullptr, QStringList* unread = nullptr)
{
    QList<Entry> entries;
    const QDir dir(folder);
    if (!dir.exists())
        return entries;
    QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names) {
        if (QFileInfo(name).suffix() != QLatin1String("json") || name.startsWith(QLatin1String("._")))
            continue;
        const auto bytes = Files::read(dir.filePath(name), maxTemplateBytes);
        if (!bytes && bytes.error().missing())
            continue; // gone since the folder was listed
        auto tmpl = bytes ? TemplateJson::decode(*bytes)
                          : std::expected<LabelTemplate, TemplateJson::Error>(std::unexpect);
        if (!tmpl) {
            if (complete)
                *complete = false;
            // Kept where it is either way: one that doesn't decode may be a
            // newer version's, or one mended by hand.
            if (unread)
                unread->append(bytes ? QStringLiteral("“%1” isn’t a template Tagsmith can read.").arg(name)
                                     : bytes.error().message);
            continue;
        }
        entries.append(Entry{name, std::move(*tmpl)});
    }
    return entries;
}

QString fileName(const QUuid& id)
{
    return Json::uuidText(id) + QStringLiteral(".json");
}

} // namespace

TemplateLibrary::TemplateLibrary(const QString& folder) : m_folder(folder) {}

QString TemplateLibrary::path(const QUuid& id) const
{
    return QDir(m_folder).filePath(fileName(id));
}

QList<LabelTemplate> TemplateLibrary::load() const
{
    return loadAll().templates;
}

TemplateLibrary::Loaded TemplateLibrary::loadAll() const
{
    Loaded loaded;
    const QList<Entry> entries = readFolder(m_folder, &loaded.complete, &loaded.unread);

    // Keep one template per id: the file named by the id, else the first.
    QHash<QUuid, qsizetype> chosen;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QUuid& id = entries[i].tmpl.id;
        const auto it = chosen.constFind(id);
        if (it == chosen.constEnd())
            chosen.insert(id, i);
        else if (entries[i].fileName == fileName(id))
            chosen[id] = i;
    }
    QList<qsizetype> kept = chosen.values();
    std::sort(kept.begin(), kept.end());

    QList<LabelTemplate>& templates = loaded.templates;
    templates.reserve(kept.size());
    for (qsizetype i : kept)
        templates.append(entries[i].tmpl);

    // Qt's collator ignores numeric mode in the C locale (a bare POSIX
    // environment); names are then compared as in English.
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    QCollator collator{locale};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(templates.begin(), templates.end(), [&](const LabelTemplate& a, const LabelTemplate& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return loaded;
}

std::expected<void, TemplateLibrary::Error> TemplateLibrary::save(const LabelTemplate& tmpl) const
{
    if (!QDir().mkpath(m_folder))
        return std::unexpected(Error{QStringLiteral(u"The folder \u201C%1\u201D could not be created.").arg(m_folder)});
    // Indented as the folder's files are, unless only the compact form is
    // small enough for load to take.
    auto bytes = TemplateJson::encode(tmpl, true);
    if (bytes && bytes->size() > maxTemplateBytes)
        bytes = TemplateJson::encode(tmpl, false);
    if (!bytes)
        return std::unexpected(Error{bytes.error().message});
    const QString file = path(tmpl.id);
    // Named as the user knows it, not by its file's id.
    if (bytes->size() > maxTemplateBytes)
        return std::unexpected(Error{Files::tooLargeToStore(file,
                                                            QStringLiteral("The template “%1”")
                                                                .arg(Text::graphemeCount(tmpl.name) > 60
                                                                         ? Text::graphemePrefix(tmpl.name, 60) + u'…'
                                                                         : tmpl.name),
                                                            bytes->size(), maxTemplateBytes),
                                     true});
    const auto written = Files::writeAtomically(file, *bytes, maxTemplateBytes);
    if (!written)
        return std::unexpected(Error{written.error(), Files::saysWhatHelps(written.error())});
    return {};
}

std::expected<void, TemplateLibrary::Error> TemplateLibrary::remove(const QUuid& id) const
{
    QStringList doomed;
    const QString own = path(id);
    if (QFileInfo::exists(own))
        doomed.append(own);
    // Copies under other names would bring the template back on load.
    for (const Entry& entry : readFolder(m_folder)) {
        const QString other = QDir(m_folder).filePath(entry.fileName);
        if (entry.tmpl.id == id && other != own)
            doomed.append(other);
    }
    // All or nothing: each file is first renamed to a name load passes over,
    // and one that can't be is the end of it, the others renamed back; so a
    // template is never half deleted, gone from its own file and back from
    // a copy, or the other way round.
    QList<std::pair<QString, QString>> moved;
    for (const QString& file : doomed) {
        QString aside = file + QStringLiteral(".deleting");
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = file + QStringLiteral(".deleting ") + QString::number(n);
        // The system's rename, which never falls back to a copy as
        // QFile's does.
        if (::rename(QFile::encodeName(file).constData(), QFile::encodeName(aside).constData()) != 0) {
            const QString why = QStringLiteral("“%1” couldn’t be removed (%2).")
                                    .arg(QFileInfo(file).fileName(), Files::systemReason(errno));
            for (const auto& [from, to] : moved)
                ::rename(QFile::encodeName(to).constData(), QFile::encodeName(from).constData());
            return std::unexpected(Error{why});
        }
        moved.append({file, aside});
    }
    // What is left of a failed removal here is no template any more.
    for (const auto& [from, to] : moved)
        QFile::remove(to);
    return {};
}

} // namespace VodudAde
