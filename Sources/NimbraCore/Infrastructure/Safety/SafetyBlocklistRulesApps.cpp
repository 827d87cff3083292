// The rules for removing applications: user-level uninstall, privileged uninstall and the
// Applications folder at the root.
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"

#include <QRegularExpression>

#include <algorithm>

using namespace SafetyRuleSupport;

namespace {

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
    if (s[1] != QLatin1String("application support"))
        return std::nullopt;
    if (SafetyBlocklistRules::systemSupportFolders().contains(s[2]))
        return blocked(url, "system-support-folder");
    if (s.size() == 3 && SafetyBlocklistRules::sharedSupportFolders().contains(s[2]))
        return blocked(url, "shared-vendor-folder");
    return std::nullopt;
}

// What an uninstall may not take out of a support, cache or state folder of this system: the
// folders the whole desktop shares (at any depth) and shared vendor folders as a whole.
SafetyVerdict sharedSupportViolation(const FileURL& url, const QStringList& below)
{
    if (SafetyBlocklistRules::systemSupportFolders().contains(below[0])
        || PlatformLocations::sharedDesktopEntryNames().contains(below[0]))
        return blocked(url, "system-support-folder");
    if (below.size() == 1 && SafetyBlocklistRules::sharedSupportFolders().contains(below[0]))
        return blocked(url, "shared-vendor-folder");
    for (const QString& segment : below) {
        if (segment.startsWith(QLatin1String("com.apple.")))
            return blocked(url, "apple-owned");
    }
    return std::nullopt;
}

// One login item or unit file, named like one (a folder of a unit's dependencies never is).
bool isSystemLaunchEntry(const QStringList& s)
{
    if (s.size() != 4 || hasLeadingDot(s[3]))
        return false;
    if (startsWithList(s, {"etc", "xdg", "autostart"}))
        return s[3].endsWith(QLatin1String(".desktop"));
    if (!startsWithList(s, {"etc", "systemd", "system"}) && !startsWithList(s, {"etc", "systemd", "user"}))
        return false;
    for (const char* suffix : {".service", ".socket", ".timer", ".path"}) {
        if (s[3].endsWith(QLatin1String(suffix)))
            return true;
    }
    return false;
}

// A launcher below a folder of launchers whose pieces (from the folder on) are `below`: a
// ".desktop" entry directly in it or in its subfolders as deep as the menu reads them, none hidden.
bool isLauncherBelow(const QStringList& below)
{
    if (below.isEmpty() || below.size() > 1 + AdministratorPlaces::deepestLauncherFolders)
        return false;
    const QString& name = below.back();
    return name.size() > 8 && name.endsWith(QLatin1String(".desktop")) && std::none_of(below.begin(), below.end(), hasLeadingDot);
}

// A hand-installed program's own folder in /opt (a direct child) and its launcher in
// /usr/local/share/applications (or its subfolders). None for any other path.
std::optional<SafetyVerdict> handInstalledViolation(const FileURL& url, const QStringList& s)
{
    if (s.size() == 2 && s[0] == QLatin1String("opt"))
        return hasLeadingDot(s[1]) || s[1] == QLatin1String("homebrew")
            ? SafetyVerdict(SafetyViolationError::protectedSystemPath(url))
            : SafetyVerdict();
    if (startsWithList(s, {"usr", "local", "share", "applications"}) && s.size() >= 5)
        return isLauncherBelow(s.mid(4)) ? SafetyVerdict() : SafetyVerdict(SafetyViolationError::protectedSystemPath(url));
    return std::nullopt;
}

