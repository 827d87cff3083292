// The rules for removing applications: user-level uninstall, privileged uninstall and the
// Applications folder at the root.
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/SafetyRuleSupport.h"
#include "NimbraCore/Platform/PlatformLocations.h"
#include "NimbraCore/Platform/SystemLocations.h"

using namespace SafetyRuleSupport;

namespace {

// Index 2 is the first segment below a folder such as library/caches, so the two leading segments
// are not tested and a list of fewer than three gives false. The prefix is lower case, so the
// segments must be too.
bool anyFromThirdBeginsWithVendorPrefix(const QStringList& s)
{
    for (qsizetype i = 2; i < s.size(); ++i) {
        if (s[i].startsWith(QLatin1String("com.apple.")))
            return true;
    }
    return false;
}

// What an uninstall may not take out of an Application Support folder: the system's own support
// folders (at any depth) and shared vendor folders as a whole.
SafetyVerdict applicationSupportViolation(const FileURL& url, const QStringList& s)
{
    // The lines below read s[2], so callers must pass at least three segments; both callers test
    // the size first.
    if (s[1] != QLatin1String("application support"))
        return std::nullopt;
    if (SafetyBlocklistRules::systemSupportFolders().contains(s[2]))
        return blocked(url, "system-support-folder");
    // The size test limits this refusal to the folder as a whole: for a shared folder v,
    // library/application support/v is refused, while library/application support/v/app passes.
    if (s.size() == 3 && SafetyBlocklistRules::sharedSupportFolders().contains(s[2]))
        return blocked(url, "shared-vendor-folder");
    return std::nullopt;
}

// Judges a path whose first segment is library. The order matters: blocked roots are refused
// first, audio has its own depth rule, and only folders on the allow-list reach the prefix and
// support-folder checks.
SafetyVerdict privilegedLibraryViolation(const FileURL& url, const QStringList& s)
{
    const auto protectedPath = SafetyViolationError::protectedSystemPath(url);
    if (s.size() < 3 || SafetyBlocklistRules::blockedPrivilegedLibraryRoots().contains(s[1]))
        return protectedPath;
    // A plug-in sits at library/audio/plug-ins/kind/item, so s[4] is its name and five segments
    // are the minimum. The kind folder, with four segments, is refused.
    if (s[1] == QLatin1String("audio")) {
        if (s.size() < 5 || s[2] != QLatin1String("plug-ins") || s[4].startsWith(QLatin1String("com.apple.")))
            return protectedPath;
        return std::nullopt;
    }
    if (!SafetyBlocklistRules::privilegedLibraryFolders().contains(s[1]))
        return protectedPath;
    if (anyFromThirdBeginsWithVendorPrefix(s))
        return blocked(url, "apple-owned");
    return applicationSupportViolation(url, s);
}

// Only an application's own item in /etc: named directly in it or in a folder many packages share.
// below holds the components under /etc.
SafetyVerdict etcViolation(const FileURL& url, const QStringList& below)
{
    // The length counts the leading components that make up the item. Only an equal count passes:
    // with a length of 2, a path of three components lies inside the item and is refused. An empty
    // list, the configuration folder itself, is refused as well.
    const auto length = below.isEmpty() ? std::nullopt : SystemLocations::etcItemLength(below);
    if (!length || *length != below.size())
        return SafetyViolationError::protectedSystemPath(url);
    return std::nullopt;
}

} // namespace

// Tries the places in turn, and the first that contains the key gives the verdict: the two
// Applications folders, the system configuration folder, then fixed shapes below the system root.
// An empty verdict permits the removal, and a key that fits no shape ends in the refusal on the
// last line.
SafetyVerdict SafetyBlocklistRules::privilegedViolation(const FileURL& url, const QString& key) const
{
    const auto protectedPath = SafetyViolationError::protectedSystemPath(url);
    for (const QString& root : {QStringLiteral("/applications"), homeKey_ + QStringLiteral("/applications")}) {
        if (!isAtOrBelow(key, root))
            continue;
        const QString rest = relativeKeyBelow(key, root);
        if (rest.isEmpty() || rest.startsWith(QLatin1String("com.apple.")))
            return protectedPath;
        return std::nullopt;
    }
    if (!isAtOrBelow(key, systemRootKey_))
        return protectedPath;
    const QString etcKey = canonicalPathKey(PlatformLocations::systemConfigFolder(systemRootURL()));
    if (isAtOrBelow(key, etcKey))
        return etcViolation(url, segments(relativeKeyBelow(key, etcKey)));
    // A root of "/" is one character to skip, while a longer one also needs its separator skipped:
    // for root /mnt and key /mnt/opt/x, five characters go and opt/x remains.
    const QStringList s = segments(QStringView(key).mid(systemRootKey_ == QLatin1String("/") ? 1 : systemRootKey_.size() + 1));
    if (s.isEmpty())
        return protectedPath;
    if (s[0] == QLatin1String("library"))
        return privilegedLibraryViolation(url, s);
    if (s.size() < 3)
        return protectedPath;
    // Exactly four segments are accepted, so usr/local/bin/tool passes, while the bin folder
    // itself and paths deeper than its direct entries are refused.
    if (startsWithList(s, {"usr", "local", "bin"})) {
        if (s.size() == 4 && !s[3].startsWith(QLatin1String("com.apple.")))
            return std::nullopt;
        return protectedPath;
    }
    // The fourth segment is what keeps the caskroom folder itself out; an entry in it and paths
    // below that entry pass.
    if (startsWithList(s, {"opt", "homebrew", "caskroom"}) && s.size() >= 4)
        return std::nullopt;
    return protectedPath;
}

