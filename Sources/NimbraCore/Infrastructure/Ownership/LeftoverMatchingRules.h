#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverSearchNames.h"
#include "NimbraCore/Models/Applications/LeftoverMatchKind.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

// The verdict of the matching rules on one entry name: whose it is and how sure that is.
struct LeftoverClassification {
    LeftoverMatchKind kind = LeftoverMatchKind::bundleID;
    bool isSharedLocked = false;
    std::optional<QString> note;
    bool requiresReview = false;

    friend bool operator==(const LeftoverClassification&, const LeftoverClassification&) = default;
};

// Whether one entry of a folder the leftover search walks belongs to an installed application, and
// how sure that is. Names are compared after normalizedName (lower case); identifiers lower-cased.
// An application is every launcher its owner installed (the main desktop entry and its
// otherLaunchers: XTerm and UXTerm are one), and each launcher's identity counts alike. An
// application is claimed by a launcher's identifier (its desktop-file id, extended by a helper's
// part or, for review, by another part), by its sandbox folder (the Flatpak id in ~/.var/app, the
// snap name in ~/snap), by a launcher's desktop-file id in the autostart and launcher folders, by
// the names Linux programs give their folders in the data, settings, cache and state folders
// (exactly a launcher's desktop-file id, the program a launcher runs, or the package: ~/.config/mpv,
// ~/.config/uxterm), or, for review only, by its other names. The commands a package puts on the
// search path (programs) are no identity of their own: a package such as x11-utils installs a
// dozen, whose names other programs' folders may carry; only a command a launcher runs counts. A
// short or generic name (other than one of those exact identities), a name another installed
// application also answers to (by any launcher's names or any of its commands), and the desktop's
// shared entries never claim anything. The exact identities also name the files KDE programs keep
// their settings in (~/.config/konversationrc) and the program's own dot-folder in the home
// folder (~/.claws-mail). Pure functions; any thread.
namespace LeftoverMatchingRules {

// The name without the separators "-", "_" and blanks, which a program's name and the name it
// gives its folders do not always share ("WSJT-X" of the program wsjtx).
[[nodiscard]] QString withoutSeparators(const QString& name);

enum class SuffixKind { ownedByApp, needsReview, notOwned };

struct VendorRule {
    QString bundleID; // lower case
    QString vendorDir;
    QString namePrefix;
    bool isPrefixMatch = false; // also for identifiers beginning with bundleID; names matched by prefix

