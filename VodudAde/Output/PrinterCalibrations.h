#pragma once
// The store of printer calibrations, kept in "printers.json".
#include "Core/StoredRead.h"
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

    // The store in the file, and whether it was missing, read, or there
    // and not read (past its cap, not a file, not readable, not a store),
    // with the reason. An entry that cannot be read is dropped alone, and
    // scales are kept within 0.8 … 1.2. Never touches the file.
    static StoredRead<PrinterCalibrations> read(const QString& path);
    // Never fails: a missing file or one that is not read gives an empty
    // store, and a file that is there but not read is moved aside to
    // "printers.json.bad" so that the next save does not bury it.
    static PrinterCalibrations load(const QString& path);
    // Pretty-printed with sorted keys, written atomically. A file there that
    // can't be read is first moved aside; when it can't be, nothing is
    // written (nor over a folder, which is no file).
    std::expected<void, QString> save(const QString& path) const;
    // One printer's calibration saved into the file as it is now, under the
    // lock every copy of Tagsmith takes: the printers another copy saved
    // meanwhile stay as they are. `known` is this copy's store, written as
    // it is when the file is missing or can't be read (kept aside first).
    // Gives the store as written.
    static std::expected<PrinterCalibrations, QString> saveChange(const QString& path, const QString& printer,
                                                                  const Calibration& calibration,
                                                                  const PrinterCalibrations& known);

    QByteArray encoded() const;
    static std::optional<PrinterCalibrations> decode(const QByteArray& data);

    bool operator==(const PrinterCalibrations&) const = default;
};

} // namespace VodudAde
