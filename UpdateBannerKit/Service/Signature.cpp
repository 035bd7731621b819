/*
 * Checks Ed25519 signatures with libcrypto, over bytes in memory or over a file mapped into
 * memory, which goes through the same check. Input of the wrong size, a file that can't be read
 * and a library error all give the same false as a wrong signature.
 */
#include "UpdateBannerKit/Service/Signature.h"

#include <QFile>
#include <openssl/evp.h>

namespace UpdateBannerKit::Signature {

std::optional<QByteArray> publicKey(const QString& base64)
{
    // Trimming lets a trailing newline pass; any other stray character fails the decoding.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return std::nullopt;
    return decoded.decoded;
}

bool verify(QByteArrayView key, QByteArrayView message, QByteArrayView signature)
{
    if (key.size() != 32 || signature.size() != 64)
        return false;
    EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
        reinterpret_cast<const unsigned char*>(key.data()), size_t(key.size()));
    if (!pkey)
        return false;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest is null and the message goes in as one piece.
    const bool ok = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, pkey) == 1
        && EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), size_t(signature.size()),
               reinterpret_cast<const unsigned char*>(message.data()), size_t(message.size()))
            == 1;
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(pkey);
    return ok;
}

bool verifyFile(QByteArrayView key, const QString& path, QByteArrayView signature)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // An empty file can't be mapped, so it is checked as an empty message.
    if (file.size() == 0)
        return verify(key, QByteArrayView(), signature);
    const uchar* data = file.map(0, file.size());
    if (!data)
        return false;
    const bool ok = verify(key, QByteArrayView(reinterpret_cast<const char*>(data), file.size()), signature);
    file.unmap(const_cast<uchar*>(data));
    return ok;
}

} // namespace UpdateBannerKit::Signature
