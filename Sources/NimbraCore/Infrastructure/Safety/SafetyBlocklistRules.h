#pragma once

#include "NimbraCore/Models/Cleanup/DeletionOperationContext.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <string>
#include <vector>

class PlatformLocations;

// A rule's answer: the refusal, or nothing when the rule has no objection (which never means that
// the path may go: the guard's allowed roots and its walk still decide).
using SafetyVerdict = std::optional<SafetyViolationError>;

// The rule set of the deletion-safety policy for one home folder and one system root. Built by
// every guard; an immutable value, safe to copy and to share between threads. Rules never throw.
//
// Paths are compared through canonical keys: "/" plus the components joined by "/", composed
// (NFC) and case-folded. Every table entry and literal is therefore lower case. On a
// case-sensitive file system a folded key can name several entries; refusals use the folded key
// (so they are broad), and the few rules below that admit a path by name also test the exact
// spelling (see exactHomeRelativeComponents).
//
// The places the rules admit (caches, logs, support folders, user folders, the Trash ...) are
// those of a PlatformLocations table: this system's folders, never the other platform's.
class SafetyBlocklistRules {
public:
    // The places of the home folder for this process's environment.
    SafetyBlocklistRules(const FileURL& homeDirectory, const FileURL& systemRoot);
    SafetyBlocklistRules(const PlatformLocations& places, const FileURL& systemRoot);

    // --- Path keys -------------------------------------------------------------------------
    // The components of a path: split at "/", empty pieces and "." dropped, ".." removing the
    // previous component. No link is resolved and no case is changed.
    [[nodiscard]] static QStringList components(const FileURL& url);
    // The same on the exact bytes of the path, for comparisons that must hold for the real entry.
    [[nodiscard]] static std::vector<std::string> nativeComponents(const FileURL& url);
    // The exact pieces of the path between "/", empty pieces dropped and nothing else resolved.
    [[nodiscard]] static std::vector<std::string> pathPieces(const FileURL& url);
    [[nodiscard]] static QString key(const QStringList& components);
    [[nodiscard]] static QString canonicalPathKey(const FileURL& url);
    // K equals R or begins with R + "/"; every key is at or below "/".
    [[nodiscard]] static bool isAtOrBelow(QStringView key, QStringView root);
    [[nodiscard]] static bool isStrictlyBelow(QStringView key, QStringView root);
    // The pieces of a key or relative key between "/", empty pieces dropped.
    [[nodiscard]] static QStringList segments(QStringView key);

    [[nodiscard]] const QStringList& home() const noexcept { return home_; }
    [[nodiscard]] const QStringList& systemRoot() const noexcept { return systemRoot_; }
    [[nodiscard]] const QString& homeKey() const noexcept { return homeKey_; }
    [[nodiscard]] const QString& systemRootKey() const noexcept { return systemRootKey_; }
    // The home-relative key of a key at or below the home key: the rest, "/" trimmed from both ends.
    [[nodiscard]] QString relativeKey(const QString& key) const;
    // The components of the URL below the home folder as spelled on disk (not folded), or none
    // when the URL is not exactly below the home folder's own spelling.
    [[nodiscard]] std::optional<QStringList> exactHomeRelativeComponents(const FileURL& url) const;
    [[nodiscard]] FileURL homeURL() const;
    [[nodiscard]] FileURL systemRootURL() const;
    // The user's Trash (the folder of trashed items), which stands where other systems keep ~/.Trash.
    [[nodiscard]] const FileURL& trashFolder() const noexcept { return trashFolder_; }
    [[nodiscard]] const PlatformLocations& places() const noexcept { return places_; }

