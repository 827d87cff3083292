/*
 * Converts categories to their texts and back through one table indexed by the enum's value, so
 * the table must keep the order in which the enum declares its cases.
 */
#include "NimbraCore/Models/Applications/AppComponentCategory.h"

namespace {
constexpr std::array<const char*, 9> componentRawValues = {
    "launchServices", "systemFiles", "exclusivePackages", "otherApplications", "appSupport",
    "caches",         "preferences", "userConfig",        "logs",
};
}

QString rawValue(AppComponentCategory category)
{
    return QString::fromLatin1(componentRawValues[size_t(category)]);
}

std::optional<AppComponentCategory> appComponentCategoryFromRawValue(const QString& raw)
{
    // The match is exact, including case, and its index is the category: "caches" is found at 5,
    // the value of `caches`.
    for (size_t i = 0; i < componentRawValues.size(); ++i) {
        if (raw == QLatin1String(componentRawValues[i]))
            return AppComponentCategory(i);
    }
    return std::nullopt;
}
