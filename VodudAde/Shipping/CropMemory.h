#pragma once
// The crops and turns the user corrected, remembered per site layout so the
// next scan of a PDF with the same layout applies them at once. Kept as
// "layouts.json" in the support folder; at most 100 layouts, oldest out first.
#include "Core/StoredRead.h"
#include "Output/ShippingItem.h"

#include <QMap>
#include <QRectF>
#include <QString>
#include <expected>
#include <optional>

namespace VodudAde {

struct CropMemory {
    struct Entry {
        QRectF crop;
        QuarterTurn turn = QuarterTurn::none;
        double date = 0; // seconds since 2001-01-01 UTC

        bool operator==(const Entry& other) const
        {
            return sameRect(crop, other.crop) && turn == other.turn && date == other.date;
        }
    };

    static constexpr int limit = 100;

    QMap<QString, Entry> entries;

    bool operator==(const CropMemory&) const = default;

    std::optional<Entry> operator[](const QString& key) const;

    void remember(const QString& key, const QRectF& crop, QuarterTurn turn, double date);
    void forget(const QString& key);

    // A missing, unreadable or malformed file gives an empty memory.
    static CropMemory load(const QString& path);
    // As load, and whether a file was there that couldn't be read (with
    // the reason): it is moved aside before a new memory takes its place.
    static StoredRead<CropMemory> read(const QString& path);
    // Writes compact JSON atomically, creating the folder first. A file
    // there that can't be read is first moved aside; when it can't be,
    // nothing is written.
    std::expected<void, QString> save(const QString& path) const;
    // Saves this copy's changes since `base` (what it read or last saved)
    // into the file as it is now, under the lock every copy of Tagsmith
    // takes: layout by layout, the other copy's kept, oldest out past the
    // limit. A missing or unreadable file takes this memory whole. Gives
    // the memory as written.
    std::expected<CropMemory, QString> saveChange(const QString& path, const CropMemory& base) const;

    QByteArray encoded() const;
    static std::optional<CropMemory> decoded(const QByteArray& data);
};

} // namespace VodudAde