    // --- Name tables (lower case) ------------------------------------------------------------
    [[nodiscard]] static const QStringList& systemPrefixes();
    // The home-relative keys refused as "protected-folder", the empty key (home itself) first; the
    // user's Trash is added per value by isProtectedHomeRoot.
    [[nodiscard]] static const QStringList& protectedHomeRootNames();
    [[nodiscard]] bool isProtectedHomeRoot(const QString& relative) const;
    // The shared folders of the places table (base folders, user folders, the Trash, service
    // folders): refused as "protected-folder" wherever they lie.
    [[nodiscard]] bool isSharedFolder(const QString& key) const { return sharedFolderKeys_.contains(key); }
    [[nodiscard]] static const QStringList& protectedHomeSubpaths();
    [[nodiscard]] static const QSet<QString>& uninstallFolders();
    [[nodiscard]] static const QSet<QString>& allowedAppDotfiles();
    // Home-relative folders two levels deep that one application owns whole (".mozilla/firefox").
    [[nodiscard]] static const QSet<QString>& allowedAppDotSubfolders();
    [[nodiscard]] static const QSet<QString>& privilegedLibraryFolders();
    [[nodiscard]] static const QSet<QString>& blockedPrivilegedLibraryRoots();
    [[nodiscard]] static const QSet<QString>& sharedSupportFolders();
    [[nodiscard]] static const QSet<QString>& systemSupportFolders();
    [[nodiscard]] static const QSet<QString>& appleCacheNames();
    [[nodiscard]] static const QSet<QString>& protectedToolDotDirs();
    // The installer types of this system (PlatformLocations::installerExtensions).
    [[nodiscard]] static const QSet<QString>& installerExtensions();
    [[nodiscard]] static const QSet<QString>& blockedPackageExtensions();

    // --- Rules; every refusal carries the URL as passed in ---------------------------------------
    // Vendor caches and group containers of the system's own components below ~/Library.
    [[nodiscard]] SafetyVerdict appleOwnedViolation(const FileURL& url, const QString& relative) const;