// Refuses the Applications folder itself (an empty rest) and the utilities folder as a whole. An
// item inside utilities has a longer rest, so it is not caught by that comparison.
SafetyVerdict SafetyBlocklistRules::rootApplicationsViolation(const FileURL& url, const QString& key) const
{
    const QString rest = relativeKeyBelow(key, QStringLiteral("/applications"));
    if (rest.isEmpty() || rest == QLatin1String("utilities") || rest.startsWith(QLatin1String("com.apple.")))
        return SafetyViolationError::protectedSystemPath(url);
    return std::nullopt;
}

// Judges a path relative to the home folder. Registered app places are asked first, since their
// answer is final; what they leave open is matched by its first segment, and a path outside the
// listed shapes is refused as library-scope.
SafetyVerdict SafetyBlocklistRules::appUninstallViolation(const FileURL& url, const QString& relative) const
{
    // The condition tests only the outer optional, meaning that a place decided. The verdict
    // inside may itself be empty, which permits the removal and must be returned as it is.
    if (auto verdict = appPlaceViolation(url, relative))
        return *verdict;
    const QStringList s = segments(relative);
    if (s.isEmpty())
        return blocked(url, "library-scope");
    if (s[0] == QLatin1String("applications"))
        return s.size() == 1 ? SafetyVerdict(blocked(url, "protected-folder")) : std::nullopt;
    if (s[0] == QLatin1String(".config"))
        return s.size() == 1 ? SafetyVerdict(blocked(url, "home-config-root")) : std::nullopt;
    // A listed dotfile goes as a whole or not at all: one segment passes, a path inside it is
    // refused.
    if (allowedAppDotfiles().contains(s[0]))
        return s.size() == 1 ? std::nullopt : SafetyVerdict(blocked(url, "app-dotfile-scope"));
    // The first entry that shares the path's first component gives the verdict. For an entry .a/b,
    // the path .a/b passes, while .a and .a/b/c are refused.
    for (const QString& subfolder : allowedAppDotSubfolders()) {
        if (s[0] == subfolder.section(QLatin1Char('/'), 0, 0))
            return relative == subfolder ? std::nullopt : SafetyVerdict(blocked(url, "app-dotfile-scope"));
    }
    // Besides excluding library and its direct folders, the minimum of three segments makes the
    // later reads of s[2] valid.
    if (s[0] != QLatin1String("library") || s.size() < 3 || !uninstallFolders().contains(s[1]))
        return blocked(url, "library-scope");
    if (anyFromThirdBeginsWithVendorPrefix(s))
        return blocked(url, "apple-owned");
    // Only the byhost folder as a whole is refused here; a preference file inside it has four
    // segments and passes this test.
    if (s[1] == QLatin1String("preferences") && s.size() == 3 && s[2] == QLatin1String("byhost"))
        return blocked(url, "library-scope");
    return applicationSupportViolation(url, s);
}

// The nested optional has three outcomes: outer empty when no place decides, an engaged outer with
// an empty verdict when removal is permitted, and an engaged outer with a violation when it is
// refused. The first place containing the path settles it, so the order of appPlaces_ matters
// where places nest.
std::optional<SafetyVerdict> SafetyBlocklistRules::appPlaceViolation(const FileURL& url, const QString& relative) const
{
    for (const AppPlace& place : appPlaces_) {
        if (!isAtOrBelow(relative, place.relative))
            continue;
        const QStringList rest = segments(relativeKeyBelow(relative, place.relative));
        if (rest.isEmpty() && place.holdsVendorFolders)
            return std::optional<SafetyVerdict>(); // a base folder itself is refused by the rules below
        if (rest.isEmpty())
            return SafetyVerdict(blocked(url, "shared-desktop-folder"));
        // This exact match must precede the shape rules, which would otherwise permit a shared
        // folder that happens to be a direct child of a place.
        if (sharedRelatives_.contains(relative))
            return SafetyVerdict(blocked(url, "shared-desktop-folder"));
        if (!place.holdsVendorFolders)
            return rest.size() == 1 ? SafetyVerdict() : SafetyVerdict(blocked(url, "app-place-scope"));
        if (PlatformLocations::sharedDesktopEntryNames().contains(rest[0]))
            return SafetyVerdict(blocked(url, "shared-desktop-folder"));
        // A vendor folder moves the removable level down by one. For a vendor folder v, v is
        // refused, v/app passes and v/app/x is refused; for another name, app passes and app/x is
        // refused.
        const bool vendor = sharedSupportFolders().contains(rest[0]);
        if (rest.size() == 1)
            return vendor ? SafetyVerdict(blocked(url, "shared-vendor-folder")) : SafetyVerdict();
        return rest.size() == 2 && vendor ? SafetyVerdict() : SafetyVerdict(blocked(url, "app-place-scope"));
    }
    return std::nullopt;
}

// Answers for the whole entry only, like the dotfile rules of appUninstallViolation: a single
// listed segment below the home folder, or a path equal to a listed subfolder.
bool SafetyBlocklistRules::isAllowedAppDotfile(const QString& key) const
{
    if (!isAtOrBelow(key, homeKey_))
        return false;
    const QString relative = relativeKey(key);
    const QStringList s = segments(relative);
    return (s.size() == 1 && allowedAppDotfiles().contains(s[0])) || allowedAppDotSubfolders().contains(relative);
}
