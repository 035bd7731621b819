/*
 * Holds a table of calibrations by printer name and stores it as a JSON object. Finding and
 * changing an entry both go by exact name and by PrinterNames::match, so a printer listed under
 * another form of its name keeps one entry. To change one printer on disk, saveChange reads the
 * file under a lock, applies setCalibration to what it found and calls save, which moves an
 * unreadable file aside before writing.
 */
#include "Output/PrinterCalibrations.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/StoreLock.h"
#include "Core/StoredRead.h"
#include "Output/PrinterNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace VodudAde {

namespace {

// A calibration takes a few dozen bytes: this is thousands of printers.
constexpr qint64 maxFileBytes = qint64(16) << 20;

} // namespace

Calibration PrinterCalibrations::calibration(const QString& printer) const
{
    // The exact name wins; matching is tried only when there is none, so a printer with its own
    // entry isn't given that of a similar name.
    if (const auto it = byPrinter.constFind(printer); it != byPrinter.cend())
        return *it;
    if (const auto stored = PrinterNames::match(printer, byPrinter.keys()))
        return byPrinter.value(*stored);
    return Calibration::none();
}

void PrinterCalibrations::setCalibration(const QString& printer, const Calibration& calibration)
{
    // Removes the entry kept under another form of the name. If it stayed, setting the printer
    // back to none would have no effect, since calibration() would find the old entry by matching.
    if (const auto stored = PrinterNames::match(printer, byPrinter.keys()); stored && *stored != printer)
        byPrinter.remove(*stored);
    // None is stored as no entry at all, and looking up a printer without an entry gives none
    // again.
    if (calibration.isNone())
        byPrinter.remove(printer);
    else
        byPrinter.insert(printer, calibration);
}

namespace {

std::optional<Calibration> decodeEntry(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto offsetX = Json::toDouble(object.value(u"offsetX"));
    const auto offsetY = Json::toDouble(object.value(u"offsetY"));
    const auto scaleX = Json::toDouble(object.value(u"scaleX"));
    const auto scaleY = Json::toDouble(object.value(u"scaleY"));
    // All four numbers are needed. An entry with one missing is dropped whole rather than filled
    // in with a guess.
    if (!offsetX || !offsetY || !scaleX || !scaleY)
        return std::nullopt;
    // A scale outside the range the measurements allow is brought back into it.
    auto clamp = [](double s) { return std::clamp(s, Calibration::scaleMin, Calibration::scaleMax); };
    // Only the scales are held to a range; the offsets are taken as stored.
    return Calibration{*offsetX, *offsetY, clamp(*scaleX), clamp(*scaleY)};
}

} // namespace

std::optional<PrinterCalibrations> PrinterCalibrations::decode(const QByteArray& data)
{
    const auto parsed = Json::parse(data);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonValue printers = parsed->toObject().value(u"byPrinter");
    if (!printers.isObject())
        return std::nullopt;
    PrinterCalibrations store;
    const QJsonObject object = printers.toObject();
    // An entry that doesn't decode is skipped and the others are kept. Only a wrong outer shape,
    // checked above, refuses the whole file.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (const auto entry = decodeEntry(it.value()))
            store.byPrinter.insert(it.key(), *entry);
    }
    return store;
}

QByteArray PrinterCalibrations::encoded() const
{
    QJsonObject printers;
    for (auto it = byPrinter.cbegin(); it != byPrinter.cend(); ++it) {
        printers.insert(it.key(), QJsonObject{{"offsetX", it->offsetX},
                                              {"offsetY", it->offsetY},
                                              {"scaleX", it->scaleX},
                                              {"scaleY", it->scaleY}});
    }
    // Empty bytes stand for failure, which save() checks. A table without printers can't be
    // mistaken for it, as it still encodes to an object holding "byPrinter".
    return Json::write(QJsonObject{{"byPrinter", printers}}, true, maxFileBytes).value_or(QByteArray());
}

StoredRead<PrinterCalibrations> PrinterCalibrations::read(const QString& path)
{
    return Files::readStored<PrinterCalibrations>(
        path, maxFileBytes,
        [&](const QByteArray& data) -> std::expected<PrinterCalibrations, QString> {
            if (auto store = decode(data))
                return std::move(*store);
            return std::unexpected(
                QStringLiteral("“%1” isn’t a table of printer calibrations.").arg(QFileInfo(path).fileName()));
        },
        [] { return PrinterCalibrations{}; });
}

PrinterCalibrations PrinterCalibrations::load(const QString& path)
{
    StoredRead<PrinterCalibrations> stored = read(path);
    // The table is empty in this case, and the result of the move can be ignored: save() looks at
    // the file again and gives up if it still can't be moved.
    if (stored.unreadable())
        (void)Files::setAside(path);
    return std::move(stored.value);
}

// Takes no lock of its own; saveChange calls it from within Files::saveUnderLock.
std::expected<void, QString> PrinterCalibrations::save(const QString& path) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return std::unexpected(QStringLiteral("The folder %1 couldn’t be made.").arg(folder));
    // Encoded before the existing file is looked at, so a table that can't be encoded leaves that
    // file where it is.
    const QByteArray data = encoded();
    if (data.isEmpty())
        return std::unexpected(QStringLiteral("The printer calibrations couldn’t be encoded."));
    // A file there that can't be read, for whatever reason, is kept aside,
    // never buried; one that can't be moved is not written over, nor is a
    // folder or anything else that isn't a file (the write refuses it).
    if (read(path).unreadable() && Files::replaceable(path))
        if (auto aside = Files::setAside(path); !aside)
            return std::unexpected(aside.error());
    return Files::writeAtomically(path, data, maxFileBytes);
}

std::expected<PrinterCalibrations, QString> PrinterCalibrations::saveChange(const QString& path,
                                                                           const QString& printer,
                                                                           const Calibration& calibration,
                                                                           const PrinterCalibrations& known)
{
    // `known` is the caller's copy and serves only when the file is missing or unreadable. If the
    // file has a newer entry for printer A than `known` and the change is to printer B, A's newer
    // entry is kept and only B is set.
    return Files::saveUnderLock(
        path, &PrinterCalibrations::read,
        [&](const StoredRead<PrinterCalibrations>& there) {
            // Per printer: the file's other entries are the latest word on theirs.
            PrinterCalibrations store = there.state == StoredState::read ? there.value : known;
            store.setCalibration(printer, calibration);
            return store;
        },
        [&path](const PrinterCalibrations& store) { return store.save(path); });
}

} // namespace VodudAde