    // Applications and command-line tool leftovers.
    [[nodiscard]] SafetyVerdict privilegedViolation(const FileURL& url, const QString& key) const;
    [[nodiscard]] SafetyVerdict rootApplicationsViolation(const FileURL& url, const QString& key) const;
    [[nodiscard]] SafetyVerdict appUninstallViolation(const FileURL& url, const QString& relative) const;
    // An application's place in the home folders of this desktop: an entry directly in the data,
    // configuration, cache or state folder (never one the whole desktop shares, never a vendor
    // folder whole), a product folder inside a vendor folder there, a sandbox folder of ~/.var/app
    // or ~/snap, an autostart entry, a user service or a launcher. None when the path is in none
    // of those folders; otherwise the verdict.
    [[nodiscard]] std::optional<SafetyVerdict> appPlaceViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] bool isAllowedAppDotfile(const QString& key) const;
    // An application's own folder directly in the home folder: "." followed exactly by one of the
    // names (DeletionOperationContext::homeFolders), a name of three characters or more without
    // "/", or by such a name and a version (withoutVersionSuffix: ~/.sylpheed-2.0 of "sylpheed");
    // never one of sharedHomeFolders (nor a version of one) and never one that is or holds a folder
    // of the places table (a base folder moved there, the Trash, a user folder). Only the name is
    // judged here: the guard also requires a folder.
    [[nodiscard]] bool isOwnHomeFolder(const FileURL& url, const QStringList& names) const;
    // An application's own image file (DeletionOperationContext::appImages): exactly one of the
    // images as spelled, strictly below the home folder and not in the Trash. Only the path is
    // judged here: the rules before the context's (the protected places such as ~/.ssh, the shared
    // folders themselves) still refuse, and the guard also requires a regular file of the user's
    // that carries the AppImage header.
    [[nodiscard]] bool isOwnAppImage(const FileURL& url, const std::vector<FileURL>& images) const;
    // A user's link to an application's files (DeletionOperationContext::programLinks): exactly one
    // of the links as spelled, directly in one of the home's program folders (~/.local/bin, ~/bin).
    // Only the path is judged here; the guard also requires a symbolic link of the user's.
    [[nodiscard]] bool isOwnProgramLink(const FileURL& url, const std::vector<FileURL>& links) const;
    // Whether the path lies directly in one of the home's program folders (~/.local/bin, ~/bin),
    // as spelled.
    [[nodiscard]] bool isInHomeProgramFolder(const FileURL& url) const;
    // A Windows program's own part in its Wine prefix (DeletionOperationContext::prefixParts):
    // exactly one of the parts as spelled, strictly below a folder "drive_c" of the home folder, not
    // in the Trash and no folder the prefix shares (isPrefixSharedFolder). Only the path is judged
    // here: the rules before the context's still refuse, and the guard also requires a folder or a
    // regular file of the user's, reached through no link (drive_c a link to the home is refused).
    [[nodiscard]] bool isOwnPrefixPart(const FileURL& url, const std::vector<FileURL>& parts) const;
    // Whether the path below a prefix's drive_c (its parts, as decoded) is a folder Wine keeps for
    // every program of the prefix, in any letter case: "windows" and all in it, "users",
    // "ProgramData", "Program Files" and "Program Files (x86)" themselves, and their "Common Files".
    [[nodiscard]] static bool isPrefixSharedFolder(const QStringList& belowDrive);
    // The launcher of an application installed by hand that an installer put among the packages'
    // launchers: exactly the bundle as spelled, a ".desktop" entry in the system root's
    // usr/share/applications or in its subfolders (AdministratorPlaces::deepestLauncherFolders,
    // none hidden). Only administrator removal may take it (the privileged context of
    // that bundle); the administrator helper checks again that it is an application's launcher no
    // package lists. Only the path is judged here.
    [[nodiscard]] bool isOwnSystemLauncher(const FileURL& url, const std::optional<FileURL>& bundle) const;
    // Folders directly in the home folder that the desktop, the shell or many programs share
    // (".local", ".ssh", ".mozilla", ".java" ...): never one application's. Lower case, with the dot.
    [[nodiscard]] static const QSet<QString>& sharedHomeFolders();
    // The name without a trailing "-" and version made of digits and dots ("sylpheed" of
    // "sylpheed-2.0", "foo" of "foo-3"): the name of a program whose folder carries the version it
    // was made for. Any other name unchanged.
    [[nodiscard]] static QString withoutVersionSuffix(const QString& name);
    // A file of the launcher's own icon in the user's icon folders, which the desktop otherwise
    // shares: <folder>/<name>.<png|svg|xpm> or <folder>/<theme>/<size>/apps/<name>.<png|svg|xpm>,
    // spelled exactly so (icon names are case-sensitive), no part hidden. launcherIcon is the
    // launcher's Icon= value: a name (launcherIconName) or an absolute path, which names that
    // file only. Never a folder of those, a theme's index.theme or its icon cache.
    [[nodiscard]] bool isLauncherIcon(const FileURL& url, const QString& launcherIcon) const;
    // The icon name of an Icon= value: the value itself, or without the image ending some
    // launchers add ("web-app.png"); none for an absolute path, an empty or hidden name and one
    // with "/".
    [[nodiscard]] static std::optional<QString> launcherIconName(const QString& launcherIcon);
    // png, svg, xpm: the icon files a theme lookup finds.
    [[nodiscard]] static const QStringList& iconFileExtensions();
    [[nodiscard]] SafetyVerdict cliToolLeftoverViolation(const FileURL& url, const QString& relative,
                                                         const QString& toolName) const;
    // The key of the tool's own dot-folder in the home folder; none for names shorter than three
    // characters, containing "/" or beginning with ".".
    [[nodiscard]] std::optional<QString> cliToolDotDirKey(const QString& toolName) const;

    // General cleaners.
    [[nodiscard]] SafetyVerdict aiModelViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] SafetyVerdict appLogViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] SafetyVerdict oldInstallerViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] SafetyVerdict personalFileViolation(const FileURL& url, const QString& relative) const;

    // Temporary items, agent data, Xcode caches, simulator pruning.
    [[nodiscard]] SafetyVerdict temporaryItemViolation(const FileURL& url, const QString& key, const FileURL& root) const;
    [[nodiscard]] SafetyVerdict aiAgentDataViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] SafetyVerdict xcodeCacheViolation(const FileURL& url, const QString& relative) const;
    [[nodiscard]] SafetyVerdict cliPruneViolation(const FileURL& url, const QString& relative) const;

    // --- Dispatch ----------------------------------------------------------------------------
    // Whether any rule forbids removing the path in this context.
    [[nodiscard]] SafetyVerdict violation(const FileURL& url, const DeletionOperationContext& context) const;
    // The folders under which paths of the context may be removed (never the folders themselves).
    // Every context has a list; the optional is kept for callers that treat "no list" as "no location".
    // No folder at or below a base folder the places table refuses (see BasePlaceRule) is among
    // them, except for the contexts whose folders are the user's own choice or personal folders.
    [[nodiscard]] std::optional<std::vector<FileURL>> allowedRoots(const DeletionOperationContext& context) const;

