#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Ed25519 checks of update archives.
class UpdateSignature {
public:
    // The public key from its base64 text; none unless it decodes to exactly 32 bytes.
    static std::optional<QByteArray> publicKey(const QString& base64);
    // True only for a 64-byte signature of exactly these bytes by that key.
    static bool verify(const QByteArray& data, const QByteArray& signature, const QByteArray& publicKey);
};
