#include "Import/CSV.h"

#include "Core/Text.h"

#include <QBuffer>
#include <QStringDecoder>
#include <algorithm>
#include <cstring>
#include <limits>

namespace VodudAde::CSV {

namespace {

// Bytes read at a time: enough that reading costs little beside decoding,
// and nothing beside a table.
constexpr qsizetype pieceBytes = qsizetype(1) << 20;

enum class Encoding {
    utf8AfterMark, // malformed sequences replaced
    utf16LE,
    utf16BE,
    strictUtf8,    // tried first when there's no mark
    windows1252,   // when the text isn't UTF-8
    anyUtf8,       // when it isn't Windows-1252 either
};

// The buffer for reading the rest of a device: a piece, or less for less.
qsizetype bufferSize(const QIODevice& device)
{
    return qsizetype(std::clamp(device.size() - device.pos() + 1, qint64(16), qint64(pieceBytes)));
}

bool isUtf16(Encoding encoding)
{
    return encoding == Encoding::utf16LE || encoding == Encoding::utf16BE;
}

// The encoding a byte-order mark at the start of `head` names, and the
// mark's length; strict UTF-8 when there's none.
std::pair<Encoding, qsizetype> markedEncoding(QByteArrayView head)
{
    if (head.startsWith("\xEF\xBB\xBF"))
        return {Encoding::utf8AfterMark, 3};
    if (head.startsWith("\xFF\xFE"))
        return {Encoding::utf16LE, 2};
    if (head.startsWith("\xFE\xFF"))
        return {Encoding::utf16BE, 2};
    return {Encoding::strictUtf8, 0};
}

char16_t utf16Unit(const char* bytes, bool bigEndian)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return bigEndian ? char16_t((b[0] << 8) | b[1]) : char16_t((b[1] << 8) | b[0]);
}

// How far `bytes` can be decoded on their own, giving the same text as
// when decoded with the bytes that follow: up to an ASCII byte or a UTF-8
// lead byte (Qt's decoder resumes at either even after malformed bytes), or
// up to a UTF-16 unit that isn't a high surrogate. 0 when there's no such
// place.
qsizetype decodableLength(Encoding encoding, const char* bytes, qsizetype size)
{
    if (encoding == Encoding::windows1252)
        return size;
    if (isUtf16(encoding)) {
        qsizetype length = size & ~qsizetype(1);
        if (length >= 2 && QChar::isHighSurrogate(utf16Unit(bytes + length - 2, encoding == Encoding::utf16BE)))
            length -= 2;
        return length;
    }
    for (qsizetype i = size; i > 0; --i) {
        const auto b = static_cast<unsigned char>(bytes[i - 1]);
        if (b < 0x80)
            return i;
        if (b >= 0xC0)
            return i - 1;
    }
    return 0;
}

enum class Decoded {
    read,          // to the end, or until the reader wanted no more
    otherEncoding, // not in the encoding tried
    brokenUtf16,
    readFailed,
};

// Reads the device to its end a piece at a time and hands the text of each
// piece to `take`, which returns false once it wants no more (the reading
// then goes on only while the bytes may still prove to be in another
// encoding or unreadable). Pieces never split a surrogate pair. Byte-order
// marks at the start of UTF-16 text are dropped.
template <typename Take>
Decoded decodePieces(QIODevice& device, Encoding encoding, Take&& take)
{
    const bool mayFail = encoding == Encoding::strictUtf8 || encoding == Encoding::windows1252 || isUtf16(encoding);
    const qsizetype capacity = bufferSize(device);
    QByteArray buffer(capacity, Qt::Uninitialized);
    char* const bytes = buffer.data();
    QString text;
    QStringDecoder utf8(QStringConverter::Utf8,
                        QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    bool atStart = true;
    bool wanted = true;
    qsizetype held = 0;
    for (;;) {
        const qint64 got = device.read(bytes + held, capacity - held);
        if (got < 0)
            return Decoded::readFailed;
        held += qsizetype(got);
        const bool atEnd = got == 0;
        qsizetype length = atEnd ? held : decodableLength(encoding, bytes, held);
        if (length == 0 && !atEnd) {
            if (held < capacity)
                continue;
            length = held; // malformed all through: decoded as it stands
        }
        const QByteArrayView piece(bytes, length);
        QStringView decoded;
        switch (encoding) {
        case Encoding::utf16LE:
        case Encoding::utf16BE: {
            if (atEnd && length % 2 != 0)
                return Decoded::brokenUtf16;
            const qsizetype count = length / 2;
            const bool bigEndian = encoding == Encoding::utf16BE;
            if (text.size() < count)
                text.resize(count);
            QChar* out = text.data();
            qsizetype first = 0;
            for (qsizetype i = 0; i < count; ++i) {
                const char16_t unit = utf16Unit(bytes + 2 * i, bigEndian);
                if (QChar::isHighSurrogate(unit)) {
                    if (i + 1 >= count || !QChar::isLowSurrogate(utf16Unit(bytes + 2 * i + 2, bigEndian)))
                        return Decoded::brokenUtf16;
                } else if (QChar::isLowSurrogate(unit) && (i == 0 || !out[i - 1].isHighSurrogate())) {
                    return Decoded::brokenUtf16;
                }
                out[i] = QChar(unit);
            }
            if (atStart) {
                while (first < count && out[first] == QChar(0xFEFF))
                    ++first;
                atStart = first == count;
            }
            decoded = QStringView(out + first, count - first);
            break;
        }
        case Encoding::windows1252: {
            auto legacy = Text::decodeWindows1252(piece);
            if (!legacy)
                return Decoded::otherEncoding;
            text = std::move(*legacy);
            decoded = text;
            break;
        }
        case Encoding::utf8AfterMark:
        case Encoding::strictUtf8:
        case Encoding::anyUtf8: {
            const qsizetype room = utf8.requiredSpace(length);
            if (text.size() < room)
                text.resize(room);
            const QChar* end = utf8.appendToBuffer(text.data(), piece);
            if (encoding == Encoding::strictUtf8 && utf8.hasError())
                return Decoded::otherEncoding;
            decoded = QStringView(text.constData(), end);
            break;
        }
        }
        if (wanted && !decoded.isEmpty())
            wanted = take(decoded);
        if (!wanted && !mayFail)
            return Decoded::read;
        std::memmove(bytes, bytes + length, size_t(held - length));
        held -= length;
        if (atEnd)
            return Decoded::read;
    }
}

// Decodes the text that starts at `start`, in the encoding given and, when
// the bytes aren't in it, in the next one tried; `restart` runs before each
// try.
template <typename Restart, typename Take>
Decoded decodeText(QIODevice& device, qint64 start, Encoding encoding, Restart&& restart, Take&& take)
{
    for (;;) {
        if (!device.seek(start))
            return Decoded::readFailed;
        restart();
        const Decoded decoded = decodePieces(device, encoding, take);
        if (decoded != Decoded::otherEncoding)
            return decoded;
        encoding = encoding == Encoding::strictUtf8 ? Encoding::windows1252 : Encoding::anyUtf8;
    }
}

// decode's text of bytes held in memory; none when it is unreadable.
std::optional<QString> decodeBytes(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    const auto [encoding, mark] = markedEncoding(data);
    QString text;
    const Decoded decoded = decodeText(
        buffer, mark, encoding, [&] { text.clear(); },
        [&](QStringView piece) {
            text += piece;
            return true;
        });
    if (decoded != Decoded::read)
        return std::nullopt;
    return text;
}

QString unreadableMessage()
{
    return QStringLiteral("The file is marked as UTF-16 text, but its bytes aren’t valid UTF-16, so it can’t be read. "
                          "Save it again as UTF-8 or UTF-16 CSV.");
}

// looksLikeText's count, kept over the pieces of a text.
struct TextCheck {
    static constexpr qsizetype enough = 65536;
    qsizetype examined = 0;
    qsizetype suspicious = 0;

    void add(QStringView text)
    {
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n && examined < enough; ++i) {
            const char16_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate())
                ++i; // one scalar, never suspicious
            else if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F) || c == 0xFFFD)
                ++suspicious;
            ++examined;
        }
    }
    bool decided() const { return examined >= enough; }
    bool passes() const { return examined >= 50 * suspicious; }
};

