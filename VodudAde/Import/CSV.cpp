#include "Import/CSV.h"

#include "Core/Text.h"
#include "Import/Utf8.h"

#include <QStringDecoder>
#include <algorithm>

namespace VodudAde::CSV {

namespace {

std::optional<QString> decodeStrictUtf8(QByteArrayView data)
{
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// UTF-16 in the given byte order; none for an odd byte count or an
// unpaired surrogate.
std::optional<QString> decodeUtf16(const QByteArray& data, bool bigEndian)
{
    if (data.size() % 2 != 0)
        return std::nullopt;
    const qsizetype count = data.size() / 2;
    QString text(count, Qt::Uninitialized);
    QChar* out = text.data();
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    for (qsizetype i = 0; i < count; ++i) {
        const unsigned hi = bytes[2 * i + (bigEndian ? 0 : 1)];
        const unsigned lo = bytes[2 * i + (bigEndian ? 1 : 0)];
        out[i] = QChar(char16_t((hi << 8) | lo));
    }
    for (qsizetype i = 0; i < count; ++i) {
        if (out[i].isHighSurrogate()) {
            if (i + 1 >= count || !out[i + 1].isLowSurrogate())
                return std::nullopt;
            ++i;
        } else if (out[i].isLowSurrogate()) {
            return std::nullopt;
        }
    }
    qsizetype boms = 0;
    while (boms < count && out[boms] == QChar(0xFEFF))
        ++boms;
    text.remove(0, boms);
    return text;
}

} // namespace

QString decode(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (data.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return Utf8::toString(QByteArrayView(data).sliced(3));
    if (data.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return decodeUtf16(data, false).value_or(QString());
    if (data.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return decodeUtf16(data, true).value_or(QString());
    if (auto text = decodeStrictUtf8(data))
        return *text;
    if (auto text = Text::decodeWindows1252(data))
        return *text;
    return QString::fromUtf8(data);
}

std::optional<QString> unreadableText(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    if (data.size() < 2 || !((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
        return std::nullopt;
    if (decodeUtf16(data, bytes[0] == 0xFE))
        return std::nullopt;
    return QStringLiteral("The file is marked as UTF-16 text, but its bytes aren’t valid UTF-16, so it can’t be read. "
                          "Save it again as UTF-8 or UTF-16 CSV.");
}

bool looksLikeText(const QString& text)
{
    qsizetype examined = 0;
    qsizetype suspicious = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n && examined < 65536; ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
            ++i; // one scalar, never suspicious
        else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD)
            ++suspicious;
        ++examined;
    }
    return examined >= 50 * suspicious;
}

char32_t detectDelimiter(const QString& text)
{
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool inQuotes = false;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == u'\r' || c == u'\n')
                break;
            if (c == u',')
                ++commas;
            else if (c == u';')
                ++semicolons;
            else if (c == u'\t')
                ++tabs;
        }
    }
    if (commas >= tabs && commas >= semicolons)
        return U',';
    if (tabs >= semicolons)
        return U'\t';
    return U';';
}

namespace {

// Splits text into records, handing each to `take` as it ends (the record
// may be moved from).
template <typename Take>
void splitRecords(const QString& text, std::optional<char32_t> delimiter, Take&& take)
{
    const char32_t delim = delimiter ? *delimiter : detectDelimiter(text);
    // The delimiter as one or two UTF-16 units.
    char16_t delimUnits[2] = {0, 0};
    qsizetype delimWidth = 1;
    if (QChar::requiresSurrogates(delim)) {
        delimUnits[0] = QChar::highSurrogate(delim);
        delimUnits[1] = QChar::lowSurrogate(delim);
        delimWidth = 2;
    } else {
        delimUnits[0] = char16_t(delim);
    }

    QStringList record;
    QString field;
    bool inQuotes = false;
    bool fieldStart = true;
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto isDelimiter = [&](qsizetype at) {
        if (s[at].unicode() != delimUnits[0])
            return false;
        return delimWidth == 1 || (at + 1 < n && s[at + 1].unicode() == delimUnits[1]);
    };
    auto endField = [&] {
        record.append(field);
        field.clear();
        fieldStart = true;
    };
    auto endRecord = [&] {
        endField();
        take(record);
        record.clear();
    };
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && s[i + 1] == u'"') {
                    field.append(u'"');
                    i += 2;
                } else {
                    inQuotes = false;
                    ++i;
                }
            } else {
                // Copy the run up to the next quote in one go.
                qsizetype j = i + 1;
                while (j < n && s[j] != u'"')
                    ++j;
                field.append(s + i, j - i);
                i = j;
            }
            continue;
        }
        if (c == u'"' && fieldStart) {
            inQuotes = true;
            fieldStart = false;
            ++i;
            // Size the field once for its quoted part: appending would grow
            // a huge cell by doubling, to up to twice what it holds.
            qsizetype units = 0;
            for (qsizetype j = i; j < n; ++j) {
                if (s[j] == u'"') {
                    if (j + 1 >= n || s[j + 1] != u'"')
                        break;
                    ++j;
                }
                ++units;
            }
            field.reserve(units);
        } else if (isDelimiter(i)) {
            endField();
            i += delimWidth;
        } else if (c == u'\n') {
            endRecord();
            ++i;
        } else if (c == u'\r') {
            endRecord();
            ++i;
            if (i < n && s[i] == u'\n')
                ++i;
        } else {
            // An ordinary character; so is every quote after it in this field.
            qsizetype j = i + 1;
            while (j < n && s[j] != u'\n' && s[j] != u'\r' && !isDelimiter(j))
                ++j;
            if (field.isEmpty())
                field = QString(s + i, j - i); // exactly its size
            else
                field.append(s + i, j - i);
            fieldStart = false;
            i = j;
        }
    }
    if (!(field.isEmpty() && record.isEmpty() && !inQuotes)) {
        record.append(field);
        take(record);
    }
}

} // namespace

QList<QStringList> parse(const QString& text, std::optional<char32_t> delimiter)
{
    QList<QStringList> records;
    splitRecords(text, delimiter, [&](QStringList& record) { records.append(std::move(record)); });
    return records;
}

std::expected<SpreadsheetTable, QString> table(const QString& text, const QString& sourceName)
{
    // Blank records are only counted, and once the table is known to be too
    // large nothing more is kept: memory follows what the table holds.
    QList<SpreadsheetTable::Record> kept;
    std::int64_t position = 0;
    std::int64_t filled = 0;
    qsizetype width = 0;
    bool tooLarge = false;
    splitRecords(text, std::nullopt, [&](QStringList& record) {
        const std::int64_t at = position++;
        if (SpreadsheetTable::isBlank(record))
            return;
        ++filled;
        width = std::max(width, record.size());
        if (!tooLarge && filled > 1 && SpreadsheetTable::sizeRefusal(filled - 1, width)) {
            tooLarge = true;
            kept = {};
        }
        if (!tooLarge)
            kept.append(SpreadsheetTable::Record{at, std::move(record)});
    });
    if (tooLarge)
        return std::unexpected(*SpreadsheetTable::sizeRefusal(filled - 1, width));
    return SpreadsheetTable::fromRecords(std::move(kept), 0, sourceName);
}



std::expected<SpreadsheetTable, QString> table(const QByteArray& data, const QString& sourceName)
{
    return table(decode(data), sourceName);
}

} // namespace VodudAde::CSV
