// Delimited text: decoding, the plain-text test, delimiter detection,
// splitting and the table built from the records; and the same bytes read
// from a device a few at a time give the same table or refusal.
#include "Import/CSV.h"
#include "Import/tests/TrickleDevice.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace VodudAde;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = CSV::decode(bytes);
    const bool plain = CSV::looksLikeText(text);
    (void)CSV::detectDelimiter(text);
    const QList<QStringList> records = CSV::parse(text);
    const auto built = SpreadsheetTable::fromGrid(records, QStringLiteral("fuzz.csv"));
    const auto whole = CSV::table(text, QStringLiteral("fuzz.csv"));
    if (built.has_value() != whole.has_value() || (built && !(*built == *whole)))
        __builtin_trap();

    // Read in pieces, as a file is.
    TrickleDevice file(bytes, size ? 1 + data[size - 1] % 13 : 1);
    const auto read = CSV::read(file, QStringLiteral("fuzz.csv"));
    const auto unreadable = CSV::unreadableText(bytes);
    if (unreadable || !plain) {
        if (read || read.error().kind != (unreadable ? CSV::Refusal::Kind::unreadable : CSV::Refusal::Kind::notText))
            __builtin_trap();
    } else if (read.has_value() != whole.has_value() || (read && !(*read == *whole))
               || (!read && read.error().message != whole.error())) {
        __builtin_trap();
    }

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
