/*
 * Decodes the configured public key and checks detached Ed25519 signatures with libsodium.
 */
#include "NimbraApp/Platform/UpdateSignature.h"

#include <sodium.h>

std::optional<QByteArray> UpdateSignature::publicKey(const QString& base64)
{
    // Invalid characters fail the decoding instead of being skipped, so a mistyped key isn't
    // silently shortened.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
        return std::nullopt;
    return decoded.decoded;
}

bool UpdateSignature::verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey)
{
    // libsodium gets bare pointers for signature and key and reads fixed sizes from them, so
    // shorter arrays must be turned away first.
    if (signature.size() != qsizetype(crypto_sign_BYTES) || publicKey.size() != qsizetype(crypto_sign_PUBLICKEYBYTES))
        return false;
    // Repeated calls are fine: it returns 1 when already initialised, and only a negative value is
    // a failure.
    if (sodium_init() < 0)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<unsigned long long>(data.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData()))
        == 0;
}
