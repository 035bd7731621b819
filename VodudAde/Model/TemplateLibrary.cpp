#include "Model/TemplateLibrary.h"
#include "Model/TemplateJson.h"

#include "Core/Files.h"
#include "Core/Json.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>

namespace VodudAde {

namespace {

// Template files are small; anything larger is not one of ours.
constexpr qint64 maxTemplateBytes = qint64(32) << 20;

struct Entry {
    QString fileName;
    LabelTemplate tmpl;
};

// The template files of the folder that decode, in file-name order;
// `complete` is cleared when one could not be read or decoded.
QList<Entry> readFolder(const QString& folder, bool* complete = nullptr)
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
        auto tmpl = bytes ? TemplateJson::decode(*bytes)
                          : std::expected<LabelTemplate, TemplateJson::Error>(std::unexpect);
        if (!tmpl) {
            if (complete)
                *complete = false;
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
    const QList<Entry> entries = readFolder(m_folder, &loaded.complete);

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
    const auto bytes = TemplateJson::encode(tmpl, true);
    if (!bytes)
        return std::unexpected(Error{bytes.error().message});
    const auto written = Files::writeAtomically(path(tmpl.id), *bytes);
    if (!written)
        return std::unexpected(Error{written.error()});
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
    for (const QString& file : doomed) {
        QFile f(file);
        if (!f.remove())
            return std::unexpected(Error{f.errorString()});
    }
    return {};
}

} // namespace VodudAde
