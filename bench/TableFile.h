#pragma once
// Reading a data file as the application does, for the plain commands.
#include "Addresses/AddressImport.h"
#include "Core/Files.h"
#include "Import/CSV.h"
#include "Import/SpreadsheetTable.h"
#include "Import/XLSX.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <expected>

namespace TableFile {

// Larger files are refused rather than read into memory.
inline constexpr qint64 maxDataBytes = qint64(512) << 20;

// Why a text file gave no table, in the words the application uses.
inline QString textRefusal(const VodudAde::CSV::Refusal& refusal)
{
    using Kind = VodudAde::CSV::Refusal::Kind;
    switch (refusal.kind) {
    case Kind::notText:
        return QStringLiteral("It doesn’t look like a spreadsheet. Choose a CSV file or an Excel workbook (.xlsx) with "
                              "a header row. From Numbers or Google Sheets, export it as CSV or Excel first.");
    case Kind::readFailed: return QStringLiteral("The file couldn’t be read.");
    case Kind::unreadable:
    case Kind::tooLarge: break;
    }
    return refusal.message;
}

inline QString emptyRefusal()
{
    return QStringLiteral(
        "That sheet is empty. Labels come from a sheet with a header row (Name, Price…) and a row for each item.");
}

// What the table is for: a refusal for too much text in a workbook speaks
// of labels or of addresses.
enum class Use { labels, addresses };

// The table as the application reads it: a workbook's first sheet when the
// extension is xlsx or the bytes begin with a ZIP signature, else text.
// `leftOut` tells what a sheet held beyond the table's rows and columns.
inline std::expected<VodudAde::SpreadsheetTable, QString> load(const QString& path,
                                                              VodudAde::XLSX::LeftOut& leftOut,
                                                              Use use = Use::labels)
{
    using namespace VodudAde;
    const QFileInfo file(path);
    const QString name = file.fileName();
    const auto refuse = [&](const QString& why) {
        return std::unexpected(QStringLiteral("“%1” couldn’t be imported: %2").arg(name, why));
    };
    QFile device;
    if (auto opened = Files::open(device, path); !opened)
        return refuse(opened.error().message);
    if (device.size() > maxDataBytes)
        return refuse(QStringLiteral("The file is too large to read."));

    SpreadsheetTable table;
    if (file.suffix().toLower() == u"xlsx" || device.peek(4) == QByteArray("PK\x03\x04", 4)) {
        auto data = Files::readAll(device, path, maxDataBytes);
        if (!data)
            return refuse(data.error().message);
        device.close();
        auto read = XLSX::table(*data, 0, name, leftOut);
        if (!read)
            return refuse(use == Use::addresses ? AddressImport::workbookRefusal(read.error())
                                                : XLSX::message(read.error()));
        table = std::move(*read);
    } else {
        // Read a piece at a time: a text is never held whole beside its cells.
        auto read = CSV::read(device, name);
        if (!read)
            return refuse(textRefusal(read.error()));
        table = std::move(*read);
    }
    if (table.headers.isEmpty())
        return std::unexpected(emptyRefusal());
    return table;
}

inline std::expected<VodudAde::SpreadsheetTable, QString> load(const QString& path)
{
    VodudAde::XLSX::LeftOut leftOut;
    return load(path, leftOut);
}

// As load for an address list, refusing the same files, but a text file's
// records go to `stream` as they are read and no table is held, nor bounded
// as a table is; a workbook's table is read whole and handed on as its
// header record and rows, and `leftOut` tells what its sheet held beyond.
inline std::expected<void, QString> stream(const QString& path, const VodudAde::CSV::RecordStream& stream,
                                           VodudAde::XLSX::LeftOut& leftOut)
{
    using namespace VodudAde;
    const QFileInfo file(path);
    if (file.suffix().toLower() != u"xlsx") {
        QFile device;
        if (auto opened = Files::open(device, path); opened && device.size() <= maxDataBytes
                                                     && device.peek(4) != QByteArray("PK\x03\x04", 4)) {
            bool any = false;
            const CSV::RecordStream counted{[&] {
                                                any = false;
                                                stream.restart();
                                            },
                                            [&](const QStringList& record) {
                                                any = true;
                                                stream.take(record);
                                            }};
            if (auto read = CSV::read(device, file.fileName(), counted); !read)
                return std::unexpected(
                    QStringLiteral("“%1” couldn’t be imported: %2").arg(file.fileName(), textRefusal(read.error())));
            if (!any)
                return std::unexpected(emptyRefusal());
            return {};
        }
    }
    auto table = load(path, leftOut, Use::addresses);
    if (!table)
        return std::unexpected(table.error());
    stream.restart();
    stream.take(table->headers);
    for (const QStringList& row : std::as_const(table->rows))
        stream.take(row);
    return {};
}

} // namespace TableFile
