#pragma once

#include <QByteArray>
#include <QString>

// Made once with a throwaway Ed25519 key: the signature of archiveBytes by publicKeyBase64.
inline const QString publicKeyBase64 = QStringLiteral("VH5YJhV3YdjfhUc1QrJ2BdpLbKWeDbk2ghV4UzA8hOI=");
inline const QByteArray signatureBase64 =
    "Dz9ETJnUXsUjC/tUcppZcRnbxr1IM9mpdwZuzRJfU0394hc1fyaE/VU/VizhxWmWw88ansaxoiHLEC5amiJFCg==";
inline const QByteArray archiveBytes = "Korvane 1.5.0 archive\n";