private:
    // allowedRoots before the refused base folders are taken out.
    [[nodiscard]] std::optional<std::vector<FileURL>> placeRoots(const DeletionOperationContext& context) const;
    // The key is a base folder the places table refuses, or lies in one.
    [[nodiscard]] bool liesInRefusedBase(const QString& key) const;
    // Records where applications keep their things and which folders the desktop shares.
    void placeApplications(const PlatformLocations& places);
    // Absent when the shape holds for the folded relative key and for the exact spelling on disk;
    // otherwise the refusal with the rule code.
    [[nodiscard]] SafetyVerdict exactShapeVerdict(const FileURL& url, const QString& relative,
                                                  bool (*isShape)(const QStringList&), const char* rule) const;
    [[nodiscard]] SafetyVerdict homeRuleViolation(const FileURL& url, const QString& relative,
                                                  const DeletionOperationContext& context) const;
    [[nodiscard]] SafetyVerdict contextRuleViolation(const FileURL& url, const QString& relative,
                                                     const DeletionOperationContext& context) const;
    // The verdict on a key outside the home folder: the context's rule when the key lies in one
    // of its places there (a base folder moved elsewhere), otherwise none.
    [[nodiscard]] SafetyVerdict outsideHomeViolation(const FileURL& url, const QString& key,
                                                     const DeletionOperationContext& context) const;

    // One folder of the places table, as a key and as exact components.
    struct Place {
        FileURL url;
        QString key;
        std::vector<std::string> native;
    };
    [[nodiscard]] static Place placeOf(const FileURL& url);
    [[nodiscard]] static std::vector<Place> placesOf(const std::vector<FileURL>& urls);
    // The folded segments of the key below the place, when it lies strictly below it.
    [[nodiscard]] static std::optional<QStringList> segmentsBelow(const QString& key, const Place& place);
    // Whether the key lies strictly below one of the home's folders of applications installed by hand.
    [[nodiscard]] bool liesInInstallFolder(const QString& key) const;
    // The exact components of the path below the place, when its exact path lies strictly below.
    [[nodiscard]] static std::optional<QStringList> exactBelow(const FileURL& url, const Place& place);
    [[nodiscard]] bool isBelowAnyBase(const QString& key) const;
    // The verdicts of the mapped places of one context; none when the key lies in none of them.
    [[nodiscard]] std::optional<SafetyVerdict> mappedUninstallVerdict(const FileURL& url, const QString& key) const;
    [[nodiscard]] std::optional<SafetyVerdict> mappedToolLeftoverVerdict(const FileURL& url, const QString& key,
                                                                         const QString& toolName) const;
    [[nodiscard]] std::optional<SafetyVerdict> mappedModelStoreVerdict(const FileURL& url, const QString& key) const;

    PlatformLocations places_;
    std::vector<QString> refusedBaseKeys_; // the keys of the base folders the table refuses
    Place cacheHome_;
    Place configHome_;
    Place dataHome_;
    Place stateHome_;
    std::vector<Place> logBases_;
    std::vector<Place> personalFolders_;
    std::optional<Place> downloads_;
    std::vector<Place> supportFolders_;     // dataHome, configHome, and ~/.config when it differs
    std::vector<Place> launchAgentFolders_; // the user's autostart and service folders
    std::vector<Place> containerFolders_;
    // The folders of the home where applications are installed by hand (PlatformLocations::
    // applicationInstallFolders): an uninstall takes parts below them, never one of them.
    std::vector<Place> installFolders_;
    std::vector<Place> iconFolders_;        // the user's icon folders
    QSet<QString> sharedFolderKeys_;
    std::vector<std::string> homeNative_;
    std::vector<std::string> systemRootNative_;
    QStringList home_;
    QStringList systemRoot_;
    QString homeKey_;
    QString systemRootKey_;
    FileURL trashFolder_;
    std::optional<QString> trashRelative_; // when the Trash lies in the home folder
    // The folders where applications keep their things, as home-relative keys (those outside the
    // home folder are left out), most specific first; whether one holds vendor folders.
    struct AppPlace {
        QString relative;
        FileURL folder; // spelled as on disk
        bool holdsVendorFolders = false;
        // The user's launchers: a launcher in its subfolders is one too (the menu reads them).
        bool holdsLauncherFolders = false;
    };
    std::vector<AppPlace> appPlaces_;
    QStringList sharedRelatives_; // the desktop's shared folders below the home folder
};
