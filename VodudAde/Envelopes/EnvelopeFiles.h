#pragma once
// Reading and writing the two files of the "Envelopes" folder: the card
// list and the printer setups. A read tells missing, read or unreadable and
// never touches the file.
#include "Envelopes/StoredRead.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <expected>

namespace VodudAde::EnvelopeFiles {

// Far above any real card list (5,000 addresses take about 2 MB).
inline constexpr qint64 maxBytes = qint64(64) << 20;

QString notJson();
// Missing, too large or not readable: the reason, or none when the bytes are read.
std::expected<QByteArray, StoredState> readBytes(const QString& path, QString& reason);

template <typename T, typename Decode, typename Default>
StoredRead<T> read(const QString& path, Decode decode, Default makeDefault)
{
    StoredRead<T> out{StoredState::missing, makeDefault(), {}};
    QString reason;
    const auto data = readBytes(path, reason);
    if (!data) {
        out.state = data.error();
        out.reason = reason;
        return out;
    }
    auto decoded = decode(*data);
    if (!decoded) {
        out.state = StoredState::unreadable;
        out.reason = decoded.error();
        return out;
    }
    out.state = StoredState::read;
    out.value = std::move(*decoded);
    return out;
}

} // namespace VodudAde::EnvelopeFiles
