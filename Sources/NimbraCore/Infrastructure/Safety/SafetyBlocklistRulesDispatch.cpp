// Which rules apply to a path in a context, and under which folders a context may remove at all.
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"

#include <algorithm>

using namespace SafetyRuleSupport;
using Case = DeletionOperationContext::Case;

SafetyVerdict SafetyBlocklistRules::violation(const FileURL& url, const DeletionOperationContext& context) const
{
    const QString k = canonicalPathKey(url);
    if (k == QLatin1String("/"))
        return SafetyViolationError::protectedSystemPath(url);
    if (context.kind == Case::privilegedAppUninstall)
        return isOwnSystemLauncher(url, context.appBundleURL) ? std::nullopt : privilegedViolation(url, k);
    if (context.kind == Case::appUninstall && isAtOrBelow(k, u"/applications"))
        return rootApplicationsViolation(url, k);
    if (context.kind == Case::temporaryItem)
        return temporaryItemViolation(url, k, context.root);
    for (const QString& prefix : systemPrefixes()) {
        if (isAtOrBelow(k, prefix))
            return SafetyViolationError::protectedSystemPath(url);
    }
    if (isSharedFolder(k))
        return blocked(url, "protected-folder");
    if (!isAtOrBelow(k, homeKey_))
        return outsideHomeViolation(url, k, context);
    const QString relative = relativeKey(k);
    if (auto refusal = homeRuleViolation(url, relative, context))
        return refusal;
    if (auto refusal = contextRuleViolation(url, relative, context))
        return refusal;
    return appleOwnedViolation(url, relative);
}

// The home-folder rules every context meets, with the exceptions for the contexts that own
// the archive, container and virtual-machine folders.
SafetyVerdict SafetyBlocklistRules::homeRuleViolation(const FileURL& url, const QString& relative,
                                                      const DeletionOperationContext& context) const
{
    if (isProtectedHomeRoot(relative))
        return blocked(url, "protected-folder");
    for (const QString& subpath : protectedHomeSubpaths()) {
        if (isAtOrBelow(relative, subpath))
            return blocked(url, subpath);
    }
    const auto ruleFor = [&](const char* fixed) -> SafetyVerdict {
        if (isAtOrBelow(relative, QString::fromLatin1(fixed)))
            return blocked(url, fixed);
        return std::nullopt;
    };
    if (context.kind != Case::xcodeCache) {
        if (auto refusal = ruleFor("library/developer/xcode/archives"))
            return refusal;
    }
    if (context.kind == Case::cliPrune)
        return std::nullopt;
    for (const char* fixed : {"library/containers/com.docker.docker", "library/group containers/huaq24hbr6.dev.orbstack", ".colima"}) {
        if (auto refusal = ruleFor(fixed))
            return refusal;
    }
    return std::nullopt;
}

SafetyVerdict SafetyBlocklistRules::contextRuleViolation(const FileURL& url, const QString& relative,
                                                         const DeletionOperationContext& context) const
{
    switch (context.kind) {
    case Case::cliPrune: return cliPruneViolation(url, relative);
    case Case::xcodeCache: return xcodeCacheViolation(url, relative);
    case Case::aiModel: return aiModelViolation(url, relative);
    case Case::aiAgentData: return aiAgentDataViolation(url, relative);
    case Case::appUninstall:
        // The desktop shares the icon folders and the home folder; only the launcher's own icon
        // files and the application's own dot-folders go with it. An application installed by hand
        // is often one image file kept wherever its user put it (Downloads, ~/bin): that file is the
        // application itself; the user's links to it in ~/bin would lead nowhere once it went. A
        // Windows program's folder lies in its Wine prefix, which its other programs share.
        if (isLauncherIcon(url, context.launcherIcon) || isOwnHomeFolder(url, context.homeFolders)
            || isOwnAppImage(url, context.appImages) || isOwnProgramLink(url, context.programLinks)
            || isOwnPrefixPart(url, context.prefixParts) || liesInInstallFolder(canonicalPathKey(url)))
            return std::nullopt;
        return appUninstallViolation(url, relative);
    case Case::appLog: return appLogViolation(url, relative);
    case Case::oldInstaller: return oldInstallerViolation(url, relative);
    case Case::personalFile: return personalFileViolation(url, relative);
    case Case::cliToolLeftover: return cliToolLeftoverViolation(url, relative, context.toolName);
    case Case::projectArtifact:
    case Case::packageManagerCache:
    case Case::appCache:
    case Case::trash:
    case Case::temporaryItem:
    case Case::privilegedAppUninstall: return std::nullopt;
    }
    return std::nullopt;
}

SafetyVerdict SafetyBlocklistRules::outsideHomeViolation(const FileURL& url, const QString& key,
                                                         const DeletionOperationContext& context) const
{
    switch (context.kind) {
    case Case::appLog:
    case Case::aiModel:
    case Case::appUninstall:
    case Case::cliToolLeftover:
        return isBelowAnyBase(key) ? contextRuleViolation(url, QString(), context) : std::nullopt;
    default: return std::nullopt;
    }
}

