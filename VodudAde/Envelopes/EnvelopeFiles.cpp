#include "Envelopes/EnvelopeFiles.h"

#include "Core/Files.h"

namespace VodudAde::EnvelopeFiles {

QString notJson()
{
    return QStringLiteral("It isn’t a JSON object.");
}

std::expected<QByteArray, StoredState> readBytes(const QString& path, QString& reason)
{
    auto data = Files::read(path, maxBytes);
    if (data)
        return std::move(*data);
    if (data.error().missing())
        return std::unexpected(StoredState::missing);
    reason = data.error().message;
    return std::unexpected(StoredState::unreadable);
}

} // namespace VodudAde::EnvelopeFiles