    friend bool operator==(const VendorRule&, const VendorRule&) = default;
};

// The notes, English texts that the translation tables use as keys.
inline constexpr const char* extendsIdentifierNote =
    "The name extends the app's desktop ID (its launcher's file name). It may belong to another app. Review before "
    "removing.";
inline constexpr const char* nameOnlyNote = "Matched by app name only. Review before removing.";
inline constexpr const char* programFolderNote =
    "Named after the app's program. It holds the app's settings or data. Review before removing.";
inline constexpr const char* settingsFolderNote = "The app's settings, sign-in and local data. Review before removing.";

// A folder or entry of the data, settings or state folders, or a sandbox folder, holds the
// application's settings or data: whatever claims it, it is for review and never preselected.
// Only what lies in the cache folder may be.
[[nodiscard]] std::optional<LeftoverClassification> classify(const QString& fileName, LeftoverFolder folder,
                                                             const InstalledAppRecord& app,
                                                             const std::vector<InstalledAppRecord>& allApps,
                                                             const InstalledOwnerTable& owners = InstalledOwnerTable::none());
// The same for one application's search over many names (a folder's every entry): what does not
// change from name to name is worked out once.
[[nodiscard]] std::optional<LeftoverClassification> classify(const QString& fileName, LeftoverFolder folder,
                                                             const LeftoverSearchNames& search);

// Lower-cased; the endings of desktop entries, units, configuration (".conf", ".ini") and log files
// removed, and a trailing ".<UUID>" part, repeatedly.
[[nodiscard]] QString normalizedName(const QString& name);
// The canonical 8-4-4-4-12 hexadecimal form, either letter case.
[[nodiscard]] bool isUUID(const QString& text);
// The name equals the lower-cased identifier or begins with it followed by ".".
[[nodiscard]] bool isDotBoundaryMatch(const QString& name, const QString& bundleID);
// For a name that dot-boundary-matches the identifier.
[[nodiscard]] SuffixKind suffixKind(const QString& name, const QString& bundleID);
// Another installed application (another owner) has a launcher whose identifier is strictly longer
// than `identifier` (lower case) and also matches the name.
[[nodiscard]] bool isClaimedMoreSpecifically(const QString& name, const QString& identifier, const InstalledAppRecord& app,
                                             const std::vector<InstalledAppRecord>& allApps);
// The name is one of the application's names (see nameTokens) longer than four characters, not a
// generic word, and no other installed owner answers to it (InstalledOwnerTable::isAnsweredByAnother).
[[nodiscard]] bool isExactNameMatch(const QString& name, const InstalledAppRecord& app,
                                    const std::vector<InstalledAppRecord>& allApps,
                                    const InstalledOwnerTable& owners = InstalledOwnerTable::none());
[[nodiscard]] bool isExactNameMatch(const QString& name, const LeftoverSearchNames& search);
// The names an application answers to, lower-cased, without repeats: its display name, its own
// name, the program it runs (without ".sh" or ".AppImage"; not a wrapper such as pkexec) and its
// window class, then the display name, program and window class of each of its other launchers.
[[nodiscard]] QStringList nameTokens(const InstalledAppRecord& app);
// The desktop-file ids of the application's launchers, lower-cased, without repeats: the main
// entry's first, then its otherLaunchers' in order.
[[nodiscard]] QStringList launcherIDs(const InstalledAppRecord& app);
// The programs the application's launchers run, as they name their folders (lower-cased, without
// ".sh" or ".AppImage"), without repeats; wrappers such as pkexec, and the program of a shortcut
// of another owner's (shortcutOf), left out.
[[nodiscard]] QStringList launcherPrograms(const InstalledAppRecord& app);
// The exact names a Linux program gives its own folders, lower-cased, without repeats: every
// launcher's desktop-file id, every launcher's program (not a wrapper such as pkexec) and the
// package that installed it (without architecture); generic names and the desktop's shared names
// left out. Empty for a Flatpak or a snap, whose program keeps its folders in its own sandbox.
[[nodiscard]] QStringList identityNames(const InstalledAppRecord& app);
// The names of the application's own folders directly in the home folder, without the dot
// (~/.claws-mail): its identityNames of three characters or more whose dot-folder is none the
// desktop shares (SafetyBlocklistRules::sharedHomeFolders).
[[nodiscard]] QStringList homeFolderNames(const InstalledAppRecord& app);
// The home folder's entries whose name starts with a dot, sorted; a home folder that cannot be
// listed (a link to another place) still has its own folders: then ".<name>" of each of names,
// sorted too, each once.
[[nodiscard]] std::vector<std::string> homeDotEntries(const FileURL& home, const QStringList& names);
// The program a KDE settings file of the folder is named after (lower case): "konversation" of
// "konversationrc" and "konversation.notifyrc" in the settings folder and of
// "konversationstaterc" in the state folder; none for any other name and folder. A list, as a
// name may fit two endings (".notifyrc" and "rc").
[[nodiscard]] QStringList kdeSettingsPrograms(const QString& lowerName, LeftoverFolder folder);
// The application answers to the name (lower case): one of its identityNames or nameTokens, or a
// command its owner puts on the search path.
[[nodiscard]] bool answersTo(const InstalledAppRecord& app, const QString& name);
// The name is one of the application's identityNames and no other installed owner answers to it
// (InstalledOwnerTable::isAnsweredByAnother: the entries of one package are one application).
[[nodiscard]] bool isIdentityMatch(const QString& name, const InstalledAppRecord& app,
                                   const std::vector<InstalledAppRecord>& allApps,
                                   const InstalledOwnerTable& owners = InstalledOwnerTable::none());
[[nodiscard]] bool isIdentityMatch(const QString& name, const LeftoverSearchNames& search);
// Two records are one application: the same entry, or one package, Flatpak or snap.
[[nodiscard]] bool isSameApplication(const InstalledAppRecord& a, const InstalledAppRecord& b);
// A program's name as it names its folders: lower case, without ".AppImage" or ".sh"; empty for a
// wrapper that starts another program (pkexec, env, xdg-open ...).
[[nodiscard]] QString programName(const QString& executableName);
// Names that describe what an application does rather than which one it is ("settings", "editor").
[[nodiscard]] bool isGenericName(const QString& lowerName);
// A name that may stand for one application on its own: longer than four characters and not generic.
[[nodiscard]] bool isDistinctiveName(const QString& lowerName);
// The vendor-folder rules of any of the application's launchers, in table order.
[[nodiscard]] std::vector<VendorRule> vendorRules(const InstalledAppRecord& app);
// A name in the desktop's own namespace ("org.freedesktop.*") and the application is not of it.
[[nodiscard]] bool isPlatformOwned(const QString& name, const InstalledAppRecord& app);

[[nodiscard]] const QSet<QString>& helperWords();
[[nodiscard]] const QSet<QString>& editionWords();
[[nodiscard]] const QSet<QString>& blockedVendorSubdirs();

} // namespace LeftoverMatchingRules
