#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Models/Applications/AppInstallOwner.h"
#include "NimbraCore/Models/Applications/AppLauncher.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One installed application: what one owner (a package, a Flatpak, a snap) installed, named after
// its main desktop entry, or one desktop entry installed by hand. Equal when every field is. pathKey, the canonical key of bundleURL, identifies the application
// everywhere (selections, batch keys, leftover ownership); id does not: two copies of one
// application (say a Flatpak in both installations) give two records with one id.
struct InstalledAppRecord {
    QString id;          // the desktop-file id ("org.gnome.Calculator", "firefox-esr"); never empty
    QString pathKey;     // derived from bundleURL by the constructor
    // The Name in the user's language, cleaned by sanitizeDisplayName; never empty. For a suite
    // (AppRecordBuilder::groupedByOwner), the suite's name rather than its main entry's.
    QString displayName;
    // The main entry's own Name in the user's language: displayName but for a suite.
    QString entryName;
    QString bundleName;  // the untranslated Name, cleaned likewise; never empty
    FileURL bundleURL;   // the desktop entry file
    QString version;     // the owner's version; empty when unknown
    // The owner's installed files on disk; for a Debian package with the packages that install its
    // launchers (AppRecordBuilder::measure)
    std::int64_t allocatedBytes = 0;
    std::optional<QDateTime> installedAt; // when the owner installed or last updated it
    std::optional<QString> teamID;        // no signing teams here: always none
    QStringList applicationGroups;        // no application groups here: always empty
    bool isProtected = false; // part of the system, the desktop or Korvane: never uninstalled
    // Of a Debian package dpkg does not hold installed yet, or no longer (apt has not finished
    // installing, updating or removing it): its state as dpkg's status gives it ("unpacked",
    // "half-installed", "half-configured", "triggers-pending"...). Such an application is
    // protected until apt is done; empty for every other.
    QString unsettledPackageState;
    AppInstallOwner owner;
    QString executableName; // the program the entry runs (last path component), empty when none
    std::optional<QString> windowClass; // StartupWMClass
    // The owner's other desktop entries shown in menus, in the order the folders list them; empty
    // for an application installed by hand. bundleURL, id and executableName are the main entry's.
    std::vector<AppLauncher> otherLaunchers;
    // The commands the owner puts on the search path (a Debian package's files directly in
    // /usr/bin, /bin, /usr/sbin, /sbin, /usr/games, /usr/local/bin), sorted; empty when unknown.
    QStringList programs;
    // For an application of a Debian package: the other installed packages that hold the programs
    // its launchers start, found as a shell finds them past wrappers and interpreters (vlc-bin
    // holds /usr/bin/vlc, which the launcher of the metapackage vlc runs). Its removal takes them
    // by default, so that no program of it stays installed. Never its own package or a package of
    // its launchers, a package with launchers of its own (another application's), nor one of the
    // base system (essential, required, important or the desktop's core). In its launchers' order.
    struct ProgramPackage {
        QString listName; // as dpkg's info folder names it ("vlc-bin", "foo:i386")
        FileURL program;  // the program it holds, below the system root ("/usr/bin/vlc" on this machine)
        friend bool operator==(const ProgramPackage&, const ProgramPackage&) = default;
    };
    std::vector<ProgramPackage> programPackages;
    // For an application of a Debian package: each program its launchers start, and what keeps it
    // installed. Another application's removal that takes every provider of one of them takes that
    // program: it names this application before the run (AppRemovalPlan, ExclusivePackageFinder).
    struct StartedProgram {
        QString path; // as the installed system names it, where a shell finds it ("/usr/bin/gvim")
        // The files it leads to through the system's own links, as the system names them: itself
        // when it is no link, each choice of a Debian alternative ("/usr/bin/vim.gtk3"); each with
        // the package (listName) that lists it where one is known, else an empty name.
        struct Provider {
            QString path;
            QString listName;
            friend bool operator==(const Provider&, const Provider&) = default;
        };
        std::vector<Provider> providers;
        friend bool operator==(const StartedProgram&, const StartedProgram&) = default;
    };
    std::vector<StartedProgram> startedPrograms;
    // For an application of a Debian package: what its running processes run, as its launchers
    // start it (RunningPlaces: the file past terminals, links and alternatives, the programs a
    // wrapper script hands its arguments to, the folder of its own such a script lies in). A
    // process whose executable, or whose script an interpreter runs, is one of these files or lies
    // in one of these folders is the application running (AppUninstallExecutor::isRunning).
    std::vector<FileURL> runningPlaces;
    // For an application of a Debian package: the programs its launchers name that are nowhere to
    // be found, as written ("gvim"): a package that held one went without the launcher's.
    QStringList missingPrograms;
    // For an application of a Debian package: its launchers that a package of the base system
    // installs (vim-common's vim.desktop of Vim), each with that package as dpkg names its list.
    // Such a package never goes (InstalledOwnerTable::removableLauncherListings): the uninstall
    // removes the application's own package, and these launchers stay.
    struct StayingLauncher {
        FileURL launcher;
        QString listName;
        friend bool operator==(const StayingLauncher&, const StayingLauncher&) = default;
    };
    std::vector<StayingLauncher> stayingLaunchers;
    // For an application installed by hand whose folder in /opt also holds a package's files (a
    // package lists /opt/Mixed/lib/core.bin): that folder, which is then not among its files, and
    // the package. Its uninstall leaves the folder to the package's manager, and says so.
    struct PackagedFolder {
        FileURL folder;
        QString package; // as dpkg names it
        friend bool operator==(const PackagedFolder&, const PackagedFolder&) = default;
    };
    std::optional<PackagedFolder> packagedFolder;
    // For an application installed by hand whose folder does not go whole (AppFolderClimb): the
    // folder that stays, below the folder directly in the place it was installed in or that folder
    // itself (in a Wine prefix, below the folder directly in "Program Files"), with everything it
    // holds that is not the application's, each with why (in name order; the folder alone, untold,
    // when what it holds could not be told). `own` is what goes of the application there: its
    // folder, or where its program's own folder stays (programAlone), its program, which goes with
    // the entries of that folder its installation's evidence names (among owner.files). Where
    // ownStays, nothing of it goes but the launcher: the administrator removes nothing in /opt but a
    // folder directly in it (`refusal`, where the administrator helper would refuse that folder, says
    // why in the helper's words).
    struct StayingEntry {
        enum class Reason {
            program,  // another program, by its bytes or its name
            launched, // a file another application's launcher runs
            command,  // where a link of a folder of the search path leads
            unnamed,  // a file nothing of the application names: a document, a note, data
            folder,   // a folder holding something that is not the application's
            link,     // a link leading to what is not the application's
            untold,   // what it is or holds could not be told
        };
        FileURL entry;
        Reason reason = Reason::unnamed;
        friend bool operator==(const StayingEntry&, const StayingEntry&) = default;
    };
    struct SharedFolder {
        FileURL folder;
        std::vector<StayingEntry> others;
        FileURL own;
        bool ownStays = false;
        bool programAlone = false;
        QString refusal = {};
        friend bool operator==(const SharedFolder&, const SharedFolder&) = default;
    };
    std::optional<SharedFolder> sharedFolder;
    // For an application installed by hand: the other applications of the list whose programs lie
    // among its files, its installation's own evidence naming them (a suite's two programs in one
    // installation), each by its name and program. They go with it, their launchers stay; the
    // detail and the confirmation name them before anything goes.
    struct OtherProgram {
        QString displayName;
        FileURL program;
        std::vector<FileURL> launchers = {}; // the other application's launchers, which stay
        friend bool operator==(const OtherProgram&, const OtherProgram&) = default;
    };
    std::vector<OtherProgram> othersTaken;
    // For a launcher installed by hand that only starts another installed owner's program (a
    // browser's web-app or private-window launcher): that owner's name ("firefox-esr"). Its program
    // then names nothing of its own.
    QString shortcutOf;
    // For a launcher installed by hand in the user's own applications folder: the icon its entry
    // names (Icon=, a name or an absolute path); empty otherwise. Its own files in the user's icon
    // folders go with it (LauncherIconFinder).
    QString launcherIcon;
    // What only it needs besides its own package, by name: the Debian packages apt installed for it
    // alone, the Flatpak runtime no other Flatpak uses, the snaps (base, content) no other snap
    // uses. Empty when there are none or it cannot be told, and for a protected application. A
    // Debian package among them may be another application of the list, or only such an
    // application needs it (ExclusivePackage::applications): apt takes that application too.
    std::vector<ExclusivePackage> exclusivePackages;
    // For an application installed by hand: the entries the inventory found at its own files and at
    // its desktop entry (a link as the link itself). Its removal takes a part only while the path
    // still names that entry, and an image file outside the usual folders only with one.
    struct FoundPart {
        FileURL url;
        ItemIdentity identity;
        friend bool operator==(const FoundPart&, const FoundPart&) = default;
    };
    std::vector<FoundPart> foundParts;
    // Who put an application installed by hand on this computer, as the owner of its files tells
    // (its folder or image, else its desktop entry): the user running Korvane, the administrator
    // (root) or another account. None for the others, and when the files cannot be examined.
    struct Installer {
        enum class Kind { you, administrator, otherAccount };
        Kind kind = Kind::you;
        QString account; // otherAccount: its login name, else its number
        friend bool operator==(const Installer&, const Installer&) = default;
    };
    std::optional<Installer> installedBy;
    // For a launcher of a Windows program that Wine runs (WineLauncher): the Wine prefix it runs
    // in. The program's own folder there is among owner.files when it could be told; when not, the
    // Windows program stays. None for any other application.
    std::optional<FileURL> winePrefix;
    // For a launcher installed by hand whose uninstall takes nothing but itself, and that is no
    // plain shortcut of another owner's program: Korvane could not tell which program it starts,
    // or where in its Wine prefix the Windows program lies (winePrefix), or the file it starts or
    // hands on may not be taken for the application's (keptProgram), so that stays. The detail and
    // the confirmation say so rather than give the launcher's size as the application's.
    bool programUntold = false;
    // For programUntold: the file its launcher starts or hands on that looks like a program yet is
    // not taken for the application's, and why. None when it names no such file (Korvane could not
    // tell its program at all).
    struct KeptProgram {
        enum class Reason {
            document,   // the program it is handed to opens it as a document (DocumentOpeners)
            untold,     // the program it is handed to opens documents: whether it runs this one, untold
            outOfPlace, // it lies where an uninstall takes no program from (~/Documents, below ~/bin)
        };
        FileURL file;
        Reason reason = Reason::document;
        friend bool operator==(const KeptProgram&, const KeptProgram&) = default;
    };
    std::optional<KeptProgram> keptProgram;
    // For an application installed by hand whose program is a file of the user's own directly in
    // ~/bin or ~/.local/bin (no AppImage): that file, among owner.files, and whether it is a script.
    // It goes with the launcher, and the detail and the confirmation say it is the user's own.
    struct UsersOwnProgram {
        FileURL file;
        bool script = false;
        friend bool operator==(const UsersOwnProgram&, const UsersOwnProgram&) = default;
    };
    std::optional<UsersOwnProgram> usersOwnProgram;