std::optional<std::vector<FileURL>> SafetyBlocklistRules::allowedRoots(const DeletionOperationContext& context) const
{
    auto roots = placeRoots(context);
    switch (context.kind) {
    case Case::projectArtifact:
    case Case::personalFile:
    case Case::oldInstaller: return roots;
    default: break;
    }
    if (roots && !refusedBaseKeys_.empty())
        std::erase_if(*roots, [this](const FileURL& root) { return liesInRefusedBase(canonicalPathKey(root)); });
    return roots;
}

bool SafetyBlocklistRules::liesInRefusedBase(const QString& key) const
{
    return std::any_of(refusedBaseKeys_.begin(), refusedBaseKeys_.end(),
                       [&key](const QString& refused) { return isAtOrBelow(key, refused); });
}

std::optional<std::vector<FileURL>> SafetyBlocklistRules::placeRoots(const DeletionOperationContext& context) const
{
    const FileURL home = homeURL();
    const FileURL system = systemRootURL();
    const auto below = [](const FileURL& base, std::initializer_list<const char*> relatives) {
        std::vector<FileURL> roots;
        for (const char* relative : relatives)
            roots.push_back(base.appendingNative(relative));
        return roots;
    };
    const auto unique = [](std::vector<FileURL> roots) {
        std::vector<FileURL> out;
        for (FileURL& root : roots) {
            if (std::find(out.begin(), out.end(), root) == out.end())
                out.push_back(std::move(root));
        }
        return out;
    };
    const auto& places = places_;
    switch (context.kind) {
    case Case::projectArtifact: return context.allowedRoots;
    case Case::temporaryItem: return below(system, {SystemLocations::temporaryFolder});
    case Case::appUninstall: {
        std::vector<FileURL> roots{FileURL::fromNative("/Applications"), places.cacheHome(), places.stateHome()};
        for (const Place& folder : installFolders_)
            roots.push_back(folder.url);
        for (const Place& support : supportFolders_)
            roots.push_back(support.url);
        for (const FileURL& container : places.containerFolders())
            roots.push_back(container);
        for (const AppPlace& place : appPlaces_)
            roots.push_back(place.folder);
        return unique(std::move(roots));
    }
    case Case::privilegedAppUninstall: {
        auto roots = below(system, {"Library", "usr/local/bin", "opt", "usr/local/share/applications"});
        for (const FileURL& launch : PlatformLocations::systemLaunchAgentFolders(system))
            roots.push_back(launch);
        roots.push_back(PlatformLocations::systemConfigFolder(system));
        roots.push_back(FileURL::fromNative("/Applications"));
        roots.push_back(home.appendingNative("Applications"));
        return roots;
    }
    case Case::cliToolLeftover:
        return unique({places.configHome(), places.cacheHome(), places.dataHome()});
    case Case::xcodeCache:
        return below(home, {"Library/Developer/Xcode/DerivedData", "Library/Developer/Xcode/iOS DeviceSupport",
                            "Library/Developer/Xcode/Archives",
                            "Library/Containers/com.apple.CoreDevice.CoreDeviceService/Data/Library/Caches"});
    case Case::packageManagerCache: {
        // The caches folder stands with ~/.cache: tools keep their caches directly in it.
        auto roots = below(home, {".gradle/caches", ".android/cache", ".pub-cache", ".cargo/registry", ".npm",
                                  ".bun/install/cache", ".cache", ".nvm/versions/node", ".nvm/.cache"});
        roots.push_back(places.pnpmStore());
        roots.push_back(places.cacheHome());
        return unique(std::move(roots));
    }
    case Case::aiModel: {
        auto roots = below(home, {".ollama", ".lmstudio/models", ".cache/lm-studio/models", ".cache/huggingface/hub"});
        roots.push_back(places.cache(QStringLiteral("huggingface/hub")));
        return unique(std::move(roots));
    }
    case Case::aiAgentData: return below(home, {"orca/workspaces", "orca/local-evidence", ".gemini", ".codex", ".claude"});
    case Case::appCache: return std::vector<FileURL>{places.cacheHome()};
    case Case::appLog: return places.logBaseFolders();
    case Case::oldInstaller: {
        const auto downloads = places.userFolder(PlatformLocations::UserFolder::downloads);
        return downloads ? std::vector<FileURL>{*downloads} : std::vector<FileURL>{};
    }
    case Case::personalFile: return places.personalFolders();
    case Case::trash: {
        // The home Trash, and the volumes' Trash folders the removal found afresh.
        std::vector<FileURL> roots{trashFolder_};
        roots.insert(roots.end(), context.allowedRoots.begin(), context.allowedRoots.end());
        return roots;
    }
    case Case::cliPrune: return below(home, {"Library/Developer/CoreSimulator/Devices"});
    }
    return std::nullopt;
}
