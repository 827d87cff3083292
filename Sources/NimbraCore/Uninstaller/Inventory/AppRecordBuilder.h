#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Desktop/Launchers/DocumentOpeners.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Platform/Desktop/Launchers/NamedPrograms.h"
#include "NimbraCore/Platform/Desktop/Launchers/WineInstallRecords.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Uninstaller/Inventory/AppFolderClimb.h"
#include "NimbraCore/Uninstaller/Inventory/AppOriginInspector.h"
#include "NimbraCore/Uninstaller/Inventory/HandInstalledProgram.h"
#include "NimbraCore/Uninstaller/Inventory/SystemFolderCheck.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// A desktop entry that the walk of the application folders found (DesktopLaunchers).
using FoundDesktopEntry = LauncherLocation;

// Turns found desktop entries into installed-application records in three steps: describe() reads
// the entry and tells its owner (cheap, one entry after another), complete() reads what the row
// shows of the owner (version, date, programs; run for several records at once), and measure()
// measures the owner's files and asks for the origin (the costly part, after the rows are out).
// One builder serves one listing, rows and measuring; complete() and measure() may be called from
// several threads at once. A package's list is read once for both, and a launcher's command line is
// resolved once for every question describe() asks of it.
class AppRecordBuilder {
public:
    struct Context {
        PlatformLocations locations;
        FileURL systemRoot;
        QString locale;
        AppOriginInspector::Inspect inspect;
        // The installed packages, which package lists each desktop entry, and who answers to a name.
        std::shared_ptr<const InstalledOwnerTable> owners = std::make_shared<const InstalledOwnerTable>();
        // The file lists the owner table's pass kept; a package's list that is not among them is
        // read when its files are measured.
        std::shared_ptr<const InstalledOwnerTable::FileLists> fileLists;
        // What the programs a launcher hands a file to do with it, as the desktop's launchers
        // declare (HandInstalledProgram); the default knows no launcher.
        std::shared_ptr<const DocumentOpeners> documentOpeners = std::make_shared<const DocumentOpeners>();
        // The launchers the listing read (DesktopLaunchers::read): what they run is told from them
        // when a folder is first climbed (NamedPrograms); none reads the launchers again for it.
        std::shared_ptr<const std::vector<DesktopLaunchers::Launcher>> launchers;
    };

    // What describe() learnt; complete() turns it into the record.
    struct Draft {
        FoundDesktopEntry entry;
        QString displayName;
        QString entryName; // the entry's own Name in the user's language (see InstalledAppRecord)
        QString bundleName;
        QString version;
        AppInstallOwner owner;
        QString executableName;
        std::optional<QString> windowClass;
        bool isProtected = false;
        QString unsettledPackageState; // see InstalledAppRecord
        QString shortcutOf; // see InstalledAppRecord::shortcutOf
        QString launcherIcon; // see InstalledAppRecord::launcherIcon
        std::optional<FileURL> winePrefix; // see InstalledAppRecord::winePrefix
        // Of a launcher installed by hand: the file it starts or hands on that stays (see
        // InstalledAppRecord::keptProgram), whether or not it is a shortcut of another owner's.
        std::optional<InstalledAppRecord::KeptProgram> keptProgram;
        std::optional<InstalledAppRecord::PackagedFolder> packagedFolder; // see InstalledAppRecord
        std::optional<InstalledAppRecord::SharedFolder> sharedFolder;     // see InstalledAppRecord
        // Of a launcher installed by hand: the program it starts, by which launchers are grouped
        // (a Windows installation's own uninstaller by the program its installer recorded).
        std::optional<FileURL> program;
        std::vector<InstalledAppRecord::OtherProgram> othersTaken; // filled by groupedByOwner()
        std::vector<AppLauncher> otherLaunchers; // filled by groupedByOwner()
        // Of a Debian package's entries: the programs they start, where a shell finds them
        // (launchedProgram), its own first; groupedByOwner() adds those of the other launchers.
        QStringList programFiles;
        // Of a Debian package's entries: what their processes run (RunningPlaces); groupedByOwner()
        // adds those of the other launchers.
        std::vector<FileURL> runningPlaces;
        // Of a Debian package's entries: the programs they name that no shell finds, as written.
        QStringList missingPrograms;
        // Of a Debian package's entry: the package that lists it, as apt names it.
        QString listedBy;
    };