    InstalledAppRecord() = default;
    InstalledAppRecord(QString id, QString displayName, QString bundleName, FileURL bundleURL, QString version,
                       std::int64_t allocatedBytes, std::optional<QDateTime> installedAt,
                       std::optional<QString> teamID, QStringList applicationGroups, bool isProtected,
                       AppInstallOwner owner = {}, QString executableName = {},
                       std::optional<QString> windowClass = std::nullopt);

    // The sum of the sizes of exclusivePackages that no other application of the list goes with.
    [[nodiscard]] std::int64_t exclusivePackageBytes() const;
    // The sum of the sizes of the others: they count in the figures of the applications they are.
    [[nodiscard]] std::int64_t otherApplicationsPackageBytes() const;
    // Whether a package of exclusivePackages is one of programPackages (by its list in dpkg's
    // database): its removal goes by default, as the application's own.
    [[nodiscard]] bool holdsProgram(const ExclusivePackage& package) const;
    // Every application exclusivePackages name, once, in the order named.
    [[nodiscard]] std::vector<ExclusivePackage::Application> otherApplications() const;
    // What removing it with the packages only it needs frees: its own size and theirs. It leaves
    // out packages that are other applications, so that no package counts in two applications'
    // figures.
    [[nodiscard]] std::int64_t bytesWithExclusivePackages() const { return allocatedBytes + exclusivePackageBytes(); }
    // Who installed files owned by `owner`, as seen by the account `current`; `account` is the
    // owner's login name (empty when it has none).
    [[nodiscard]] static Installer installerOf(unsigned owner, unsigned current, const QString& account);
    // The entry found at one of its parts (foundParts); none when it has none.
    [[nodiscard]] std::optional<ItemIdentity> foundIdentity(const FileURL& part) const;

    friend bool operator==(const InstalledAppRecord&, const InstalledAppRecord&) = default;
};