// detectDelimiter's count over the first record, fed a UTF-16 unit (or an
// ASCII-compatible byte) at a time.
struct DelimiterCount {
    qsizetype commas = 0;
    qsizetype semicolons = 0;
    qsizetype tabs = 0;
    bool inQuotes = false;

    // False once the first record has ended.
    bool add(char16_t c)
    {
        if (c == u'"') {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (c == u'\r' || c == u'\n')
                return false;
            if (c == u',')
                ++commas;
            else if (c == u';')
                ++semicolons;
            else if (c == u'\t')
                ++tabs;
        }
        return true;
    }
    char32_t delimiter() const
    {
        if (commas >= tabs && commas >= semicolons)
            return U',';
        if (tabs >= semicolons)
            return U'\t';
        return U';';
    }
};

// The delimiter of the text from the device's position, from the bytes of
// its first record: every character the count looks at is one ASCII byte,
// or one UTF-16 unit, in each encoding read. None when reading fails.
std::optional<char32_t> delimiterOnDevice(QIODevice& device, Encoding encoding)
{
    DelimiterCount count;
    const qsizetype capacity = bufferSize(device);
    QByteArray buffer(capacity, Qt::Uninitialized);
    char* const bytes = buffer.data();
    const bool utf16 = isUtf16(encoding);
    const bool bigEndian = encoding == Encoding::utf16BE;
    qsizetype held = 0;
    for (;;) {
        const qint64 got = device.read(bytes + held, capacity - held);
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return count.delimiter();
        held += qsizetype(got);
        const qsizetype step = utf16 ? 2 : 1;
        qsizetype i = 0;
        for (; i + step <= held; i += step) {
            const char16_t c = utf16 ? utf16Unit(bytes + i, bigEndian) : char16_t(static_cast<unsigned char>(bytes[i]));
            if (!count.add(c))
                return count.delimiter();
        }
        std::memmove(bytes, bytes + i, size_t(held - i));
        held -= i;
    }
}

