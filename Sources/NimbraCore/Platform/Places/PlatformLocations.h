#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Where this system keeps the user's places that the cleaners, the safety rules, the uninstaller
// and the command-line tool manager look at: the one answer to "where does Korvane look on this
// machine?". Nothing else spells these folders.
//
//   place                              here
//   caches                             $XDG_CACHE_HOME (~/.cache); a tool's cache: cacheHome/<tool>
//   an application's support folder    $XDG_DATA_HOME/<x> and $XDG_CONFIG_HOME/<x>
//   preferences                        $XDG_CONFIG_HOME
//   logs                               log folders ("log", "logs") and log files (*.log, *.log.N,
//                                      *.log.gz, *.log.old) one level inside an application's
//                                      folder of $XDG_STATE_HOME, $XDG_CONFIG_HOME, $XDG_DATA_HOME;
//                                      ~/.xsession-errors.old; only diagnostic ones (AppLogCleaner:
//                                      never a conversation program's, see ConversationPrograms,
//                                      nor a shared store's, nor a file that is not text; safe
//                                      only where AppLogWriters knows the writer and no line
//                                      reads as a conversation, see ConversationLines)
//   sandboxed application containers   ~/.var/app/<flatpak id>, ~/snap/<name>
//   login items and user services       $XDG_CONFIG_HOME/autostart, $XDG_CONFIG_HOME/systemd/user;
//                                      system-wide /etc/xdg/autostart, /etc/systemd/system
//   pnpm's home and store              $XDG_DATA_HOME/pnpm, $XDG_DATA_HOME/pnpm/store
//   Homebrew's download cache          cacheHome/Homebrew
//   the container desktop application  ~/.docker/desktop (its settings and its virtual disk)
//   the Trash                          $XDG_DATA_HOME/Trash
//   personal folders                   the user folders of $XDG_CONFIG_HOME/user-dirs.dirs (localized
//                                      names), else ~/Desktop, ~/Documents, ~/Downloads, ~/Music,
//                                      ~/Pictures, ~/Videos
//   the user's icons                   dataHome/icons, ~/.icons
//   installers                         .dmg .pkg .mpkg .deb .rpm .snap .flatpak .flatpakref .AppImage
//   installed applications             desktop entries of dataHome/applications and of each
//                                      $XDG_DATA_DIRS/applications, and always the Flatpak exports
//                                      (dataHome/flatpak, /var/lib/flatpak), /usr/local/share/
//                                      applications, /usr/share/applications, /var/lib/snapd/desktop/
//                                      applications; their owners: dpkg's database (/var/lib/dpkg),
//                                      the Flatpak installations, the snaps (/snap, /var/lib/snapd/
//                                      snaps), applications installed by hand (~/Applications,
//                                      ~/.local/opt, ~/Games, ~/GOG Games, ~/opt, ~/apps,
//                                      ~/Programs, ~/.itch/apps, dataHome/JetBrains/Toolbox/apps,
//                                      /opt); apt's archive lists (/var/lib/apt/lists)
//   system-wide application components /etc/xdg/autostart, /etc/systemd/system, /etc/systemd/user, /etc;
//                                      packaged services in /usr/lib/systemd and /lib/systemd
//
// The XDG variables are honoured when they hold an absolute path; an empty or relative value, one
// with "." or ".." parts, and one naming the home folder or a folder above it are ignored (the
// default applies; in XDG_DATA_DIRS each such entry is left out). A user folder is used only when it lies strictly inside the home
// folder: one set to the home folder itself is switched off, one elsewhere is ignored.
//
// A base folder may be named by its XDG_* variable or be its default, and may be reached through a
// link (~/.cache kept on another disk, ~/.config in a dotfiles folder). The table records each one
// as named, how it was named and the folder it leads to (basePlaces()), and asks the rule it is
// made with (a BaseJudge) whether Korvane may use it, however it was reached. A place the rule
// accepts stands for the folder it leads to, as the system opens it; nothing below it is followed.
// A place the rule refuses, or a link that leads nowhere, stays as named, and the categories that
// look there skip it with refusal(). The folder's path without links is what every folder below
// it is built on.
//
// An immutable value, cheap to copy and safe to share between threads. The constructor reads
// user-dirs.dirs once (a missing or unreadable file means the default names, in English and in the
// user's language) and resolves the base folders' links; the rule may look at the folders it
// judges; nothing else touches the file system. Folders are given whether or not they exist.
class PlatformLocations {
public:
    enum class UserFolder { desktop, documents, downloads, music, pictures, videos };
    // Who put the desktop entries of an application folder there.
    enum class ApplicationSource { user, userFlatpak, systemFlatpak, localSystem, system, snap };
    struct ApplicationFolder {
        FileURL url;
        ApplicationSource source;
    };
    static constexpr std::array<UserFolder, 6> allUserFolders = {UserFolder::desktop, UserFolder::documents,
                                                                 UserFolder::downloads, UserFolder::music,
                                                                 UserFolder::pictures, UserFolder::videos};

