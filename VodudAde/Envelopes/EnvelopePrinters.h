#pragma once
// How each printer takes an envelope (its feed) and the small nudge that
// moves its printing, stored by printer name in the envelopes' own
// "printers.json"; and the geometry that turns an envelope drawing onto
// the page that goes to the printer.
#include "Core/StoredRead.h"
#include "Model/Enumeration.h"
#include "Model/LengthUnit.h"

#include <QByteArray>
#include <QMap>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <array>
#include <expected>
#include <optional>

namespace VodudAde {

enum class EnvelopeFeed { wide, turnedLeft, turnedRight };

template <>
struct EnumCases<EnvelopeFeed> {
    static constexpr std::array cases{EnvelopeFeed::wide, EnvelopeFeed::turnedLeft, EnvelopeFeed::turnedRight};
};

QString rawValue(EnvelopeFeed feed);
QString title(EnvelopeFeed feed);
QString detail(EnvelopeFeed feed);

struct EnvelopePrinterSetup {
    EnvelopeFeed feed = EnvelopeFeed::wide;
    // Points along the envelope's reading direction; positive moves right.
    double offsetX = 0;
    // Points across it; positive moves down.
    double offsetY = 0;

    static constexpr double maxOffset = 72;
    static const EnvelopePrinterSetup standard;

    // Adds to the offsets, each kept within ±maxOffset.
    void nudge(double dx, double dy);
    // "Moves the printing 0.5 mm right and 1 mm up." or "No nudge."
    QString summary(LengthUnit unit) const;

    bool operator==(const EnvelopePrinterSetup&) const = default;
};

inline constexpr EnvelopePrinterSetup EnvelopePrinterSetup::standard{};

size_t qHash(const EnvelopePrinterSetup& setup, size_t seed = 0);

struct EnvelopePrinters {
    // Never holds a standard setup, and at most one entry per printer.
    QMap<QString, EnvelopePrinterSetup> byPrinter;

    // The exact entry, else the entry of a stored name that means the same
    // printer, else the standard setup.
    EnvelopePrinterSetup setup(const QString& printer) const;
    // Stores under this name, dropping an older name of the same printer;
    // a standard setup removes the entry.
    void set(const QString& printer, const EnvelopePrinterSetup& setup);

    // Never fails: anything unreadable gives the empty table.
    static EnvelopePrinters load(const QString& path);
    // As load, telling whether the file was missing, read or unreadable.
    // A member that cannot be read is dropped alone, and offsets are kept
    // within ±72 points.
    static StoredRead<EnvelopePrinters> read(const QString& path);
    // Pretty-printed with sorted keys, written atomically; the folder is made.
    std::expected<void, QString> save(const QString& path) const;
    // Saves this copy's changes since `base` (what it read or last saved)
    // into the file as it is now, under the lock every copy of Tagsmith
    // takes: printer by printer, the other copy's kept. A missing or
    // unreadable file takes this table whole. Gives the table as written.
    std::expected<EnvelopePrinters, QString> saveChange(const QString& path, const EnvelopePrinters& base) const;

    std::optional<QByteArray> encoded() const;
    static std::expected<EnvelopePrinters, QString> decode(const QByteArray& data);

    bool operator==(const EnvelopePrinters&) const = default;
};

namespace EnvelopeGeometry {

// The page: the envelope's size, or turned tall for a short-edge feed.
QSizeF paper(QSizeF envelope, EnvelopeFeed feed);
// Envelope coordinates to page coordinates: the nudge, then the feed's
// quarter turn, as (a, b, c, d, tx, ty) for Canvas::concat.
QTransform transform(QSizeF envelope, const EnvelopePrinterSetup& setup);

} // namespace EnvelopeGeometry

} // namespace VodudAde