// Splits text given in pieces into records, handing each to `take` as it
// ends (the record may be moved from).
class Splitter {
public:
    // `capped` (for a table) keeps each field to a cell's most characters.
    explicit Splitter(char32_t delimiter, bool capped = false)
        : m_fieldUnits(capped ? 8 * SpreadsheetTable::maxCellCharacters : std::numeric_limits<qsizetype>::max())
        , m_capped(capped)
    {
        // The delimiter as one or two UTF-16 units.
        if (QChar::requiresSurrogates(delimiter)) {
            m_delimiter[0] = QChar::highSurrogate(delimiter);
            m_delimiter[1] = QChar::lowSurrogate(delimiter);
            m_delimiterWidth = 2;
        } else {
            m_delimiter[0] = char16_t(delimiter);
        }
    }

    // A piece that doesn't split a surrogate pair.
    template <typename Take>
    void add(QStringView text, Take&& take);

    template <typename Take>
    void finish(Take&& take)
    {
        if (m_quoteEnds) // the text ended on the closing quote
            m_inQuotes = false;
        m_quoteEnds = m_lineFeedEnds = false;
        if (!(m_field.isEmpty() && m_record.isEmpty() && !m_inQuotes)) {
            endField();
            take(m_record);
            m_record.clear();
        }
    }

private:
    // A capped field keeps no more than room for a cell's most characters
    // (several units each at most), however long it runs in the file; it is
    // cut to them when it ends.
    void appendToField(const QChar* text, qsizetype size)
    {
        qsizetype keep = std::min(size, m_fieldUnits - m_field.size());
        if (keep <= 0)
            return;
        if (keep < size && text[keep - 1].isHighSurrogate())
            --keep; // never half a pair
        if (m_field.isEmpty() && m_field.capacity() == 0)
            m_field = QString(text, keep); // exactly its size
        else
            m_field.append(text, keep);
    }

