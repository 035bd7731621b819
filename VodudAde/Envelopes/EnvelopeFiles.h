#pragma once
// Reading and writing the two files of the "Envelopes" folder: the card
// list and the printer setups. A read tells missing, read or unreadable and
// never touches the file.
#include "Core/StoredRead.h"

#include <QByteArray>
#include <QString>

namespace VodudAde::EnvelopeFiles {

// Far above any real card list (5,000 addresses take about 2 MB).
inline constexpr qint64 maxBytes = qint64(64) << 20;

QString notJson();

template <typename T, typename Decode, typename Default>
StoredRead<T> read(const QString& path, Decode decode, Default makeDefault)
{
    return Files::readStored<T>(path, maxBytes, std::move(decode), std::move(makeDefault));
}

} // namespace VodudAde::EnvelopeFiles