SafetyVerdict privilegedLibraryViolation(const FileURL& url, const QStringList& s)
{
    const auto protectedPath = SafetyViolationError::protectedSystemPath(url);
    if (s.size() < 3 || SafetyBlocklistRules::blockedPrivilegedLibraryRoots().contains(s[1]))
        return protectedPath;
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

// Only an application's own item in /etc, named directly in it or in a folder many packages share,
// or a file inside such an item (a purge takes a package's own files out of a folder that other
// packages keep). below holds the components under /etc.
SafetyVerdict etcViolation(const FileURL& url, const QStringList& below)
{
    const auto length = below.isEmpty() ? std::nullopt : SystemLocations::etcItemLength(below);
    if (!length || *length > below.size())
        return SafetyViolationError::protectedSystemPath(url);
    return std::nullopt;
}

} // namespace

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
    // In /etc only an application's own item; in the launch folders only a launch entry, never a
    // folder of a target's dependencies.
    if (isAtOrBelow(key, etcKey)) {
        const QStringList below = segments(relativeKeyBelow(key, etcKey));
        const QStringList s = QStringList{QStringLiteral("etc")} + below;
        const bool launchFolder = startsWithList(s, {"etc", "xdg", "autostart"}) || startsWithList(s, {"etc", "systemd", "system"})
            || startsWithList(s, {"etc", "systemd", "user"});
        if (launchFolder && !isSystemLaunchEntry(s))
            return protectedPath;
        return etcViolation(url, below);
    }
    const QStringList s = segments(QStringView(key).mid(systemRootKey_ == QLatin1String("/") ? 1 : systemRootKey_.size() + 1));
    if (s.isEmpty())
        return protectedPath;
    if (s[0] == QLatin1String("library"))
        return privilegedLibraryViolation(url, s);
    if (auto handInstalled = handInstalledViolation(url, s))
        return *handInstalled;
    if (s.size() < 3)
        return protectedPath;
    if (startsWithList(s, {"etc", "xdg", "autostart"}) || startsWithList(s, {"etc", "systemd", "system"})
        || startsWithList(s, {"etc", "systemd", "user"}))
        return isSystemLaunchEntry(s) ? std::nullopt : SafetyVerdict(protectedPath);
    if (startsWithList(s, {"usr", "local", "bin"})) {
        if (s.size() == 4 && !s[3].startsWith(QLatin1String("com.apple.")))
            return std::nullopt;
        return protectedPath;
    }
    if (startsWithList(s, {"opt", "homebrew", "caskroom"}) && s.size() >= 4)
        return std::nullopt;
    return protectedPath;
}

SafetyVerdict SafetyBlocklistRules::rootApplicationsViolation(const FileURL& url, const QString& key) const
{
    const QString rest = relativeKeyBelow(key, QStringLiteral("/applications"));
    if (rest.isEmpty() || rest == QLatin1String("utilities") || rest.startsWith(QLatin1String("com.apple.")))
        return SafetyViolationError::protectedSystemPath(url);
    return std::nullopt;
}

// The leftovers of an application in this system's places: anything in its login-item and
// user-service folders, in the sandbox folders, and in the support, cache and state folders
// except what the desktop shares. None when the key lies in none of these places.
std::optional<SafetyVerdict> SafetyBlocklistRules::mappedUninstallVerdict(const FileURL& url, const QString& key) const
{
    for (const std::vector<Place>* admitted : {&launchAgentFolders_, &containerFolders_}) {
        for (const Place& folder : *admitted) {
            if (segmentsBelow(key, folder))
                return SafetyVerdict();
        }
    }
    std::vector<const Place*> folders{&cacheHome_, &stateHome_};
    for (const Place& support : supportFolders_)
        folders.push_back(&support);
    for (const Place* folder : folders) {
        if (const auto below = segmentsBelow(key, *folder))
            return sharedSupportViolation(url, *below);
    }
    return std::nullopt;
}

SafetyVerdict SafetyBlocklistRules::appUninstallViolation(const FileURL& url, const QString& relative) const
{
    // An application's own entry in the desktop's places decides first; the mapped support folders
    // catch what lies outside those places.
    if (auto own = appPlaceViolation(url, relative))
        return *own;
    if (auto mapped = mappedUninstallVerdict(url, canonicalPathKey(url)))
        return *mapped;
    const QStringList s = segments(relative);
    if (s.isEmpty())
        return blocked(url, "library-scope");
    if (s[0] == QLatin1String("applications"))
        return s.size() == 1 ? SafetyVerdict(blocked(url, "protected-folder")) : std::nullopt;
    // A hand-installed program's folder in ~/.local/opt, as a whole.
    if (s.size() == 3 && s[0] == QLatin1String(".local") && s[1] == QLatin1String("opt") && !hasLeadingDot(s[2]))
        return std::nullopt;
    if (s[0] == QLatin1String(".config"))
        return s.size() == 1 ? SafetyVerdict(blocked(url, "home-config-root")) : std::nullopt;
    if (allowedAppDotfiles().contains(s[0]))
        return s.size() == 1 ? std::nullopt : SafetyVerdict(blocked(url, "app-dotfile-scope"));
    for (const QString& subfolder : allowedAppDotSubfolders()) {
        if (s[0] == subfolder.section(QLatin1Char('/'), 0, 0))
            return relative == subfolder ? std::nullopt : SafetyVerdict(blocked(url, "app-dotfile-scope"));
    }
    if (s[0] != QLatin1String("library") || s.size() < 3 || !uninstallFolders().contains(s[1]))
        return blocked(url, "library-scope");
    if (anyFromThirdBeginsWithVendorPrefix(s))
        return blocked(url, "apple-owned");
    if (s[1] == QLatin1String("preferences") && s.size() == 3 && s[2] == QLatin1String("byhost"))
        return blocked(url, "library-scope");
    return applicationSupportViolation(url, s);
}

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
        if (sharedRelatives_.contains(relative))
            return SafetyVerdict(blocked(url, "shared-desktop-folder"));
        if (!place.holdsVendorFolders)
            return rest.size() == 1 || (place.holdsLauncherFolders && isLauncherBelow(rest))
                ? SafetyVerdict()
                : SafetyVerdict(blocked(url, "app-place-scope"));
        if (PlatformLocations::sharedDesktopEntryNames().contains(rest[0]))
            return SafetyVerdict(blocked(url, "shared-desktop-folder"));
        const bool vendor = sharedSupportFolders().contains(rest[0]);
        if (rest.size() == 1)
            return vendor ? SafetyVerdict(blocked(url, "shared-vendor-folder")) : SafetyVerdict();
        return rest.size() == 2 && vendor ? SafetyVerdict() : SafetyVerdict(blocked(url, "app-place-scope"));
    }
    return std::nullopt;
}

