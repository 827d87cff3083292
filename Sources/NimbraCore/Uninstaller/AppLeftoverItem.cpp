#include "NimbraCore/Uninstaller/AppLeftoverItem.h"

#include <QStringList>

#include <array>

namespace {

struct NamedCategory {
    AppComponentCategory category;
    const char* raw;
};

constexpr std::array<NamedCategory, 7> categoryNames = {{
    {AppComponentCategory::launchServices, "launchServices"},
    {AppComponentCategory::systemFiles, "systemFiles"},
    {AppComponentCategory::appSupport, "appSupport"},
    {AppComponentCategory::caches, "caches"},
    {AppComponentCategory::preferences, "preferences"},
    {AppComponentCategory::userConfig, "userConfig"},
    {AppComponentCategory::logs, "logs"},
}};

struct NamedKind {
    LeftoverMatchKind kind;
    const char* raw;
};

constexpr std::array<NamedKind, 10> kindNames = {{
    {LeftoverMatchKind::bundleID, "bundleID"},
    {LeftoverMatchKind::groupContainer, "groupContainer"},
    {LeftoverMatchKind::vendorSubdir, "vendorSubdir"},
    {LeftoverMatchKind::containerMetadata, "containerMetadata"},
    {LeftoverMatchKind::exactAppName, "exactAppName"},
    {LeftoverMatchKind::orphanedBundleID, "orphanedBundleID"},
    {LeftoverMatchKind::pkgReceipt, "pkgReceipt"},
    {LeftoverMatchKind::knownAppRule, "knownAppRule"},
    {LeftoverMatchKind::homebrewCask, "homebrewCask"},
    {LeftoverMatchKind::cliToolName, "cliToolName"},
}};

struct PrefixRule {
    std::array<const char*, 5> prefixes;
    AppComponentCategory category;
};

// Tried in order after the launch-service and administrator rules.
const std::array<PrefixRule, 4> prefixRules = {{
    {{"caches", "saved application state", "httpstorages", "webkit", nullptr}, AppComponentCategory::caches},
    {{"preferences", "cookies", "application scripts", "services", "workflows"}, AppComponentCategory::preferences},
    {{"logs", nullptr, nullptr, nullptr, nullptr}, AppComponentCategory::logs},
    {{"home", ".", nullptr, nullptr, nullptr}, AppComponentCategory::userConfig},
}};

bool beginsWithAny(const QString& label, const std::array<const char*, 5>& prefixes)
{
    for (const char* prefix : prefixes) {
        if (prefix && label.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

} // namespace

QString rawValue(AppComponentCategory category)
{
    return QString::fromLatin1(categoryNames[size_t(category)].raw);
}

std::optional<AppComponentCategory> appComponentCategoryFromRawValue(const QString& raw)
{
    for (const auto& entry : categoryNames) {
        if (raw == QLatin1String(entry.raw))
            return entry.category;
    }
    return std::nullopt;
}

QString rawValue(LeftoverMatchKind kind)
{
    return QString::fromLatin1(kindNames[size_t(kind)].raw);
}

std::optional<LeftoverMatchKind> leftoverMatchKindFromRawValue(const QString& raw)
{
    for (const auto& entry : kindNames) {
        if (raw == QLatin1String(entry.raw))
            return entry.kind;
    }
    return std::nullopt;
}

AppComponentCategory AppLeftoverItem::inferredCategory(const QString& folder, bool requiresAdmin)
{
    const QString label = folder.toLower();
    for (const char* service : {"launchagents", "launchdaemons", "privilegedhelpertools"}) {
        if (label.contains(QLatin1String(service)))
            return AppComponentCategory::launchServices;
    }
    if (requiresAdmin)
        return AppComponentCategory::systemFiles;
    for (const PrefixRule& rule : prefixRules) {
        if (beginsWithAny(label, rule.prefixes))
            return rule.category;
    }
    return AppComponentCategory::appSupport;
}
