/*
 * Local headers and member data go straight into the output while the matching directory entries
 * collect in a second buffer, which is appended once all offsets are known. An optional ZIP64 end
 * record with its locator follows, then the ordinary end record and comment. Overrides in a member
 * change only what is written about it or as its data; nothing else is adjusted to match, which is
 * how a test gets an archive with exactly one contradiction.
 */
#pragma once
// Builds small ZIP archives for tests, with knobs for the damage a reader
// must survive.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <zlib.h>

namespace VodudAde::Testing {

// The setters return the member itself, so they chain inside a list of members. CRC, size and data
// are overridden separately: replacing the data still records the CRC and size of the content.
struct ZipMember {
    QByteArray name;
    QByteArray content;
    std::uint16_t method = 8; // 0 stored, 8 DEFLATE; others are written stored but labelled so
    std::optional<std::uint32_t> crc;  // stored CRC instead of the real one
    std::optional<std::uint32_t> size; // stored uncompressed size instead of the real one
    std::optional<QByteArray> data;    // member data instead of the compressed content
    bool utf8Name = true;
    bool zip64 = false; // sizes and offset only in a ZIP64 extra block

    ZipMember(QByteArray name_, QByteArray content_, std::uint16_t method_ = 8)
        : name(std::move(name_)), content(std::move(content_)), method(method_) {}
    ZipMember& withCrc(std::uint32_t value) { crc = value; return *this; }
    ZipMember& withSize(std::uint32_t value) { size = value; return *this; }
    ZipMember& withData(QByteArray value) { data = std::move(value); return *this; }
    ZipMember& latin1Name() { utf8Name = false; return *this; }
    ZipMember& inZip64() { zip64 = true; return *this; }
};

struct ZipOptions {
    QByteArray comment = {};
    bool zip64Record = false; // end record points to a ZIP64 end record
};

// Writes the lowest bytes first and drops what doesn’t fit: 0x04034b50 in 4 bytes becomes 50 4B 03
// 04, which is "PK" followed by 3 and 4.
inline void putLE(QByteArray& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((value >> (8 * i)) & 0xFF));
}

