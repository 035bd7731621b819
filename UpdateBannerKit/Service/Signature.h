#pragma once
// Ed25519 signatures over feeds and release archives (OpenSSL's libcrypto).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace UpdateBannerKit::Signature {

// A public key from its base64 text: exactly 32 bytes, or none.
std::optional<QByteArray> publicKey(const QString& base64);

// True when `signature` (64 bytes) signs `message` under `key` (32 bytes).
bool verify(QByteArrayView key, QByteArrayView message, QByteArrayView signature);

// The same over a whole file, read through a memory map.
bool verifyFile(QByteArrayView key, const QString& path, QByteArrayView signature);

} // namespace UpdateBannerKit::Signature
