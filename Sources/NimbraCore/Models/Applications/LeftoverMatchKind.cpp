#include "NimbraCore/Models/Applications/LeftoverMatchKind.h"

#include <array>

namespace {
constexpr std::array<const char*, 14> matchKindRawValues = {
    "bundleID",   "groupContainer", "vendorSubdir", "containerMetadata", "exactAppName",     "orphanedBundleID",
    "pkgReceipt", "knownAppRule",   "homebrewCask", "cliToolName",       "exclusivePackage", "launcherIcon",
    "removedPackage", "uninstalledApp",
};
}

QString rawValue(LeftoverMatchKind kind)
{
    return QString::fromLatin1(matchKindRawValues[size_t(kind)]);
}

std::optional<LeftoverMatchKind> leftoverMatchKindFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < matchKindRawValues.size(); ++i) {
        if (raw == QLatin1String(matchKindRawValues[i]))
            return LeftoverMatchKind(i);
    }
    return std::nullopt;
}
