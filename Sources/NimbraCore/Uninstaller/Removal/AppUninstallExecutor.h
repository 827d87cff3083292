#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "NimbraCore/Uninstaller/Removal/UninstallWatch.h"

#include <QStringList>

#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The one component that removes an installed application and the leftovers the user chose.
//
// It refuses protected and running applications, then removes the application through what
// installed it: a Debian package by its package manager and a snap by snap, both in the
// administrator-approved batch (PrivilegedUninstallRunner); a Flatpak by `flatpak uninstall` in the
// installation it came from; an application installed by hand (its files, then its desktop entry)
// to the Trash or permanently through the safety policy. Files a package owns are never removed by
// path. A hand-installed application with parts outside the home goes to the administrator batch,
// which deletes those parts for good (administrator removal cannot use the Trash), as its detail and
// confirmation say; its parts in the home follow where the Trash switch says. Its launcher may lie
// among the packages' launchers (/usr/share/applications) when no package lists it.
//
// Leftovers follow: ordinary ones one by one through the safety policy (a user service is stopped
// before its unit file goes, once that file proved to be the one the scan found); administrator
// ones in the same single approved batch; configuration files a removed Debian package left in
// /etc go only by purging that package, and only when every one of its configuration items was
// chosen, so that a purge never takes an unchosen file.
//
// Chosen packages only the application needs (AppLeftoverItem::exclusivePackage) go in the one run
// of its package manager that removes the application: Debian packages and snaps through the
// approved batch, whose root side checks them again; a Flatpak runtime in the application's
// `flatpak uninstall`, once the installations still show no other user of it. When they are no
// longer only the application's, nothing of the application is removed.
//
// The leftovers removed with the user's rights report from inside and end between two entries when
// the watch's stop comes (UninstallWatch); the application's own removal, the administrator batch
// and a package manager's run are never cut short.
//
// Every operation returns one outcome per item and never throws. Operations run one at a time (a
// private mutex) and block: call them from a worker thread. The static running test is pure.
class AppUninstallExecutor {
public:
    // Turns the caller's snapshot into the one the running tests use (adds every running process).
    using ProcessCapture = std::function<RunningAppsSnapshot(const RunningAppsSnapshot&)>;
    // Stops and disables one user service before its unit file, still the one found, is removed;
    // its result is ignored.
    using Bootout = std::function<void(const FileURL& unitFile)>;
    // The existing configuration items (in /etc) of a Debian package, as the receipt inspector
    // names them; empty when it has none.
    using PackageConfigItems = std::function<std::vector<FileURL>(const QString& package)>;
    // Files running processes hold open.
    using OpenFiles = std::function<std::vector<FileURL>()>;

    struct Collaborators {
        PlatformLocations locations;
        FileURL systemRoot;
        TrashFunction moveToTrash;
        Bootout bootout;
        ProcessCapture captureProcesses;
        PrivilegedUninstallRunner::Executor privilegedExecutor;
        ProcessRunFunction runner; // runs flatpak
        PackageConfigItems packageConfigItems;
        OpenFiles openFiles;
    };

    explicit AppUninstallExecutor(Collaborators collaborators);
    // The user's locations, "/", the Trash of that home, the live bootout, a fresh process capture, the
    // live privileged runner, the process runner, dpkg's records and /proc's open files.
    [[nodiscard]] static Collaborators live(const FileURL& home);

    // The application's outcome (no candidate id, url = its desktop entry) and one per leftover,
    // carrying the leftover's id; see the class comment for the order of work. `plan`, for an
    // application installed by hand, is the one its confirmation showed (AppRemovalPlan): the parts
    // it keeps stay and the outcome counts its figure. Without one the run decides when it starts.
    [[nodiscard]] std::vector<CleanupItemOutcome> uninstall(const InstalledAppRecord& app,
                                                            const std::vector<AppLeftoverItem>& leftovers,
                                                            bool permanentlyDelete,
                                                            const RunningAppsSnapshot& activeProcesses,
                                                            const QStringList& pkgReceiptIDs,
                                                            bool allowAdminBundleFallback,
                                                            const UninstallWatch& watch = {},
                                                            const std::optional<AppRemovalPlan>& plan = std::nullopt);
    // Leftovers of applications that are gone, one outcome per item in input order: items inside
    // the home's application folders through the safety policy, and configuration items of removed
    // Debian packages by purging those packages in one approved batch.
    [[nodiscard]] std::vector<CleanupItemOutcome> removeOrphanedLeftovers(const std::vector<AppLeftoverItem>& items,
                                                                          bool permanentlyDelete,
                                                                          const RunningAppsSnapshot& activeProcesses,
                                                                          const UninstallWatch& watch = {});