    explicit AppRecordBuilder(Context context);
    ~AppRecordBuilder();

    // None for an entry that names no application shown in menus (silently), and for one that could
    // not be read or parsed (with a warning).
    [[nodiscard]] std::optional<Draft> describe(const DesktopLaunchers::Launcher& launcher, QStringList& warnings) const;
    // The record without its figures (allocatedBytes 0, no origin). A metadata file that cannot be
    // read or parsed adds its warning.
    [[nodiscard]] InstalledAppRecord complete(const Draft& draft, QStringList& warnings) const;
    // Sets the record's allocatedBytes and, unless it is protected, its origin.
    void measure(InstalledAppRecord& record) const;

    // One draft per owner: the entries of one Debian package, one Flatpak (per installation), one
    // snap, or one program installed by hand (by its device and inode) become the draft of
    // their main entry (the first whose id names the owner, else the first whose program does,
    // else the first), the others its otherLaunchers. A Debian package's suite, whose entries none
    // stands for alone, is named after it (SuiteName) rather than its main entry. A protected entry protects the whole owner,
    // and the files of an application installed by hand are those of all its entries. Entries
    // installed by hand that run no file of their own stay one draft each. A draft installed by
    // hand whose files hold another draft's program names it (othersTaken). Keeps the order of
    // the main entries.
    [[nodiscard]] static std::vector<Draft> groupedByOwner(std::vector<Draft> drafts);