bool SafetyBlocklistRules::isOwnHomeFolder(const FileURL& url, const QStringList& names) const
{
    const QString key = canonicalPathKey(url);
    if (names.isEmpty() || !isStrictlyBelow(key, homeKey_))
        return false;
    const QStringList folded = segments(relativeKey(key));
    const auto exact = exactHomeRelativeComponents(url);
    if (folded.size() != 1 || !exact || exact->size() != 1 || !exact->front().startsWith(QLatin1Char('.'))
        || sharedHomeFolders().contains(folded.front()))
        return false;
    const QString name = exact->front().mid(1);
    const QString program = names.contains(name) ? name : withoutVersionSuffix(name);
    if (program.size() < 3 || name.startsWith(QLatin1Char('.')) || !names.contains(program)
        || sharedHomeFolders().contains(QLatin1Char('.') + program.toLower()))
        return false;
    // A base folder moved into the home folder (XDG_CONFIG_HOME=~/.myconfig) is everyone's.
    return std::none_of(sharedFolderKeys_.begin(), sharedFolderKeys_.end(),
                        [&](const QString& shared) { return isAtOrBelow(shared, key); });
}

bool SafetyBlocklistRules::isOwnAppImage(const FileURL& url, const std::vector<FileURL>& images) const
{
    const auto exact = pathPieces(url);
    if (exact.size() <= homeNative_.size() || !std::equal(homeNative_.begin(), homeNative_.end(), exact.begin()))
        return false;
    // What lies in the Trash already went once; it is put back or emptied from there, never moved again.
    if (isAtOrBelow(canonicalPathKey(url), canonicalPathKey(places_.trashFolder())))
        return false;
    return std::any_of(images.begin(), images.end(), [&](const FileURL& image) { return pathPieces(image) == exact; });
}

bool SafetyBlocklistRules::isOwnProgramLink(const FileURL& url, const std::vector<FileURL>& links) const
{
    const auto exact = pathPieces(url);
    return std::any_of(links.begin(), links.end(), [&](const FileURL& link) { return pathPieces(link) == exact; })
        && isInHomeProgramFolder(url);
}

bool SafetyBlocklistRules::isInHomeProgramFolder(const FileURL& url) const
{
    const auto folder = pathPieces(url.deletingLastComponent());
    for (const FileURL& programs : places_.programFolders(systemRootURL())) {
        const auto pieces = pathPieces(programs);
        if (pieces == folder && pieces.size() > homeNative_.size()
            && std::equal(homeNative_.begin(), homeNative_.end(), pieces.begin()))
            return true;
    }
    return false;
}

bool SafetyBlocklistRules::isOwnPrefixPart(const FileURL& url, const std::vector<FileURL>& parts) const
{
    const auto exact = pathPieces(url);
    if (std::none_of(parts.begin(), parts.end(), [&](const FileURL& part) { return pathPieces(part) == exact; }))
        return false;
    if (exact.size() <= homeNative_.size() || !std::equal(homeNative_.begin(), homeNative_.end(), exact.begin())
        || isAtOrBelow(canonicalPathKey(url), canonicalPathKey(places_.trashFolder())))
        return false;
    // Below the drive, never the drive or the prefix itself, nor a folder Wine keeps for every
    // program of the prefix.
    const auto drive = std::find(exact.begin() + std::ptrdiff_t(homeNative_.size()), exact.end(), std::string("drive_c"));
    if (drive == exact.end() || exact.end() - drive < 2)
        return false;
    QStringList below;
    for (auto piece = drive + 1; piece != exact.end(); ++piece)
        below.append(FolderNames::decoded(*piece));
    return !isPrefixSharedFolder(below);
}

