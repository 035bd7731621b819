/*
 * Keeps a bounded table of crops and turns by key, each with a date, and stores it as a JSON file.
 * Changes happen in memory first and reach the disk only through a save. Loading runs the file's
 * bytes through a strict decoder, and saving goes through the encoder to an atomic write. A save
 * that must respect what is already in the file merges with it under a lock, then trims the result
 * to the same limit as the table in memory.
 */
#include "Shipping/CropMemory.h"

#include "Core/Files.h"
#include "Core/Json.h"
#include "Core/StoreLock.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace VodudAde {

namespace {

// The file is small by nature (100 entries); anything far larger is not ours.
constexpr qint64 maxFileBytes = 4 * 1024 * 1024;

} // namespace

std::optional<CropMemory::Entry> CropMemory::operator[](const QString& key) const
{
    const auto found = entries.constFind(key);
    if (found == entries.constEnd())
        return std::nullopt;
    return *found;
}

// An entry already under the key is replaced, date included, so using a crop again keeps it from
// being dropped early. An empty key is ignored.
void CropMemory::remember(const QString& key, const QRectF& crop, QuarterTurn turn, double date)
{
    if (key.isEmpty())
        return;
    entries.insert(key, Entry{crop, turn, date});
    // The entry with the smallest date goes first, whatever the order of insertion: with dates 5,
    // 9 and a new 3 over the limit, the new one is dropped at once.
    while (entries.size() > limit) {
        auto oldest = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->date < oldest->date)
                oldest = it;
        }
        entries.erase(oldest);
    }
}

void CropMemory::forget(const QString& key)
{
    entries.remove(key);
}

QByteArray CropMemory::encoded() const
{
    QJsonObject members;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        members.insert(it.key(), QJsonObject{{"crop", ShippingJson::rect(it->crop)},
                                             {"turn", int(it->turn)},
                                             {"date", it->date}});
    }
    // An empty table still encodes as an object with empty `entries`, so an empty result means the
    // writing failed; `save` relies on that.
    return Json::write(QJsonObject{{"entries", members}}, false).value_or(QByteArray());
}

std::optional<CropMemory> CropMemory::decoded(const QByteArray& data)
{
    const auto parsed = Json::parse(data);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonValue entriesValue = parsed->toObject().value(u"entries");
    if (!entriesValue.isObject())
        return std::nullopt;
    CropMemory memory;
    const QJsonObject members = entriesValue.toObject();
    for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
        if (!it->isObject())
            return std::nullopt;
        const QJsonObject o = it->toObject();
        const auto crop = ShippingJson::rectFrom(o.value(u"crop"));
        const auto turn = ShippingJson::turnFrom(o.value(u"turn"));
        const auto date = Json::toDouble(o.value(u"date"));
        // One bad entry rejects the whole table, so a damaged file counts as unreadable instead of
        // losing entries silently at the next save.
        if (!crop || !turn || !date)
            return std::nullopt;
        memory.entries.insert(it.key(), Entry{*crop, *turn, *date});
    }
    return memory;
}

CropMemory CropMemory::load(const QString& path)
{
    // Drops the state that `read` reports; a caller that must tell an unreadable file from an
    // empty table needs `read`.
    return read(path).value;
}

StoredRead<CropMemory> CropMemory::read(const QString& path)
{
    return Files::readStored<CropMemory>(
        path, maxFileBytes,
        [&](const QByteArray& data) -> std::expected<CropMemory, QString> {
            if (auto memory = decoded(data))
                return std::move(*memory);
            return std::unexpected(
                QStringLiteral("“%1” isn’t a table of remembered crops.").arg(QFileInfo(path).fileName()));
        },
        [] { return CropMemory{}; });
}

std::expected<void, QString> CropMemory::save(const QString& path) const
{
    const QByteArray data = encoded();
    if (data.isEmpty())
        return std::unexpected(QStringLiteral("The remembered crops couldn’t be written."));
    // A file there that can't be read is kept aside, never written over (a
    // folder there is no file: the write refuses it).
    if (read(path).unreadable() && Files::replaceable(path))
        if (auto aside = Files::setAside(path); !aside)
            return std::unexpected(aside.error());
    return Files::writeAtomically(path, data, maxFileBytes);
}

std::expected<CropMemory, QString> CropMemory::saveChange(const QString& path, const CropMemory& base) const
{
    return Files::saveUnderLock(
        path, &CropMemory::read,
        [&](const StoredRead<CropMemory>& there) {
            // Works on a copy: this table stays as it was, and the merged one is in the result.
            CropMemory out = *this;
            if (there.state == StoredState::read) {
                out.entries = Files::mergedByKey(base.entries, entries, there.value.entries);
                // Two tables within the limit can exceed it together when their keys differ.
                while (out.entries.size() > limit) {
                    auto oldest = out.entries.begin();
                    for (auto it = out.entries.begin(); it != out.entries.end(); ++it)
                        if (it->date < oldest->date)
                            oldest = it;
                    out.entries.erase(oldest);
                }
            }
            return out;
        },
        [&path](const CropMemory& out) { return out.save(path); });
}

} // namespace VodudAde
