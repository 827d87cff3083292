#include "NimbraCore/Uninstaller/AppComponentCategory.h"

namespace {
constexpr std::array<const char*, 7> rawValues = {
    "launchServices", "systemFiles", "appSupport", "caches", "preferences", "userConfig", "logs",
};
}

QString rawValue(AppComponentCategory category)
{
    return QString::fromLatin1(rawValues[size_t(category)]);
}

std::optional<AppComponentCategory> appComponentCategoryFromRawValue(const QString& raw)
{
    for (size_t i = 0; i < rawValues.size(); ++i) {
        if (raw == QLatin1String(rawValues[i]))
            return AppComponentCategory(i);
    }
    return std::nullopt;
}