    // How a base folder came to be named: by its XDG_* variable, or the default of one that is unset
    // or unusable.
    enum class BaseOrigin { variable, fallback };
    // A base folder as this machine names it, before the rule judges it.
    struct BasePlace {
        const char* variable = "";      // "XDG_CACHE_HOME"
        FileURL named;                  // the variable's folder, or the default below the home
        BaseOrigin origin = BaseOrigin::fallback;
        std::optional<FileURL> reached; // the folder it leads to without links, where a link makes that differ
        int unreachable = 0;            // the error of a link on its way that leads nowhere, else 0
    };
    // The rule that decides whether Korvane may use a base folder: none when it may, else the
    // warning the categories that look there show. `table` is the table being made: its home, its
    // personal folders (ownFolders) and every base place as named (basePlaces); its base folders
    // are not yet judged.
    class BaseJudge {
    public:
        virtual ~BaseJudge() = default;
        [[nodiscard]] virtual std::optional<QString> refusal(const PlatformLocations& table, const BasePlace& place) const = 0;
    };

    // Tests build any home with any environment; only XDG_* entries and the language (LANGUAGE,
    // LC_ALL, LC_MESSAGES, LANG) are read (XDG_DATA_DIRS names system folders, below the system
    // root given to applicationFolders).
    PlatformLocations(FileURL home, const QProcessEnvironment& environment, const BaseJudge& judge);

    [[nodiscard]] const FileURL& home() const noexcept { return home_; }

    // --- Base folders --------------------------------------------------------------------------
    // Each one as named, or the folder its link leads to when the rule accepts it (see above).
    [[nodiscard]] const FileURL& cacheHome() const noexcept { return cacheHome_; }
    [[nodiscard]] const FileURL& configHome() const noexcept { return configHome_; }
    [[nodiscard]] const FileURL& dataHome() const noexcept { return dataHome_; }
    [[nodiscard]] const FileURL& stateHome() const noexcept { return stateHome_; }
    // The warning for a base folder (as the accessors above give it) that the rule refuses; none for
    // any other folder.
    [[nodiscard]] std::optional<QString> refusal(const FileURL& place) const;
    // The warning of the refused base folder (as the accessors above give it) that the path is or
    // lies in; none when it lies in none.
    [[nodiscard]] std::optional<QString> refusalAround(const FileURL& url) const;
    // The cache, config, data and state places as named, in that order.
    [[nodiscard]] const std::array<BasePlace, 4>& basePlaces() const noexcept { return basePlaces_; }
    // A path spelled through a base folder's link (~/.cache/x where ~/.cache leads to /disk/cache),
    // spelled below the folder the link leads to (/disk/cache/x); any other path as it is.
    [[nodiscard]] FileURL reachedPath(const FileURL& url) const;

    // --- The other platform's per-user library places, mapped ----------------------------------
    // The caches folder, and the cache folder a tool names after itself (cacheHome/<name>).
    [[nodiscard]] const FileURL& caches() const noexcept { return cacheHome_; }
    [[nodiscard]] FileURL cache(const QString& name) const;
    // The folders an application keeps its support files in: dataHome, then configHome.
    [[nodiscard]] std::vector<FileURL> applicationSupportFolders() const;
    // dataHome/<name>, then configHome/<name>.
    [[nodiscard]] std::vector<FileURL> applicationSupport(const QString& name) const;
    [[nodiscard]] const FileURL& preferences() const noexcept { return configHome_; }
    // ~/.var/app (one folder per Flatpak id), then ~/snap (one folder per snap name).
    [[nodiscard]] std::vector<FileURL> containerFolders() const;
    // configHome/autostart, then configHome/systemd/user.
    [[nodiscard]] std::vector<FileURL> userLaunchAgentFolders() const;
    // /etc/xdg/autostart, then /etc/systemd/system, below the given system root.
    [[nodiscard]] static std::vector<FileURL> systemLaunchAgentFolders(const FileURL& systemRoot = FileURL::fromNative("/"));
    [[nodiscard]] FileURL pnpmHome() const;
    [[nodiscard]] FileURL pnpmStore() const;
    [[nodiscard]] FileURL homebrewCache() const;
    // Where Homebrew installs on this system: the shared prefix, then the per-user one.
    [[nodiscard]] std::vector<FileURL> homebrewPrefixes() const;
    // Bun's folder of globally installed packages: ~/.bun/install/global.
    [[nodiscard]] FileURL bunGlobalFolder() const;
    // ~/.docker/desktop: where the container desktop application keeps its settings files and its
    // virtual machine's disk (vms/0/data/Docker.raw) on this system.
    [[nodiscard]] FileURL dockerDesktopFolder() const;
    // dataHome/Trash: the folder that holds files/ and info/.
    [[nodiscard]] FileURL trashFolder() const;