    void endField()
    {
        // A field that grew over several pieces may hold up to as much again
        // unused.
        if (m_field.capacity() - m_field.size() > 64)
            m_field.squeeze();
        m_record.append(m_capped ? SpreadsheetTable::cappedCell(std::move(m_field)) : std::move(m_field));
        m_field = QString();
        m_fieldStart = true;
    }

    qsizetype m_fieldUnits;
    bool m_capped;
    QStringList m_record;
    QString m_field;
    char16_t m_delimiter[2] = {0, 0};
    qsizetype m_delimiterWidth = 1;
    bool m_inQuotes = false;
    bool m_fieldStart = true;
    // The last piece ended on a quote inside a quoted field: an escaped
    // quote if the next begins with one, else the closing quote.
    bool m_quoteEnds = false;
    // The last piece ended on a carriage return: a line feed that begins
    // the next belongs to it.
    bool m_lineFeedEnds = false;
};

template <typename Take>
void Splitter::add(QStringView text, Take&& take)
{
    const QChar* s = text.data();
    const qsizetype n = text.size();
    if (n == 0)
        return;
    qsizetype i = 0;
    if (m_lineFeedEnds) {
        m_lineFeedEnds = false;
        if (s[0] == u'\n')
            i = 1;
    } else if (m_quoteEnds) {
        m_quoteEnds = false;
        if (s[0] == u'"') {
            appendToField(s, 1);
            i = 1;
        } else {
            m_inQuotes = false;
        }
    }
    auto isDelimiter = [&](qsizetype at) {
        if (s[at].unicode() != m_delimiter[0])
            return false;
        return m_delimiterWidth == 1 || (at + 1 < n && s[at + 1].unicode() == m_delimiter[1]);
    };
    auto endRecord = [&] {
        endField();
        take(m_record);
        m_record.clear();
    };
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (m_inQuotes) {
            if (c == u'"') {
                if (i + 1 == n) {
                    m_quoteEnds = true;
                    ++i;
                } else if (s[i + 1] == u'"') {
                    appendToField(s + i, 1);
                    i += 2;
                } else {
                    m_inQuotes = false;
                    ++i;
                }
            } else {
                // Copy the run up to the next quote in one go.
                qsizetype j = i + 1;
                while (j < n && s[j] != u'"')
                    ++j;
                appendToField(s + i, j - i);
                i = j;
            }
            continue;
        }
        if (c == u'"' && m_fieldStart) {
            m_inQuotes = true;
            m_fieldStart = false;
            ++i;
            // Size the field once for its quoted part in this piece:
            // appending would grow a huge cell by doubling.
            qsizetype units = 0;
            for (qsizetype j = i; j < n; ++j) {
                if (s[j] == u'"') {
                    if (j + 1 >= n || s[j + 1] != u'"')
                        break;
                    ++j;
                }
                ++units;
            }
            m_field.reserve(std::min(units, m_fieldUnits));
        } else if (isDelimiter(i)) {
            endField();
            i += m_delimiterWidth;
        } else if (c == u'\n') {
            endRecord();
            ++i;
        } else if (c == u'\r') {
            endRecord();
            ++i;
            if (i == n)
                m_lineFeedEnds = true;
            else if (s[i] == u'\n')
                ++i;
        } else {
            // An ordinary character; so is every quote after it in this field.
            qsizetype j = i + 1;
            while (j < n && s[j] != u'\n' && s[j] != u'\r' && !isDelimiter(j))
                ++j;
            appendToField(s + i, j - i);
            m_fieldStart = false;
            i = j;
        }
    }
}