    // The program an Exec line runs, as written (LauncherProgramResolver::writtenProgram): past
    // "env" settings, interpreters, a shell's "-c" command line and Flatpak's launcher
    // ("--command="); empty when there is none.
    [[nodiscard]] static QString programOf(const QStringList& arguments);

private:
    struct PackageFiles;
    struct LauncherReading;
    // The program the launcher's line runs, with what it is handed, as a shell in its working
    // folder (Path=, else the home folder) finds it (LauncherProgramResolver), resolved on first ask.
    [[nodiscard]] const std::optional<LauncherProgramResolver::Program>& mainProgramOf(LauncherReading& reading) const;
    // What the launcher's program hands on that decides its application (HandInstalledProgram::handed),
    // told on first ask.
    [[nodiscard]] const HandInstalledProgram::Handed& handedOf(LauncherReading& reading) const;
    // What installed the entry; `shared` receives what stays of the folder an application installed
    // by hand was installed in (installedFilesOf).
    [[nodiscard]] AppInstallOwner ownerOf(const FoundDesktopEntry& found, LauncherReading& reading,
                                          std::optional<InstalledAppRecord::SharedFolder>& shared) const;
    [[nodiscard]] std::vector<FileURL> installedFilesOf(const QString& program, LauncherReading& reading,
                                                        std::optional<InstalledAppRecord::SharedFolder>& shared) const;
    // What the launcher names besides its program, which speaks for the application's installation
    // (AppFolderClimb::Evidence): what its program is handed, its TryExec, an icon it names by path.
    [[nodiscard]] AppFolderClimb::Evidence launcherEvidence(LauncherReading& reading) const;
    // What of the application's installation goes (AppFolderClimb), climbed from its program toward
    // `top`, the folder directly in the place it was installed in; the other launchers' programs
    // and the command links' targets keep what they name. Where its folder does not go whole,
    // `shared` says what stays and why; outside the home (`inHome` false) its folder then stays
    // too, as the administrator removes only a folder directly in /opt. Empty when the program does
    // not lie in `top` once links are followed.
    [[nodiscard]] std::vector<FileURL> climbedFolder(const FileURL& program, const FileURL& top, bool inHome,
                                                     std::optional<InstalledAppRecord::SharedFolder>& shared,
                                                     AppFolderClimb::Evidence evidence) const;
    // The launcher a launcher only starts: the one "gtk-launch ID" names among the launchers the
    // listing read, or the file "gio launch FILE" or "dex FILE" names; none for any other.
    [[nodiscard]] std::optional<DesktopEntry> startedLauncher(const DesktopEntry& entry) const;
    // The administrator helper's rule for a folder in /opt, its launchers read once a listing.
    [[nodiscard]] const SystemFolderCheck& systemFolderCheck() const;
    // What Windows installers recorded in a Wine prefix (WineInstallRecords), read once a prefix.
    [[nodiscard]] const std::vector<WineInstallRecords::Record>& wineRecords(const FileURL& prefix) const;
    // The launchers' programs and the command links' targets, read once, on first use.
    [[nodiscard]] const NamedPrograms& namedPrograms() const;
    // Where the program the entry runs lies, found as a shell finds it (LauncherProgramResolver):
    // the path written, or the first program folder holding a bare name; where that is no program
    // installed by hand, the first such program it is handed (HandInstalledProgram). A link in the
    // home folder found so, however the line names it (~/.local/bin/prattle as a bare name,
    // ~/bin/prattle in a shell's command line or as an absolute path), stands for the file of the
    // home folder it leads to, the application the user put on the search path; empty when it is
    // found nowhere.
    [[nodiscard]] QString launchedProgram(LauncherReading& reading) const;
    // Whether the entry's program is handed a file that one of `ownListNames` lists: it then only
    // runs the application (ProgramPackages::runsFileOf).
    [[nodiscard]] bool runsOwnFile(LauncherReading& reading, const QStringList& ownListNames) const;
    // What the launcher's processes run (RunningPlaces); with `ownListNames`, the launcher's
    // program runs a file those packages list (runsOwnFile), which is then what runs.
    [[nodiscard]] std::vector<FileURL> runningPlacesOf(LauncherReading& reading, const QStringList& ownListNames) const;
    // Whether the program a launcher names as written is nowhere to be found, given what
    // launchedProgram found for it (Draft::missingPrograms).
    [[nodiscard]] static bool isMissing(const QString& written, const QStringList& programFiles);
    // The file a linked launcher leads to, when it is the application's own and not inside `files`
    // already; none otherwise.
    [[nodiscard]] std::optional<FileURL> ownLinkTarget(const FileURL& target, const std::vector<FileURL>& files) const;
    // The user's links in the home's program folders (~/.local/bin, ~/bin, each a folder of its own,
    // not reached through a link) that lead to one of `files` or into it: once those went they
    // would lead nowhere, so they are the application's too; for an application outside the home,
    // the administrator's such links in /usr/local/bin and /usr/local/sbin that no package lists.
    // In the folders' order, by name.
    [[nodiscard]] std::vector<FileURL> programLinksTo(const std::vector<FileURL>& files) const;
    // The package a launcher of `listName` stands for (LauncherApplicationPackage): a package of the
    // same source named after the launcher's program or id (vim-common's vim.desktop is the package
    // vim's), else itself.
    [[nodiscard]] QString applicationPackage(const QString& listName, const DesktopEntry& entry, const QString& id) const;
    // What describe() learns of a launcher installed by hand past its owner: the Windows program
    // Wine starts (its folder in the prefix is the application's), the program installed by hand
    // it starts through a tool (HandInstalledProgram: the tool names no shortcut), else the
    // installed owner whose program it only starts (shortcutOf) and the file it starts or hands on
    // that stays (keptProgram).
    void describeHandInstalled(Draft& draft, LauncherReading& reading, const QString& program) const;
    // The installed owner whose program a launcher installed by hand only starts; empty when the
    // program is the launcher's own (an AppImage, a program in the home folder, one nothing owns).
    [[nodiscard]] QString shortcutOwner(const QString& program) const;
    // Takes out of the owner's files a folder that also holds a package's files; that folder and
    // the package, or none.
    [[nodiscard]] std::optional<InstalledAppRecord::PackagedFolder> takePackagedFolder(AppInstallOwner& owner) const;
    [[nodiscard]] bool isProtected(const Draft& draft) const;
    // The user's own program among an application's files (InstalledAppRecord::usersOwnProgram).
    [[nodiscard]] std::optional<InstalledAppRecord::UsersOwnProgram> usersOwnProgramOf(const std::vector<FileURL>& files) const;
    struct PackageSlot;
    struct Measurements;
    [[nodiscard]] std::shared_ptr<PackageSlot> packageSlot(const QString& listName) const;
    [[nodiscard]] const PackageFiles& packageFiles(const QString& listName) const;
    [[nodiscard]] std::int64_t packageBytes(const QString& listName) const;

    Context context_;
    QString nativeArchitecture_; // of dpkg's status: apt names this architecture's packages without it
    std::unique_ptr<Measurements> measurements_;
    // Made once for the listing: each finds the home's program folders and the search path anew.
    LauncherProgramResolver resolver_;
    HandInstalledProgram handInstalled_;
};
