#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Who on this system answers to a name: every installed owner (a Debian package, a Flatpak, a
// snap) with the names it goes by. A package answers to its own name, the desktop-file ids of the
// launchers it installs (shown in menus or not), the programs and window classes of those
// launchers, the commands it puts directly in the folders of the search path and the ids of its
// metainfo files; a Flatpak to its id; a snap to its name and its launchers' ids. Names are lower
// case. The one place that tells whether a folder name belongs to one application or is also
// another's; the inventory, the leftover search and the orphan search all ask it.
//
// Built once per inventory (read()); immutable afterwards, so any thread may ask at once.
class InstalledOwnerTable {
public:
    enum class Kind { debianPackage, flatpak, snap };
    struct Owner {
        Kind kind = Kind::debianPackage;
        QString name;   // the package (without architecture), Flatpak id or snap name, as recorded
        QString source; // a package's source package; empty for the others
        QSet<QString> names;
        bool hasLaunchers = false; // installs a desktop entry
        QStringList declaredIDs;   // the ids its metainfo files give
        // A launcher of its lists a category of programs whose logs are the user's conversations or
        // mail (ConversationPrograms); read for packages only, as sandboxes keep their logs inside.
        bool keepsConversations = false;

        [[nodiscard]] QString key() const;
        // The key of the owner of that kind and name, as key() gives it.
        [[nodiscard]] static QString keyOf(Kind kind, const QString& name);
    };

    // The text of file lists the one pass over them kept, by listName.
    using FileLists = QHash<QString, QByteArray>;

    InstalledOwnerTable() = default;

    // dpkg's status and the file lists of its installed packages (each read once, in one pass),
    // the desktop entries and metainfo files those lists name, the Flatpak installations and the
    // snaps below the system root. Unreadable records add "Cannot read <path>: <reason>"; a
    // missing dpkg database is no warning (a system without dpkg has no packages). With the
    // launchers the caller reads (DesktopLaunchers::read), asked for once dpkg's status is read so
    // that they may be read meanwhile, a packaged launcher among them is not read again. With
    // keptLists, the pass keeps there the lists an inventory of those launchers measures: those of
    // the packages named like a launcher's id or program (AppRecordBuilder takes vim's package for
    // vim-common's vim.desktop), and the others naming a desktop entry that the reader gives whole
    // in one run (PackageListReader: a quarter of a megabyte); the inventory reads itself a list it
    // is not given.
    using Launchers = std::function<const std::vector<DesktopLaunchers::Launcher>&()>;
    [[nodiscard]] static InstalledOwnerTable read(const PlatformLocations& locations, const FileURL& systemRoot,
                                                  QStringList& warnings, const Launchers& launchers = {},
                                                  FileLists* keptLists = nullptr);
    // No owner at all: only the records of the installed applications answer.
    [[nodiscard]] static const InstalledOwnerTable& none();

    void add(Owner owner);
    // Records which package lists an installed path (desktop entries, and files below /opt).
    void addListedPath(const std::string& path, const QString& listName);
    void addPackage(const DpkgPackage& package);

    [[nodiscard]] const std::vector<Owner>& owners() const { return owners_; }
    // The owners that answer to the name (lower case), in the order added: by read(), the Debian
    // packages by their lists' names, then the Flatpaks and snaps, the same in every process.
    [[nodiscard]] std::vector<const Owner*> answering(const QString& name) const;
    [[nodiscard]] bool isAnswered(const QString& name) const { return byName_.contains(name); }
    // The keys of the owners that use the folders of that name (lower case) without answering to
    // it: the programs of a source package (a package with launchers or commands), which share
    // the folders named after their source (qbittorrent-nox, of the source qbittorrent, keeps its
    // settings in ~/.config/qBittorrent), and the few owners known to read another program's
    // folders, which no record tells (neomutt reads ~/.mutt). In the order added, without repeats.
    [[nodiscard]] QStringList sharers(const QString& name) const;
    // Some owner answers to the name or uses folders of that name (sharers).
    [[nodiscard]] bool isUsed(const QString& name) const { return isAnswered(name) || !sharers(name).isEmpty(); }
    // The packages (listName) whose lists name a command of that name (lower case) directly in a
    // folder of the search path, sorted.
    [[nodiscard]] QStringList commandListers(const QString& command) const { return commandListers_.value(command); }
    // The owner of that key (Owner::key); none when no owner has it.
    [[nodiscard]] const Owner* ownerWithKey(const QString& key) const;
    // Some owner that answers to the name (lower case) keeps conversations or mail.
    [[nodiscard]] bool keepsConversations(const QString& name) const;
    // Every name some owner answers to.
    [[nodiscard]] QSet<QString> allNames() const;