// The records of a table as they are split: blank ones are only counted,
// and once the table is known to be too large nothing more is kept, so
// memory follows what the table holds. With a smaller `keep` (in cells once
// padded), nothing more is kept past it either and only the count goes on:
// a table that then proves too large is refused having held little, and
// one that fits is read again whole.
class TableRecords {
public:
    explicit TableRecords(std::int64_t keep = SpreadsheetTable::maxCells) : m_keep(keep) {}

    void take(QStringList& record)
    {
        const std::int64_t at = m_position++;
        if (SpreadsheetTable::isBlank(record))
            return;
        ++m_filled;
        m_width = std::max(m_width, record.size());
        for (const QString& cell : std::as_const(record))
            m_characters += cell.size();
        if (m_characters > SpreadsheetTable::maxCharacters)
            m_counting = m_tooMuchText = true;
        if (!m_counting && m_filled > 1) {
            if (SpreadsheetTable::sizeRefusal(m_filled - 1, m_width))
                m_counting = true;
            else if (m_width > m_keep / (m_filled - 1))
                m_counting = m_cut = true;
        }
        if (m_counting)
            m_kept = {};
        else
            m_kept.append(SpreadsheetTable::Record{at, std::move(record)});
    }

    // The table was more than `keep` and isn't too large: it must be read again.
    bool cut() const { return m_cut && !m_tooMuchText && !SpreadsheetTable::sizeRefusal(m_filled - 1, m_width); }

    // Why the records read so far make a table too large.
    std::optional<QString> refusal() const
    {
        if (m_tooMuchText)
            return SpreadsheetTable::textRefusal();
        if (m_filled > 1)
            return SpreadsheetTable::sizeRefusal(m_filled - 1, m_width);
        return std::nullopt;
    }

    std::expected<SpreadsheetTable, QString> table(const QString& sourceName) &&
    {
        if (auto why = refusal())
            return std::unexpected(*why);
        return SpreadsheetTable::fromRecords(std::move(m_kept), 0, sourceName);
    }

private:
    const std::int64_t m_keep;
    QList<SpreadsheetTable::Record> m_kept;
    std::int64_t m_position = 0;
    std::int64_t m_filled = 0;
    qsizetype m_width = 0;
    bool m_counting = false; // nothing more is kept
    bool m_cut = false;      // because of `keep`
    std::int64_t m_characters = 0;
    bool m_tooMuchText = false;
};

// What a table is held to while it isn't known to fit: a twentieth of the
// largest, so a report far too large is refused having held a few tens of
// megabytes instead of most of a gigabyte.
constexpr std::int64_t keptUnknown = SpreadsheetTable::maxCells / 20;

