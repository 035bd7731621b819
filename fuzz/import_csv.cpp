// Delimited text: decoding, the plain-text test, delimiter detection,
// splitting and the table built from the records; and the same bytes read
// from a device a few at a time give the same table or refusal.
#include "Core/Text.h"
#include "Import/CSV.h"
#include "Import/tests/TrickleDevice.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// Text::graphemePrefix worked out over the whole text at once: whole
// clusters, but one longer than the bound is cut there and ends the prefix.
QString plainPrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return {};
    const qsizetype bound = std::max<qsizetype>(count, 64);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype pos = 0;
    for (qsizetype seen = 0; seen < count;) {
        const qsizetype next = finder.toNextBoundary();
        if (next <= 0)
            break;
        if (next - pos > bound) {
            qsizetype cut = pos + bound;
            if (text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate())
                --cut;
            return text.left(cut);
        }
        pos = next;
        ++seen;
    }
    return text.left(pos);
}

} // namespace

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

    // The cut of a text to its first characters, for a count from the
    // bytes: as worked out whole, whatever window it was found in.
    if (size > 0) {
        const qsizetype count = 1 + qsizetype(data[0] % 97);
        if (Text::graphemePrefix(text, count) != plainPrefix(text, count))
            __builtin_trap();
    }

    // Read in pieces, as a file is.
    TrickleDevice file(bytes, size ? 1 + data[size - 1] % 13 : 1);
    const auto read = CSV::read(file, QStringLiteral("fuzz.csv"));
    // The same records handed on as they are read, under no table's bound:
    // a table that fits is made of them; one refused for size isn't refused.
    TrickleDevice again(bytes, size ? 1 + data[0] % 7 : 1);
    QList<QStringList> streamed;
    const auto stream = CSV::read(again, QStringLiteral("fuzz.csv"),
                                  CSV::RecordStream{[&] { streamed.clear(); },
                                                    [&](const QStringList& record) { streamed.append(record); }});
    if (read) {
        const auto rebuilt = SpreadsheetTable::fromGrid(streamed, QStringLiteral("fuzz.csv"));
        if (!stream || !rebuilt || rebuilt->headers != read->headers || rebuilt->rows != read->rows)
            __builtin_trap();
    } else if (read.error().kind == CSV::Refusal::Kind::tooLarge) {
        if (!stream)
            __builtin_trap();
    } else if (stream || stream.error().kind != read.error().kind) {
        __builtin_trap();
    }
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