inline QByteArray rawDeflate(const QByteArray& input)
{
    z_stream s{};
    // Negative window bits give a bare DEFLATE stream without the zlib header and checksum, which
    // is what a ZIP member holds.
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized by deflateBound after the stream is set up, so a single call with
    // Z_FINISH can write the whole stream.
    QByteArray out(qsizetype(deflateBound(&s, uLong(input.size()))) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    s.avail_in = uInt(input.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(qsizetype(s.total_out));
    deflateEnd(&s);
    return out;
}

inline QByteArray buildZip(const QList<ZipMember>& members, const ZipOptions& options = {})
{
    QByteArray out;
    QByteArray directory;
    for (const ZipMember& m : members) {
        const QByteArray data = m.data ? *m.data : m.method == 8 ? rawDeflate(m.content) : m.content;
        // The CRC covers the uncompressed content, whatever the method.
        const std::uint32_t crc = m.crc.value_or(
            std::uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(m.content.constData()), uInt(m.content.size()))));
        const std::uint64_t size = m.size.value_or(std::uint32_t(m.content.size()));
        // Taken before the header is written, because the directory must point at the header and
        // not at the data.
        const std::uint64_t offset = std::uint64_t(out.size());
        // Bit 11 marks the name as UTF-8.
        const std::uint16_t flags = m.utf8Name ? 0x0800 : 0;

        putLE(out, 0x04034b50, 4);
        putLE(out, 20, 2);
        putLE(out, flags, 2);
        putLE(out, m.method, 2);
        putLE(out, 0, 4); // time, date
        putLE(out, crc, 4);
        putLE(out, data.size(), 4);
        putLE(out, size, 4);
        putLE(out, m.name.size(), 2);
        // The local extra field has 3 bytes, the directory's has 0 or 34, so a reader must take
        // the local length to find the data.
        putLE(out, 3, 2);
        out.append(m.name);
        out.append("xyz", 3); // a local extra field the reader must skip
        out.append(data);

        QByteArray extra;
        if (m.zip64) {
            putLE(extra, 0x9999, 2); // an unrelated block first
            putLE(extra, 2, 2);
            extra.append("..");
            // The ZIP64 block holds three 8-byte values, hence 24, in the fixed order of
            // uncompressed size, compressed size and offset.
            putLE(extra, 0x0001, 2);
            putLE(extra, 24, 2);
            putLE(extra, size, 8);
            putLE(extra, data.size(), 8);
            putLE(extra, offset, 8);
        }
        putLE(directory, 0x02014b50, 4);
        putLE(directory, 45, 2);
        putLE(directory, 20, 2);
        putLE(directory, flags, 2);
        putLE(directory, m.method, 2);
        putLE(directory, 0, 4);
        putLE(directory, crc, 4);
        // All ones sends the reader to the ZIP64 block. The local header above keeps the plain
        // sizes.
        putLE(directory, m.zip64 ? 0xFFFFFFFF : std::uint64_t(data.size()), 4);
        putLE(directory, m.zip64 ? 0xFFFFFFFF : size, 4);
        putLE(directory, m.name.size(), 2);
        putLE(directory, extra.size(), 2);
        putLE(directory, 1, 2); // comment length
        putLE(directory, 0, 2);
        putLE(directory, 0, 2);
        putLE(directory, 0, 4);
        putLE(directory, m.zip64 ? 0xFFFFFFFF : offset, 4);
        directory.append(m.name);
        directory.append(extra);
        directory.append("c", 1);
    }
    const std::uint64_t directoryOffset = std::uint64_t(out.size());
    out.append(directory);
    if (options.zip64Record) {
        const std::uint64_t zip64At = std::uint64_t(out.size());
        putLE(out, 0x06064b50, 4);
        // The record's length without its signature and this field: 2 + 2 + 4 + 4 + 4 × 8 = 44, so
        // 56 bytes in all. The locator after it takes 20.
        putLE(out, 44, 8);
        putLE(out, 45, 2);
        putLE(out, 45, 2);
        putLE(out, 0, 4);
        putLE(out, 0, 4);
        putLE(out, members.size(), 8);
        putLE(out, members.size(), 8);
        putLE(out, directory.size(), 8);
        putLE(out, directoryOffset, 8);
        putLE(out, 0x07064b50, 4);
        putLE(out, 0, 4);
        putLE(out, zip64At, 8);
        putLE(out, 1, 4);
    }
    putLE(out, 0x06054b50, 4);
    putLE(out, 0, 2);
    putLE(out, 0, 2);
    // With a ZIP64 record the counts, size and offset here are all ones, so the true values stand
    // only in that record.
    putLE(out, options.zip64Record ? 0xFFFF : members.size(), 2);
    putLE(out, options.zip64Record ? 0xFFFF : members.size(), 2);
    putLE(out, options.zip64Record ? 0xFFFFFFFF : std::uint64_t(directory.size()), 4);
    putLE(out, options.zip64Record ? 0xFFFFFFFF : directoryOffset, 4);
    putLE(out, options.comment.size(), 2);
    out.append(options.comment);
    return out;
}

// A small workbook whose 80,000 rows under the header `title` all name one
// string of 1.5 MiB: far more text than a table may hold.
inline QByteArray crowdedWorkbook(const QByteArray& title = "Name")
{
    // The first row names string 0, the header, and the other 80,000 name string 1. Expanded, that
    // is about 117 GiB, while the repeated bytes deflate to little. The title is inserted as it
    // is, so it must already be valid XML text.
    return buildZip({
        ZipMember("xl/workbook.xml", R"(<workbook><sheets><sheet name="Data"/></sheets></workbook>)"),
        ZipMember("xl/sharedStrings.xml",
                  "<sst><si><t>" + title + "</t></si><si><t>" + QByteArray(3 << 19, 'w') + "</t></si></sst>"),
        ZipMember("xl/worksheets/sheet1.xml", "<worksheet><sheetData><row><c t=\"s\"><v>0</v></c></row>"
                                                  + QByteArray("<row><c t=\"s\"><v>1</v></c></row>").repeated(80000)
                                                  + "</sheetData></worksheet>"),
    });
}

} // namespace VodudAde::Testing
