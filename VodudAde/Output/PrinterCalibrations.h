#pragma once
// The store of printer calibrations, kept in "printers.json".
#include "Output/Calibration.h"

#include <QMap>
#include <QString>
#include <expected>

namespace VodudAde {

struct PrinterCalibrations {
    QMap<QString, Calibration> byPrinter;

    // The printer's calibration: its exact entry, else the entry of a stored
    // name that means the same printer, else none.
    Calibration calibration(const QString& printer) const;
    // Stores under the given name, replacing an entry stored under another
    // spelling of the same printer; `none` removes the printer's entry.
    void setCalibration(const QString& printer, const Calibration& calibration);

    // Never fails: a missing or undecodable file gives an empty store. An
    // entry that cannot be read is dropped alone, and scales are kept
    // within 0.8 … 1.2. A file that is not a store at all is moved aside
    // to "printers.json.bad" so that the next save does not bury it.
    static PrinterCalibrations load(const QString& path);
    // Pretty-printed with sorted keys, written atomically.
    std::expected<void, QString> save(const QString& path) const;

    QByteArray encoded() const;
    static std::optional<PrinterCalibrations> decode(const QByteArray& data);

    bool operator==(const PrinterCalibrations&) const = default;
};

} // namespace VodudAde
