#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

namespace {

bool beginsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    for (const char* prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

bool containsAnyPart(const QString& text, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

} // namespace

AppLeftoverItem::AppLeftoverItem(QUuid id, FileURL url, QString displayName, QString folder,
                                 std::int64_t allocatedBytes, LeftoverMatchKind matchKind,
                                 std::optional<AppComponentCategory> componentCategory, SafetyLevel safety,
                                 bool isSelectedByDefault, bool isSharedLocked, bool requiresAdmin,
                                 std::optional<QString> pkgReceiptID, std::optional<QString> note)
    : id(id), url(std::move(url)), displayName(std::move(displayName)), folder(std::move(folder)),
      allocatedBytes(allocatedBytes), matchKind(matchKind),
      componentCategory(componentCategory.value_or(inferredCategory(this->folder, requiresAdmin))), safety(safety),
      isSelectedByDefault(isSelectedByDefault), isSharedLocked(isSharedLocked), requiresAdmin(requiresAdmin),
      pkgReceiptID(std::move(pkgReceiptID)), note(std::move(note))
{
}

AppComponentCategory AppLeftoverItem::inferredCategory(const QString& folder, bool requiresAdmin)
{
    const QString label = folder.toLower();
    if (containsAnyPart(label, {"launchagents", "launchdaemons", "privilegedhelpertools", "autostart", "systemd"})
        || beginsWithAny(label, {"~/.local/share/applications"}))
        return AppComponentCategory::launchServices;
    if (requiresAdmin)
        return AppComponentCategory::systemFiles;
    if (beginsWithAny(label, {"caches", "saved application state", "httpstorages", "webkit", "~/.cache"}))
        return AppComponentCategory::caches;
    if (beginsWithAny(label, {"preferences", "cookies", "application scripts", "services", "workflows", "~/.config"}))
        return AppComponentCategory::preferences;
    if (label.startsWith(QLatin1String("logs")))
        return AppComponentCategory::logs;
    if (beginsWithAny(label, {"home", "."}))
        return AppComponentCategory::userConfig;
    return AppComponentCategory::appSupport;
}

AppLeftoverItem AppLeftoverItem::exclusivePackage(const ExclusivePackage& package, AppInstallOwner::Kind manager)
{
    const char* folder = manager == AppInstallOwner::Kind::flatpak ? "Flatpak runtime"
                       : manager == AppInstallOwner::Kind::snap   ? "Snap"
                                                                   : "Debian package";
    const bool others = !package.applications.empty();
    AppLeftoverItem item(QUuid::createUuid(), package.place, package.name, QString::fromLatin1(folder), package.bytes,
                         LeftoverMatchKind::exclusivePackage,
                         others ? AppComponentCategory::otherApplications : AppComponentCategory::exclusivePackages,
                         SafetyLevel::caution, false, false, false, std::nullopt,
                         others ? otherApplicationsNote : exclusivePackageNote);
    item.otherApplications = package.applications;
    return item;
}

bool AppLeftoverItem::holdsUserData() const
{
    if (requiresAdmin)
        return false;
    switch (componentCategory) {
    case AppComponentCategory::appSupport:
    case AppComponentCategory::preferences:
    case AppComponentCategory::userConfig: return true;
    case AppComponentCategory::launchServices:
    case AppComponentCategory::systemFiles:
    case AppComponentCategory::exclusivePackages:
    case AppComponentCategory::otherApplications:
    case AppComponentCategory::caches:
    case AppComponentCategory::logs: return false;
    }
    return false;
}

size_t qHash(const AppLeftoverItem& item, size_t seed) noexcept
{
    const auto optional = [](const std::optional<QString>& text) {
        return text ? QStringLiteral("1") + *text : QStringLiteral("0");
    };
    return qHashMulti(seed, item.id, item.url, item.displayName, item.folder, item.allocatedBytes,
                      rawValue(item.matchKind), rawValue(item.componentCategory), rawValue(item.safety),
                      item.isSelectedByDefault, item.isSharedLocked, item.requiresAdmin, optional(item.pkgReceiptID),
                      optional(item.note));
}