    // The owner keys that are the application itself: launcherKeysOf(app), and those of the
    // packages of its package's source that install no launcher of their own (vlc-bin, vlc-data of
    // vlc), unless such a package puts commands on the search path and none of them is a program
    // the application's launchers run: that is a program of its own (finch beside pidgin).
    [[nodiscard]] QSet<QString> keysOf(const InstalledAppRecord& app) const;
    // The keys of the owners that bring the application with them: its own owner's and those of
    // the packages that install its launchers (vim-common's vim.desktop is Vim's).
    [[nodiscard]] QSet<QString> launcherKeysOf(const InstalledAppRecord& app) const;
    // Each of the application's launchers (its own first, then its other launchers) that a package
    // lists, with that package's listName.
    [[nodiscard]] std::vector<std::pair<FileURL, QString>> launcherListings(const InstalledAppRecord& app) const;
    // launcherListings less those of a package of the base system (DpkgPackage::isBaseSystem), which
    // never goes with an application: its launcher stays (vim-common's vim.desktop when Vim is
    // uninstalled). What an uninstall asks apt for, counts and offers.
    [[nodiscard]] std::vector<std::pair<FileURL, QString>> removableLauncherListings(const InstalledAppRecord& app) const;
    // The owner keys that go when the application is uninstalled: keysOf(app), and the Debian
    // packages only it needs that are no other application's (InstalledAppRecord::exclusivePackages):
    // apt's autoremove takes them once it is gone, and its uninstall offers them to go with it
    // (libpurple-bin, whose purple-remote only talks to a running Pidgin).
    [[nodiscard]] QSet<QString> departingKeysOf(const InstalledAppRecord& app) const;
    // Some owner that stays once the application is gone answers to the name or uses folders of
    // that name: an owner of this table apart from departingKeysOf(app) (a Flatpak counted only
    // when countsSandboxed: it keeps its data in its own sandbox), among them another program of
    // the application's source package when the name is the source's (sharers: finch beside pidgin,
    // but not libpurple-bin, which goes with it), or an installed record that is not the same
    // application (by the names it answers to itself). Generic words and the desktop's shared names
    // are everyone's.
    [[nodiscard]] bool isAnsweredByAnother(const QString& name, const InstalledAppRecord& app,
                                           const std::vector<InstalledAppRecord>& allApps,
                                           bool countsSandboxed = true) const;
    // What isAnsweredByAnother asks of the application and the other records, told by a caller
    // that asks it of many names (LeftoverSearchNames): departingKeysOf(app), the ownerKey of
    // allApps[index], and whether allApps[index] answers to the name (LeftoverMatchingRules::answersTo).
    struct Others {
        const QSet<QString>& departingKeys;
        std::function<const QString&(std::size_t index)> ownerKey;
        std::function<bool(std::size_t index)> answersTo;
    };
    [[nodiscard]] bool isAnsweredByAnother(const QString& name, const InstalledAppRecord& app,
                                           const std::vector<InstalledAppRecord>& allApps, const Others& others,
                                           bool countsSandboxed) const;
    // The identifiers the application's own files declare besides its launchers' ids: the ids of
    // the metainfo files of its packages (com.example.clipnote of a package "clipnote").
    [[nodiscard]] QStringList declaredIDs(const InstalledAppRecord& app) const;

    // Some package installs an icon of that name (case-sensitive): a file <name>.<png|svg|svgz|xpm>
    // in /usr/share/icons (at any depth) or /usr/share/pixmaps, in any list read.
    [[nodiscard]] bool isPackagedIcon(const QString& name) const;

