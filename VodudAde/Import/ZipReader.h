#pragma once
// Reads a ZIP archive held whole in memory: lists its members and extracts
// stored and DEFLATE members, checking length and CRC-32. Never writes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <expected>
#include <optional>

namespace VodudAde::ZipReader {

// One member as listed in the central directory.
struct Entry {
    QString path;
    std::uint16_t method = 0; // 0 stored, 8 DEFLATE; others are refused on extraction
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t headerOffset = 0;

    bool operator==(const Entry&) const = default;
};

struct Failure {
    QString message;
};

// Members larger than this are refused before anything is allocated.
inline constexpr std::uint64_t maximumMemberSize = 268'435'456;

// The members in central-directory order.
std::expected<QList<Entry>, Failure> entries(const QByteArray& data);

// The extracted bytes of one member of `data`. When `budget` is given, the
// member's size is taken from it first, and a member larger than what is
// left is refused like an oversized one: several extractions can then share
// one bound on what they inflate.
std::expected<QByteArray, Failure> extract(const Entry& entry, const QByteArray& data,
                                           std::uint64_t* budget = nullptr);

// The member with this path (exact match first, then ignoring case), or
// none when the archive has no such member. Reads the directory first unless
// the list read from the same data is given.
std::expected<std::optional<QByteArray>, Failure> read(const QString& path, const QByteArray& data,
                                                       const QList<Entry>* list = nullptr,
                                                       std::uint64_t* budget = nullptr);

// Standard CRC-32 (ISO-HDLC, as in ZIP and zlib).
std::uint32_t crc32(QByteArrayView bytes);

} // namespace VodudAde::ZipReader
