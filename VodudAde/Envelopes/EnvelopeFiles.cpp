#include "Envelopes/EnvelopeFiles.h"

#include <QFileInfo>

namespace VodudAde::EnvelopeFiles {

QString notJson()
{
    return QStringLiteral("It isn’t a JSON object.");
}

std::expected<QByteArray, StoredState> readBytes(const QString& path, QString& reason)
{
    using State = StoredState;
    const QFileInfo info(path);
    if (!info.exists())
        return std::unexpected(State::missing);
    if (info.isDir()) {
        reason = QStringLiteral("It is a folder, not a file.");
        return std::unexpected(State::unreadable);
    }
    if (info.size() > maxBytes) {
        reason = QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20);
        return std::unexpected(State::unreadable);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
        return std::unexpected(State::unreadable);
    }
    QByteArray data = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || data.size() > maxBytes) {
        reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("It is larger than %1 MB.").arg(maxBytes >> 20);
        return std::unexpected(State::unreadable);
    }
    return data;
}

} // namespace VodudAde::EnvelopeFiles