    // The package (listName) that lists the installed path, among the paths recorded.
    [[nodiscard]] std::optional<QString> packageListing(const std::string& path) const;
    // The package (listName) that lists the folder below /opt, or anything in it; none for a
    // folder elsewhere and one no package lists a file of.
    [[nodiscard]] std::optional<QString> packageListingWithin(const FileURL& folder) const;
    // The installed package of that listName.
    [[nodiscard]] std::optional<DpkgPackage> package(const QString& listName) const;
    // dpkg's state of a package (listName) whose files are on the system but which is not
    // installed: apt has not finished with it ("unpacked", "half-configured"...); none otherwise.
    [[nodiscard]] std::optional<QString> unsettledState(const QString& listName) const;
    // Installed packages by listName.
    [[nodiscard]] const QHash<QString, DpkgPackage>& packages() const { return packages_; }
    // An installed package of that name (without architecture).
    [[nodiscard]] std::optional<DpkgPackage> packageNamed(const QString& name) const;
    // Whether dpkg's status could be read (or there is none): when false, every entry of a system
    // folder counts as a package's.
    [[nodiscard]] bool statusRead() const { return statusRead_; }
    // Every record of dpkg's status as read for this table, in any state, and the stamp the status
    // file had just before it was read: work derived from the records may be kept until it changes.
    [[nodiscard]] const std::vector<DpkgPackage>& dpkgStatus() const { return status_; }
    [[nodiscard]] const FileStamp& dpkgStatusStamp() const { return statusStamp_; }
    [[nodiscard]] const FileURL& systemRoot() const { return systemRoot_; }
    // What the one pass over dpkg's file lists (every list of info/, of any package) found besides
    // the owners; none of it when the pass did not run (no dpkg status). They hold while dpkg's
    // status keeps dpkgStatusStamp(): dpkg rewrites it whenever it changes a list.
    [[nodiscard]] bool listsRead() const { return listsRead_; }
    // dpkg's status file still has dpkgStatusStamp(): what the table read of dpkg holds now.
    [[nodiscard]] bool describesCurrentStatus() const;
    // The list of that listName was read to its end.
    [[nodiscard]] bool hasReadList(const QString& listName) const { return readLists_.contains(listName); }
    // The desktop entries the list of that listName names at any depth of a folder of launchers
    // (PackageApplicationCheck::isApplicationsEntry), as it names them; none where the list was not
    // read to its end.
    [[nodiscard]] const std::vector<std::string>* applicationsEntries(const QString& listName) const;
    // The maintainer scripts info/ held when the pass listed it (PackageApplicationCheck's file
    // names); none where it could not be listed.
    [[nodiscard]] const std::unordered_set<std::string>* maintainerScripts() const { return maintainerScripts_ ? &*maintainerScripts_ : nullptr; }
    // The list of that listName, an installed package's (any package's, the status being unreadable),
    // was read to its end and names no command directly in a folder of the search path (a
    // library's); false where the pass cannot tell.
    [[nodiscard]] bool namesNoCommand(const QString& listName) const;
    // Every package that lists each path below /etc (folders included), by path, the listNames in
    // the order of info/, as DpkgDatabase::listersBelow gives them.
    [[nodiscard]] const std::unordered_map<std::string, QStringList>& etcListers() const { return etcListers_; }
    // The entries a package's list names directly in the folders of autostart entries and services
    // (PlatformLocations::systemLaunchAgentFolders, systemUserServiceFolder, packagedServiceFolders),
    // without repeats, in the order listed.
    [[nodiscard]] QStringList packagedLoginItems(const QString& listName) const { return loginItems_.value(listName); }

    // The name of a command: a path directly inside a folder of the search path ("/usr/bin/git"
    // gives "git"); empty for any other path.
    [[nodiscard]] static std::string_view commandName(std::string_view path);
    // The key of an application's owner in this table; empty for an application installed by hand.
    [[nodiscard]] static QString ownerKey(const InstalledAppRecord& app);

private:
    void readPackages(const PlatformLocations& locations, const FileURL& systemRoot, QStringList& warnings,
                      const Launchers& launchers, FileLists* keptLists);
    void readSandboxes(const PlatformLocations& locations, const FileURL& systemRoot);
    // The path as the installed system (and dpkg) names it; empty outside the system root.
    [[nodiscard]] std::string systemPath(const FileURL& url) const;
    [[nodiscard]] FileURL installedPath(const std::string& path) const;

    FileURL systemRoot_ = FileURL::fromNative("/");
    std::vector<Owner> owners_;
    QHash<QString, QList<qsizetype>> byName_;
    QHash<QString, qsizetype> byKey_;
    QHash<QString, QStringList> partsBySource_; // keys of the packages without launchers, by source
    QHash<QString, QStringList> familyBySource_; // keys of every package, by source (lower case)
    QHash<QString, QSet<QString>> commandsByKey_; // the commands a package puts on the search path, by key
    QHash<QString, QStringList> commandListers_;  // the listNames putting each command on the search path
    QSet<QString> commandLists_;                  // the listNames putting a command on the search path
    std::unordered_map<std::string, QString> listedPaths_;
    std::unordered_set<std::string> packagedIcons_;
    QHash<QString, DpkgPackage> packages_;
    QHash<QString, QString> unsettledStates_; // of the packages unpacked but not installed, by listName
    QHash<QString, QString> listNamesByName_; // of installed packages, the first in the status's order
    std::vector<DpkgPackage> status_;
    FileStamp statusStamp_;
    bool statusRead_ = true;
    bool listsRead_ = false;
    QSet<QString> readLists_;
    QHash<QString, std::vector<std::string>> applicationsEntries_;
    std::optional<std::unordered_set<std::string>> maintainerScripts_;
    std::unordered_map<std::string, QStringList> etcListers_;
    QHash<QString, QStringList> loginItems_;
};