    // --- Installed applications ----------------------------------------------------------------
    // The folders of desktop entries the desktop's menu reads, the one whose entry wins when two
    // hold the same id first: dataHome/applications, then <dir>/applications for each folder of
    // $XDG_DATA_DIRS in its order (default /usr/local/share:/usr/share), each once. The user's and
    // the system's Flatpak exports (first), /usr/local/share, /usr/share and snapd's folder
    // /var/lib/snapd/desktop (last) are always among them, where the variable names them or not.
    // Folders outside the home lie below systemRoot; a folder of the variable inside the home is
    // the user's own (source user).
    [[nodiscard]] std::vector<ApplicationFolder> applicationFolders(const FileURL& systemRoot) const;
    // dataHome/applications: the user's own launchers.
    [[nodiscard]] FileURL userApplications() const;
    // Where the user's own icons lie: dataHome/icons, then ~/.icons. Programs that make launchers
    // put their icons there (<folder>/hicolor/<size>/apps/<name>.png).
    [[nodiscard]] std::vector<FileURL> userIconFolders() const;
    // The Flatpak installations: dataHome/flatpak and /var/lib/flatpak (each holds app/ and exports/).
    [[nodiscard]] FileURL userFlatpakInstallation() const;
    [[nodiscard]] static FileURL systemFlatpakInstallation(const FileURL& systemRoot);
    // /snap (one folder per snap, "current" naming the active revision) and /var/lib/snapd/snaps
    // (the snap images, <name>_<revision>.snap).
    [[nodiscard]] static FileURL snapMountFolder(const FileURL& systemRoot);
    [[nodiscard]] static FileURL snapImageFolder(const FileURL& systemRoot);
    // /var/lib/dpkg (status and info/) and /var/lib/apt/lists (the archives' package lists).
    [[nodiscard]] static FileURL dpkgDatabase(const FileURL& systemRoot);
    [[nodiscard]] static FileURL aptListsFolder(const FileURL& systemRoot);
    // /etc/alternatives (the links Debian's alternatives switch) and /var/lib/dpkg/alternatives
    // (each alternative's record: its link and every choice installed for it).
    [[nodiscard]] static FileURL alternativesLinks(const FileURL& systemRoot);
    [[nodiscard]] static FileURL alternativesRecords(const FileURL& systemRoot);
    // /var/lib/apt/extended_states: which packages apt installed only to satisfy others.
    [[nodiscard]] static FileURL aptExtendedStates(const FileURL& systemRoot);
    // /etc/apt/apt.conf and /etc/apt/apt.conf.d: apt's configuration.
    [[nodiscard]] static std::vector<FileURL> aptConfigurationPlaces(const FileURL& systemRoot);
    // Where applications installed by hand keep their files: ~/Applications, ~/.local/opt, ~/Games
    // (Lutris, Heroic), ~/GOG Games, ~/opt, ~/apps, ~/Programs, ~/.itch/apps (itch),
    // dataHome/JetBrains/Toolbox/apps, then /opt below systemRoot.
    [[nodiscard]] std::vector<FileURL> applicationInstallFolders(const FileURL& systemRoot) const;
    // Where installed programs are found by name: ~/.local/bin, ~/bin, then /usr/local/sbin,
    // /usr/local/bin, /usr/sbin, /usr/bin, /sbin, /bin, /usr/local/games and /usr/games below
    // systemRoot.
    [[nodiscard]] std::vector<FileURL> programFolders(const FileURL& systemRoot) const;
    // Those of them that are the system's, in that order: the search path of a program that reads
    // nothing of any user's.
    [[nodiscard]] static std::vector<FileURL> systemProgramFolders(const FileURL& systemRoot);
    // Where packages put the services they ship: /usr/lib/systemd/system, /usr/lib/systemd/user,
    // /lib/systemd/system, /lib/systemd/user.
    [[nodiscard]] static std::vector<FileURL> packagedServiceFolders(const FileURL& systemRoot);
    // /etc/systemd/user (user services installed for every user) and /etc itself.
    [[nodiscard]] static FileURL systemUserServiceFolder(const FileURL& systemRoot);
    [[nodiscard]] static FileURL systemConfigFolder(const FileURL& systemRoot);

