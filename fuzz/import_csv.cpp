// Delimited text: decoding, the plain-text test, delimiter detection,
// splitting and the table built from the records.
#include "Import/CSV.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = CSV::decode(bytes);
    (void)CSV::looksLikeText(text);
    (void)CSV::detectDelimiter(text);
    const QList<QStringList> records = CSV::parse(text);
    const auto built = SpreadsheetTable::fromGrid(records, QStringLiteral("fuzz.csv"));
    if (!built)
        return 0; // too large, refused before padding
    const SpreadsheetTable& table = *built;
    for (const QStringList& row : table.rows) {
        if (row.size() != table.headers.size())
            __builtin_trap();
    }
    if (table.rowNumbers.size() != table.rows.size())
        __builtin_trap();
    // The JSON form reads back as the same table.
    const auto back = SpreadsheetTable::fromJson(table.toJson());
    if (!back || !(*back == table))
        __builtin_trap();
    // A pasted line split with a given delimiter.
    (void)CSV::parse(text, U';');
    return 0;
}