    // Whether the application runs in the snapshot: a process of any user whose executable is, or
    // lies inside, one of its own files (an AppImage, its install folder, a snap's mount, what its
    // launchers run: InstalledAppRecord::runningPlaces), or one of the user's that is the
    // application's (isApplicationProcess); for an application whose files hold an AppImage, also
    // a program of an AppImage whose image could not be told (what cannot be read counts as
    // running). Never by a program's name alone: another copy of the program elsewhere is another
    // application.
    [[nodiscard]] static bool isRunning(const InstalledAppRecord& app, const RunningAppsSnapshot& snapshot);
    // Whether the process is the application's: its identifier (a Flatpak's sandbox) or bundle is
    // that of the application or one of its launchers, or its executable, the script it runs or
    // the AppImage it runs from is, or lies inside, one of the application's own files.
    [[nodiscard]] static bool isApplicationProcess(const InstalledAppRecord& app, const RunningAppProcessInfo& process);
    // systemctl --user disable --now <unit>, for at most 10 s, result ignored.
    [[nodiscard]] static Bootout liveBootout();
    // /usr/bin/flatpak uninstall --user|--system --noninteractive <id> [runtime/<runtime>...]: no
    // time limit for the system installation, where flatpak may ask for approval. The runtimes
    // (checked valid by the caller) go in the same run.
    [[nodiscard]] static ProcessRunOptions flatpakUninstall(const QString& appID, bool systemWide,
                                                            const QStringList& runtimes = {});

    // Messages; English texts the translation tables use as keys.
    static constexpr const char* protectedSuffix = " is a protected system app.";
    static constexpr const char* runningSuffix = " is running. Quit it first.";
    static constexpr const char* notAttemptedMessage = PrivilegedUninstallManifest::notAttemptedMessage;
    static constexpr const char* sharedMessage = "Shared with another app.";
    static constexpr const char* dockerDesktopMessage = "Docker Desktop data needs its own cleanup flow.";
    static constexpr const char* alreadyGoneMessage = "Already gone.";
    static constexpr const char* alreadyRemovedMessage = "Already removed.";
    static constexpr const char* orphanPlaceMessage =
        "Orphaned cleanup only removes items inside the application folders of your home.";
    static constexpr const char* orphanInUseMessage = "In use by a running app. Quit it first.";
    static constexpr const char* needsAdministratorMessage = "Removing it needs administrator rights.";
    static constexpr const char* uninstalledMessage = "Uninstalled by its package manager.";
    static constexpr const char* partialPurgeMessage =
        "Removed only by purging its package, which takes all of the package's configuration files: select all of them.";

    static constexpr const char* flatpakProgram = "/usr/bin/flatpak";

    // One outcome of a leftover: its id, name, url, and its bytes when it succeeded.
    [[nodiscard]] static CleanupItemOutcome leftoverOutcome(const AppLeftoverItem& item, OutcomeStatus status,
                                                            std::optional<QString> message);
    // The readable text of a removal's or a tool's error.
    [[nodiscard]] static QString describeError(const std::exception& error);

private:
    friend class AppUninstallRun;

    struct AdminValidation {
        std::vector<AppLeftoverItem> valid;
        std::vector<CleanupItemOutcome> skipped;
    };

    [[nodiscard]] AdminValidation validateAdminItems(const std::vector<AppLeftoverItem>& items,
                                                     const std::optional<FileURL>& bundleURL,
                                                     const QSet<QString>& runningPaths) const;
    // launcherIcon: the application's (InstalledAppRecord::launcherIcon), whose files may go;
    // homeFolders: the names of its own dot-folders in the home folder
    // (LeftoverMatchingRules::homeFolderNames).
    [[nodiscard]] CleanupItemOutcome removeLeftover(const AppLeftoverItem& item,
                                                    const std::optional<FileURL>& appBundleURL, bool permanently,
                                                    const QSet<QString>& runningPaths, const RemovalWatch& watch,
                                                    const QString& launcherIcon = {},
                                                    const QStringList& homeFolders = {}) const;
    // The leftover's outcome when the watch's stop came before it began; none otherwise. Tells the
    // watch the leftover starts when it does.
    [[nodiscard]] static std::optional<CleanupItemOutcome> beginLeftover(const AppLeftoverItem& item, const UninstallWatch& watch,
                                                                         const std::vector<CleanupItemOutcome>& settled);
    [[nodiscard]] std::vector<CleanupItemOutcome> purgeOrphanedConfig(const std::vector<AppLeftoverItem>& items,
                                                                      const RunningAppsSnapshot& activeProcesses,
                                                                      const UninstallWatch& watch) const;
    [[nodiscard]] static CleanupItemOutcome outcomeFor(const AppLeftoverItem& item,
                                                       const std::vector<CleanupItemOutcome>& outcomes);
    [[nodiscard]] bool isUserServiceUnit(const FileURL& url) const;
    [[nodiscard]] bool isInOrphanPlaces(const AppLeftoverItem& item) const;
    // The name of the dot-folder directly in the home folder, without the dot, that the orphan
    // search offers for a removed package or an application Korvane uninstalled; none for any
    // other item.
    [[nodiscard]] QStringList orphanHomeFolders(const AppLeftoverItem& item) const;

    Collaborators c_;
    std::mutex mutex_;
};