    // --- Logs ----------------------------------------------------------------------------------
    // The folders whose application folders may hold logs: stateHome, configHome, dataHome, with
    // repeats left out. The caches folder is not one of them: a log kept there belongs to the
    // application cache that holds it.
    [[nodiscard]] std::vector<FileURL> logBaseFolders() const;
    // ~/.xsession-errors.old: the previous session's error log.
    [[nodiscard]] FileURL previousSessionErrors() const;
    // "log" or "logs", in any letter case.
    [[nodiscard]] static bool isLogFolderName(QStringView name);
    // *.log, *.log.N, *.log.gz, *.log.N.gz and *.log.old, in any letter case; never a hidden name.
    [[nodiscard]] static bool isLogFileName(QStringView name);

    // --- Personal folders ----------------------------------------------------------------------
    // None when user-dirs.dirs switches the folder off or puts it outside the home folder.
    [[nodiscard]] std::optional<FileURL> userFolder(UserFolder folder) const;
    // Downloads, Desktop, Documents, Videos, Music, Pictures: the folders the large-file and
    // duplicate-file walks search, without repeats (two folders set to one path count once).
    [[nodiscard]] std::vector<FileURL> personalFolders() const;
    // The user's own folders, which no base folder may be, hold or lie in: every folder
    // user-dirs.dirs names (any XDG_<NAME>_DIR key), wherever it lies, except the home folder and
    // those above it (which switch the folder off), and for each standard one it does not name
    // (Desktop, Documents, Downloads, Music, Pictures, Public, Templates, Videos) the English default
    // and the name xdg-user-dirs gives it in each of the user's languages (UserDirNames). Sorted by
    // path.
    [[nodiscard]] const std::vector<FileURL>& ownFolders() const noexcept { return ownFolders_; }
    // The user-dirs.dirs key and the English name of a folder ("XDG_DOWNLOAD_DIR", "Downloads").
    [[nodiscard]] static const char* userDirsKey(UserFolder folder);
    [[nodiscard]] static const char* englishName(UserFolder folder);

    // --- Shared folders ------------------------------------------------------------------------
    // Folders that belong to no single program and are never removed themselves: the base folders,
    // ~/.local, the user folders, the Trash and its files/, the login-item and user-service
    // folders, dataHome/applications, ~/.var, ~/.var/app and ~/snap.
    [[nodiscard]] std::vector<FileURL> sharedFolders() const;
    // Lower-case names of entries directly inside configHome or dataHome that the whole desktop
    // shares (settings databases, keyrings, fonts, menus, the mail, calendar and index stores ...):
    // never one application's leftovers.
    [[nodiscard]] static const QSet<QString>& sharedDesktopEntryNames();

    // --- Installers ----------------------------------------------------------------------------
    // Lower-case extensions of installer files: dmg, pkg, mpkg, deb, rpm, snap, flatpak,
    // flatpakref, appimage.
    [[nodiscard]] static const QSet<QString>& installerExtensions();

    // --- Programs sharing a vendor folder ------------------------------------------------------
    // For a lower-case cache, log or support folder name that several programs of one vendor share
    // ("mozilla", "google-chrome", "jetbrains" ...), the lower-case executable names that make it
    // live while one of them runs; empty for any other name.
    [[nodiscard]] static QStringList programsUsingFolder(const QString& folderName);

private:
    void readUserFolders(const QStringList& languages);
    void readOwnFolders(const QHash<QString, QString>& userDirsEntries, const QStringList& languages);
    void recordBasePlaces(const QProcessEnvironment& environment);
    void judgeBasePlaces(const BaseJudge& judge);

    FileURL home_;
    FileURL cacheHome_;
    FileURL configHome_;
    FileURL dataHome_;
    FileURL stateHome_;
    std::vector<std::string> dataDirectories_; // $XDG_DATA_DIRS, as system paths
    QHash<int, std::optional<FileURL>> userFolders_; // by UserFolder; absent key: the English name
    std::vector<FileURL> ownFolders_;
    std::array<BasePlace, 4> basePlaces_;
    std::vector<std::pair<FileURL, FileURL>> links_;  // a base folder as named, and where its link leads
    std::vector<std::pair<FileURL, QString>> refusals_; // a base folder as named, and its warning
};
