#include "NimbraCore/Uninstaller/LeftoverMatchKind.h"

#include <array>

namespace {
constexpr std::array<const char*, 10> rawValues = {
    "bundleID",   "groupContainer", "vendorSubdir", "containerMetadata", "exactAppName",
    "orphanedBundleID", "pkgReceipt", "knownAppRule", "homebrewCask",  "cliToolName",
};
}

QString rawValue(LeftoverMatchKind kind)
{
    return QString::fromLatin1(rawValues[size_t(kind)]);
}

std::optional<LeftoverMatchKind> leftoverMatchKindFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return LeftoverMatchKind(i);
    }
    return std::nullopt;
}