bool SafetyBlocklistRules::isPrefixSharedFolder(const QStringList& belowDrive)
{
    // Wine matches names without regard to letter case, and so does this refusal.
    const auto is = [](const QString& name, const char* shared) { return name.compare(QLatin1String(shared), Qt::CaseInsensitive) == 0; };
    const QString& top = belowDrive.value(0);
    if (is(top, "windows"))
        return true;
    if (belowDrive.size() == 1)
        return is(top, "users") || is(top, "ProgramData") || is(top, "Program Files") || is(top, "Program Files (x86)");
    return belowDrive.size() == 2 && (is(top, "Program Files") || is(top, "Program Files (x86)"))
        && is(belowDrive.at(1), "Common Files");
}

bool SafetyBlocklistRules::isOwnSystemLauncher(const FileURL& url, const std::optional<FileURL>& bundle) const
{
    const auto exact = pathPieces(url);
    const std::size_t folder = systemRootNative_.size() + 3;
    if (!bundle || pathPieces(*bundle) != exact || exact.size() <= folder
        || !std::equal(systemRootNative_.begin(), systemRootNative_.end(), exact.begin()))
        return false;
    const auto place = exact.begin() + std::ptrdiff_t(systemRootNative_.size());
    QStringList below;
    for (auto piece = exact.begin() + std::ptrdiff_t(folder); piece != exact.end(); ++piece)
        below.append(QString::fromStdString(*piece));
    return place[0] == "usr" && place[1] == "share" && place[2] == "applications" && isLauncherBelow(below);
}

QString SafetyBlocklistRules::withoutVersionSuffix(const QString& name)
{
    static const QRegularExpression versioned(QStringLiteral("^(.+)-\\d+(?:\\.\\d+)*$"));
    const QRegularExpressionMatch match = versioned.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

const QSet<QString>& SafetyBlocklistRules::sharedHomeFolders()
{
    static const QSet<QString> table = [] {
        QSet<QString> names = protectedToolDotDirs();
        for (const QString& subpath : protectedHomeSubpaths()) {
            if (subpath.startsWith(QLatin1Char('.')))
                names.insert(subpath.section(QLatin1Char('/'), 0, 0));
        }
        // The desktop's and the runtimes' own: fonts, themes, certificates, settings stores, the
        // Java, .NET, Mono and Wine prefixes every program of theirs writes to.
        names.unite(makeSet({".pki", ".mozilla", ".var", ".icons", ".themes", ".fonts", ".fontconfig", ".dbus",
                             ".gvfs", ".thumbnails", ".kde", ".kde4", ".gconf", ".gnome", ".gnome2", ".pulse",
                             ".java", ".dotnet", ".mono", ".wine", ".nv", ".electron", ".node-gyp", ".yarn",
                             ".terminfo", ".password-store", ".sane"}));
        return names;
    }();
    return table;
}

bool SafetyBlocklistRules::isLauncherIcon(const FileURL& url, const QString& launcherIcon) const
{
    const bool absolute = launcherIcon.startsWith(QLatin1Char('/'));
    const auto name = launcherIconName(launcherIcon);
    if (!absolute && !name)
        return false;
    const QString key = canonicalPathKey(url);
    for (const Place& folder : iconFolders_) {
        const auto folded = segmentsBelow(key, folder);
        const auto exact = exactBelow(url, folder);
        if (!folded || !exact || folded->size() != exact->size())
            continue;
        const qsizetype depth = exact->size();
        const bool themed = depth == 4 && exact->at(2) == QLatin1String("apps");
        if ((depth != 1 && !themed) || std::any_of(exact->begin(), exact->end(), hasLeadingDot))
            return false;
        const QString stem = absolute ? exact->back().section(QLatin1Char('.'), 0, -2) : *name;
        const bool iconFile = std::any_of(iconFileExtensions().begin(), iconFileExtensions().end(), [&](const QString& extension) {
            return exact->back() == stem + QLatin1Char('.') + extension;
        });
        return iconFile && (!absolute || nativeComponents(url) == nativeComponents(FileURL::fromPath(launcherIcon)));
    }
    return false;
}

std::optional<QString> SafetyBlocklistRules::launcherIconName(const QString& launcherIcon)
{
    QString name = launcherIcon;
    for (const QString& extension : iconFileExtensions()) {
        if (name.endsWith(QLatin1Char('.') + extension)) {
            name.chop(extension.size() + 1);
            break;
        }
    }
    if (name.isEmpty() || hasLeadingDot(name) || name.contains(QLatin1Char('/')))
        return std::nullopt;
    return name;
}

const QStringList& SafetyBlocklistRules::iconFileExtensions()
{
    static const QStringList extensions = makeList({"png", "svg", "xpm"});
    return extensions;
}

bool SafetyBlocklistRules::isAllowedAppDotfile(const QString& key) const
{
    if (!isAtOrBelow(key, homeKey_))
        return false;
    const QString relative = relativeKey(key);
    const QStringList s = segments(relative);
    return (s.size() == 1 && allowedAppDotfiles().contains(s[0])) || allowedAppDotSubfolders().contains(relative);
}