// With `stream`, each record that isn't blank goes to it as it is read and
// none is kept: one reading, under no bound of a table's size or text, which
// are there for what a table holds (the stream's taker bounds what it keeps).
std::expected<SpreadsheetTable, Refusal> readTable(QIODevice& device, const QString& sourceName, bool checkText,
                                                   const RecordStream* stream = nullptr)
{
    if (device.isSequential()) {
        QBuffer whole;
        whole.setData(device.readAll());
        whole.open(QIODevice::ReadOnly);
        return readTable(whole, sourceName, checkText, stream);
    }
    const auto failed = [&] { return std::unexpected(Refusal{Refusal::Kind::readFailed, device.errorString()}); };
    // The first bytes, for a byte-order mark.
    const qint64 origin = device.pos();
    char head[3];
    qsizetype headSize = 0;
    while (headSize < 3) {
        const qint64 got = device.read(head + headSize, 3 - headSize);
        if (got < 0)
            return failed();
        if (got == 0)
            break;
        headSize += qsizetype(got);
    }
    const auto [encoding, mark] = markedEncoding(QByteArrayView(head, headSize));
    const qint64 start = origin + mark;
    if (!device.seek(start))
        return failed();
    const auto delimiter = delimiterOnDevice(device, encoding);
    if (!delimiter)
        return failed();

    struct Reading {
        Splitter split;
        TableRecords records;
        TextCheck check;
    };
    std::optional<Reading> reading;
    const auto take = [&](QStringList& record) {
        if (!stream)
            reading->records.take(record);
        else if (!SpreadsheetTable::isBlank(record))
            stream->take(record);
    };
    // Held to keptUnknown at first; read again whole when it outgrew that and fits.
    for (const std::int64_t keep : {keptUnknown, SpreadsheetTable::maxCells}) {
        const bool checking = checkText && keep == keptUnknown;
        const Decoded decoded = decodeText(
            device, start, encoding,
            [&] {
                // A stream keeps nothing.
                reading.emplace(Reading{Splitter(*delimiter, true), TableRecords(stream ? 0 : keep), {}});
                if (stream)
                    stream->restart();
            },
            [&](QStringView piece) {
                if (checking && !reading->check.decided()) {
                    reading->check.add(piece);
                    if (reading->check.decided() && !reading->check.passes())
                        return false;
                }
                reading->split.add(piece, take);
                return true;
            });
        switch (decoded) {
        case Decoded::brokenUtf16:
            return std::unexpected(Refusal{Refusal::Kind::unreadable, unreadableMessage()});
        case Decoded::readFailed:
            return failed();
        case Decoded::otherEncoding:
        case Decoded::read:
            break;
        }
        if (checking && !reading->check.passes())
            return std::unexpected(Refusal{Refusal::Kind::notText, {}});
        reading->split.finish(take);
        if (stream)
            return SpreadsheetTable();
        if (!reading->records.cut())
            break;
    }
    auto table = std::move(reading->records).table(sourceName);
    if (!table)
        return std::unexpected(Refusal{Refusal::Kind::tooLarge, table.error()});
    return std::move(*table);
}

} // namespace

QString decode(const QByteArray& data)
{
    return decodeBytes(data).value_or(QString());
}

std::optional<QString> unreadableText(const QByteArray& data)
{
    if (!isUtf16(markedEncoding(data).first) || decodeBytes(data))
        return std::nullopt;
    return unreadableMessage();
}

bool looksLikeText(const QString& text)
{
    TextCheck check;
    check.add(text);
    return check.passes();
}

char32_t detectDelimiter(const QString& text)
{
    DelimiterCount count;
    for (QChar ch : text) {
        if (!count.add(ch.unicode()))
            break;
    }
    return count.delimiter();
}

QList<QStringList> parse(const QString& text, std::optional<char32_t> delimiter)
{
    QList<QStringList> records;
    const auto take = [&](QStringList& record) { records.append(std::move(record)); };
    Splitter split(delimiter ? *delimiter : detectDelimiter(text));
    split.add(text, take);
    split.finish(take);
    return records;
}

std::expected<SpreadsheetTable, QString> table(const QString& text, const QString& sourceName)
{
    TableRecords records;
    const auto take = [&](QStringList& record) { records.take(record); };
    Splitter split(detectDelimiter(text), true);
    split.add(text, take);
    split.finish(take);
    return std::move(records).table(sourceName);
}

std::expected<SpreadsheetTable, Refusal> read(QIODevice& device, const QString& sourceName)
{
    return readTable(device, sourceName, true);
}

std::expected<void, Refusal> read(QIODevice& device, const QString& sourceName, const RecordStream& stream)
{
    if (auto read = readTable(device, sourceName, true, &stream); !read)
        return std::unexpected(read.error());
    return {};
}

std::expected<SpreadsheetTable, QString> table(const QByteArray& data, const QString& sourceName)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    auto read = readTable(buffer, sourceName, false);
    if (!read)
        return std::unexpected(read.error().message);
    return std::move(*read);
}

} // namespace VodudAde::CSV
