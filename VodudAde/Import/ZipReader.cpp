/*
 * Lists the members of a zip archive held in memory and unpacks single ones. The end record,
 * searched from the back of the data, leads to the central directory, which becomes a list of
 * entries; extracting follows an entry's offset to the member and accepts the result only if size
 * and checksum agree. Entries hold offsets and no data, so they must be used with the bytes they
 * were read from. A budget passed by pointer is shared by successive extractions and shrinks with
 * each.
 */
#include "Import/ZipReader.h"

#include "Core/Text.h"
#include "Import/Utf8.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace VodudAde::ZipReader {

namespace {

const QString notAZip = QStringLiteral("It isn’t a zip archive.");

// Reads a little-endian number, highest byte first: 50 4B gives 0x4B, then 0x4B50. Nothing is
// checked here, so callers must make sure that `bytes` bytes, at most eight, lie inside the data.
std::uint64_t le(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | p[i];
    return value;
}

Failure damaged(const QString& path)
{
    return Failure{QStringLiteral("“") + path + QStringLiteral("” is damaged.")};
}

// Refused for its declared size, before anything is allocated.
Failure tooLarge(const QString& path)
{
    return Failure{QStringLiteral("“") + path + QStringLiteral("” is too large to read.")};
}

Failure unreadableMethod(const QString& path)
{
    return Failure{QStringLiteral("“") + path + QStringLiteral("” uses a kind of compression that can’t be read.")};
}

Failure badCheck(const QString& path)
{
    return Failure{QStringLiteral("“") + path + QStringLiteral("” didn’t check out (the file may be damaged).")};
}

// Raw DEFLATE into at most `size` bytes. The output grows as the stream
// produces it, so a member that merely claims a large size costs nothing.
// Returns what was written when the stream ended or the output filled up,
// and nothing when the stream is broken or cut short.
QByteArray inflateRaw(const unsigned char* input, std::uint64_t inputSize, std::uint64_t size)
{
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    // Negative window bits tell zlib that the stream is bare DEFLATE, without its own header and
    // checksum, as zip members are. The zeroed structure selects zlib's default allocator.
    if (inflateInit2(&stream, -15) != Z_OK)
        return {};
    QByteArray out;
    // Starts at four times the input, at least 65,536 bytes, but no more than `size`. A 1,000-byte
    // input claiming 10 MB starts at 65,536 and doubles only as output really arrives.
    std::uint64_t capacity = std::min<std::uint64_t>(size, std::max<std::uint64_t>(inputSize * 4, 65536));
    out.resize(qsizetype(capacity));
    std::uint64_t written = 0;
    std::uint64_t consumed = 0;
    bool ok = false;
    while (true) {
        if (stream.avail_in == 0 && consumed < inputSize) {
            // zlib counts in 32-bit uInt, so input and output are handed over in pieces of at most
            // 1 GiB.
            const std::uint64_t chunk = std::min<std::uint64_t>(inputSize - consumed, 1u << 30);
            stream.next_in = const_cast<unsigned char*>(input + consumed);
            stream.avail_in = uInt(chunk);
            consumed += chunk;
        }
        if (written == capacity) {
            if (capacity == size) {
                ok = true; // output beyond the declared size is never produced
                break;
            }
            capacity = std::min<std::uint64_t>(size, capacity * 2);
            out.resize(qsizetype(capacity));
        }
        const std::uint64_t room = std::min<std::uint64_t>(capacity - written, 1u << 30);
        // Worked out anew each round, because the resize above may have moved the buffer.
        stream.next_out = reinterpret_cast<unsigned char*>(out.data()) + written;
        stream.avail_out = uInt(room);
        const int result = inflate(&stream, Z_NO_FLUSH);
        written += room - stream.avail_out;
        if (result == Z_STREAM_END) {
            ok = true;
            break;
        }
        // The same code with no output space left isn't an error: the next round enlarges the
        // buffer and goes on.
        if (result == Z_BUF_ERROR && stream.avail_out != 0) {
            // No progress possible: the input ran out before the stream ended.
            break;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
    }
    inflateEnd(&stream);
    if (!ok)
        return {};
    out.resize(qsizetype(written));
    return out;
}

// bNfc must be Text::nfc(b), computed once by the caller; the entry's own path is normalised only
// when the plain comparison fails.
bool samePath(const QString& a, const QString& b, const QString& bNfc)
{
    return a == b || Text::nfc(a) == bNfc;
}

} // namespace

std::uint32_t crc32(QByteArrayView bytes)
{
    // The leading "::" picks zlib's function, which this one hides. Empty input gives 0.
    uLong crc = ::crc32(0L, Z_NULL, 0);
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    while (left > 0) {
        const uInt chunk = uInt(std::min<qsizetype>(left, 1 << 30));
        crc = ::crc32(crc, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return std::uint32_t(crc);
}

std::expected<QList<Entry>, Failure> entries(const QByteArray& data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const std::uint64_t length = std::uint64_t(data.size());

    // The end record: the last signature in the final 65,557 bytes.
    const std::uint64_t tailStart = length - std::min<std::uint64_t>(length, 65557);
    std::optional<std::uint64_t> found;
    // The decrement happens in the test, so the first position tried is length - 4, the last with
    // four readable bytes. With 22 bytes p runs from 18 down to 0; with fewer than four the loop
    // doesn't start.
    for (std::uint64_t p = length >= 4 ? length - 4 + 1 : 0; p-- > tailStart;) {
        if (bytes[p] == 0x50 && bytes[p + 1] == 0x4B && bytes[p + 2] == 0x05 && bytes[p + 3] == 0x06) {
            found = p;
            break;
        }
    }
    if (!found || *found + 22 > length)
        return std::unexpected(Failure{notAZip});
    const std::uint64_t E = *found;

    std::uint64_t count = le(bytes + E + 10, 2);
    std::uint64_t directorySize = le(bytes + E + 12, 4);
    std::uint64_t directoryOffset = le(bytes + E + 16, 4);

    // A field of all ones means that the real value is in the ZIP64 record, found through a
    // 20-byte locator just before the end record. Without the locator's signature the numbers are
    // taken literally.
    if (E >= 20 && (count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryOffset == 0xFFFFFFFF)
        && le(bytes + E - 20, 4) == 0x07064b50) {
        const std::uint64_t Z = le(bytes + E - 12, 8);
        if (length == 0 || Z >= length || Z + 56 > length || le(bytes + Z, 4) != 0x06064b50)
            return std::unexpected(Failure{QStringLiteral("The file’s ZIP64 record is damaged.")});
        count = le(bytes + Z + 32, 8);
        directorySize = le(bytes + Z + 40, 8);
        directoryOffset = le(bytes + Z + 48, 8);
    }

    // Each is compared alone first: ZIP64 values have 64 bits, and their sum could wrap round.
    if (directoryOffset > length || directorySize > length || directoryOffset + directorySize > length)
        return std::unexpected(Failure{QStringLiteral("The file is damaged (its directory is cut off).")});

    QList<Entry> list;
    if (count == 0)
        return list;
    const Failure badDirectory{QStringLiteral("The file’s directory is damaged.")};
    const std::uint64_t D = directoryOffset + directorySize;
    std::uint64_t P = directoryOffset;
    // Each header takes at least 46 bytes of the directory, so the count
    // cannot make the list grow past what the data holds.
    list.reserve(qsizetype(std::min<std::uint64_t>(count, directorySize / 46)));
    for (std::uint64_t i = 0; i < count; ++i) {
        if (P + 46 > D || le(bytes + P, 4) != 0x02014b50)
            return std::unexpected(badDirectory);
        const unsigned char* h = bytes + P;
        const std::uint64_t flags = le(h + 8, 2);
        const std::uint64_t n = le(h + 28, 2);
        const std::uint64_t m = le(h + 30, 2);
        const std::uint64_t k = le(h + 32, 2);
        // Only name and extra field are read, so only they are checked. The comment length k may
        // carry P past D, which the test at the top of the next round catches.
        if (P + 46 + n + m > D)
            return std::unexpected(badDirectory);

        Entry entry;
        const char* name = reinterpret_cast<const char*>(h + 46);
        // Flag bit 11 marks a UTF-8 name; otherwise each byte becomes one Latin-1 character.
        entry.path = (flags & 0x0800) ? Utf8::toString(QByteArrayView(name, qsizetype(n))) : QString::fromLatin1(name, qsizetype(n));
        entry.method = std::uint16_t(le(h + 10, 2));
        entry.crc32 = std::uint32_t(le(h + 16, 4));
        entry.compressedSize = le(h + 20, 4);
        entry.size = le(h + 24, 4);
        entry.headerOffset = le(h + 42, 4);

        const unsigned char* extra = h + 46 + n;
        std::uint64_t at = 0;
        while (at + 4 <= m) {
            const std::uint64_t id = le(extra + at, 2);
            const std::uint64_t d = le(extra + at + 2, 2);
            if (id == 0x0001) {
                std::uint64_t pos = at + 4;
                // Eight-byte values are stored only for the fields that are all ones, in this
                // order. If size and headerOffset are but compressedSize isn't, size is read at at
                // + 4 and headerOffset at at + 12.
                for (std::uint64_t* field : {&entry.size, &entry.compressedSize, &entry.headerOffset}) {
                    if (*field != 0xFFFFFFFF)
                        continue;
                    if (pos + 8 <= m)
                        *field = le(extra + pos, 8);
                    pos += 8;
                }
            }
            at += 4 + d;
        }
        list.append(std::move(entry));
        P += 46 + n + m + k;
    }
    return list;
}

std::expected<QByteArray, Failure> extract(const Entry& entry, const QByteArray& data, std::uint64_t* budget)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const std::uint64_t length = std::uint64_t(data.size());
    const std::uint64_t H = entry.headerOffset;
    // H is tested against the length before 30 is added, as a 64-bit offset near the maximum would
    // wrap.
    if (length == 0 || H >= length || H + 30 > length || le(bytes + H, 4) != 0x04034b50)
        return std::unexpected(damaged(entry.path));
    // The local header's own name and extra lengths are used, since they may differ from those in
    // the directory.
    const std::uint64_t S = H + 30 + le(bytes + H + 26, 2) + le(bytes + H + 28, 2);
    if (entry.compressedSize > length || S + entry.compressedSize > length)
        return std::unexpected(damaged(entry.path));
    if (entry.size > maximumMemberSize)
        return std::unexpected(tooLarge(entry.path));
    if (budget) {
        // The declared size is charged before unpacking and isn't given back if the member then
        // fails. A refusal here leaves the budget as it was.
        if (entry.size > *budget)
            return std::unexpected(tooLarge(entry.path));
        *budget -= entry.size;
    }
    const unsigned char* member = bytes + S;

    QByteArray result;
    if (entry.method == 8) {
        if (entry.size != 0) {
            if (entry.compressedSize == 0)
                return std::unexpected(damaged(entry.path));
            result = inflateRaw(member, entry.compressedSize, entry.size);
        }
    } else if (entry.method == 0) {
        result = QByteArray(reinterpret_cast<const char*>(member), qsizetype(entry.compressedSize));
    } else {
        return std::unexpected(unreadableMethod(entry.path));
    }
    // Also catches a failed inflateRaw, whose empty result can't match the nonzero size, and a
    // stored member whose two sizes differ.
    if (std::uint64_t(result.size()) != entry.size || crc32(result) != entry.crc32)
        return std::unexpected(badCheck(entry.path));
    return result;
}

// An empty optional means that no member has this path, while an error means that the archive or
// the member can't be read. A `list` passed in must come from the same `data`; it saves reading
// the directory again for each member.
std::expected<std::optional<QByteArray>, Failure> read(const QString& path, const QByteArray& data,
                                                       const QList<Entry>* list, std::uint64_t* budget)
{
    QList<Entry> own;
    if (!list) {
        auto read = entries(data);
        if (!read)
            return std::unexpected(read.error());
        own = std::move(*read);
        list = &own;
    }
    const QString wanted = Text::nfc(path);
    const Entry* match = nullptr;
    for (const Entry& entry : *list) {
        if (samePath(entry.path, path, wanted)) {
            match = &entry;
            break;
        }
    }
    if (!match) {
        // Case is ignored only after the whole list had no closer match, so an archive holding
        // both "A.xml" and "a.xml" gives the one asked for.
        for (const Entry& entry : *list) {
            if (Text::nfc(entry.path).compare(wanted, Qt::CaseInsensitive) == 0) {
                match = &entry;
                break;
            }
        }
    }
    if (!match)
        return std::optional<QByteArray>();
    auto bytes = extract(*match, data, budget);
    if (!bytes)
        return std::unexpected(bytes.error());
    return std::optional<QByteArray>(std::move(*bytes));
}

} // namespace VodudAde::ZipReader
