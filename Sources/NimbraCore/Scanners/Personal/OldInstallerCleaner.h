#pragma once

#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Scanners/Caches/CacheEntry.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// Installer files (PlatformLocations::installerExtensions: .deb, .rpm, .AppImage, .snap,
// .flatpak, .flatpakref, .dmg, .pkg, .mpkg) and installer package folders (.pkg, .mpkg) in the
// Downloads folder (the localized XDG one) and up to three levels below it. Those older than seven
// days are offered as safe; newer ones, and disk images that are mounted or whose mount state cannot
// be told, are offered with a caution note and are never removed while held.
//
// An application image (.AppImage) is no installer: it is the application itself, installed
// nowhere else. One that a launcher runs (LauncherTargets) or that is running is not offered at
// all, and one that a launcher names or that was started after the scan is not removed; any other
// is offered with caution, unselected, as possibly the only copy of its application.
//
// Every item passes the safety guard (context oldInstaller) when it is found and again when it is
// removed.
//
// An engine object: its operations run one at a time (a private lock), block the calling thread and
// are meant for worker threads. It keeps nothing between calls: each scan and each clean asks the
// mount probe afresh, so an image ejected after the scan can be removed.
class OldInstallerCleaner {
public:
    using Clock = std::function<QDateTime()>;
    // The path keys (see pathKeys) of every mounted disk image, or none when they cannot be told.
    // Called from the thread of a scan or clean.
    using MountProbe = std::function<std::optional<QSet<QString>>()>;
    // The executable paths of every running process. Called from the thread of a scan or clean.
    using RunningPathsProbe = std::function<QSet<QString>()>;
    // The files the desktop's launchers run. Called from the thread of a scan or clean, only when
    // an application image is among the items.
    using LauncherProbe = std::function<LauncherTargets()>;

    static constexpr int safeAgeDays = 7;

    // An empty clock reads the system clock; an empty mount probe is queryLiveMountedImagePaths; an
    // empty running-paths probe reads the process table; an empty launcher probe reads the launchers
    // of the home folder's locations and of the system.
    OldInstallerCleaner(FileURL homeDirectory, TrashFunction trash, Clock now = {}, MountProbe mountedImagePaths = {},
                        RunningPathsProbe runningPaths = {}, LauncherProbe launchers = {});

    // The one summary of kind oldInstallers, titled "Old Installers": candidates largest first (equal
    // sizes in walk order). A cancelled scan returns no candidates and no warnings. onProgress is
    // called on the calling thread and on measuring threads, one call at a time. A snapshot that
    // holds the process table (a whole scan's, read once for all its steps) stands for the
    // running-paths probe.
    [[nodiscard]] CleanupCategorySummary scan(const ScanProgressHandler& onProgress = {}, std::stop_token stop = {},
                                              const RunningAppsSnapshot& running = RunningAppsSnapshot::empty());

    // One outcome per item in order; none for the items not reached before stop was requested. The
    // candidates' deletion method is not consulted: permanentlyDelete alone decides.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items,
                                                        bool permanentlyDelete, std::stop_token stop = {},
                                                        const RemovalWatch& watch = {});

    // The keys under which a path is compared with the mounted images: the canonical key of the
    // path and of the path with its links resolved, each also without a leading
    // "/system/volumes/data" (two to four keys, duplicates kept).
    [[nodiscard]] static QStringList pathKeys(const FileURL& url);
    [[nodiscard]] static bool matchesMounted(const FileURL& url, const QSet<QString>& mountedKeys);
    // The keys of every image path.
    [[nodiscard]] static QSet<QString> mountedImageKeys(const std::vector<FileURL>& images);
    // The images attached to the system's loop devices, as keys; none when they cannot be read.
    [[nodiscard]] static std::optional<QSet<QString>> queryLiveMountedImagePaths();
    // The same with an empty set in place of a failed probe.
    [[nodiscard]] static QSet<QString> liveMountedImagePaths();
    // Whether a scan of the Downloads folder `downloads` reaches `url` and offers it, or the package
    // folder it lies in, by the names on its way (no hidden one, no deeper than the walk goes) and
    // its own: what another search that meets the file asks before it counts on the file staying.
    [[nodiscard]] static bool offersPlace(const FileURL& url, const FileURL& downloads);
    // Whether an offered item starts ticked where nothing holds it (no mount, no running image): it
    // is no application image and is older than safeAgeDays at `now`.
    [[nodiscard]] static bool ticksByAge(const FileURL& url, const std::optional<QDateTime>& modifiedAt, const QDateTime& now);

    // A file or folder name whose extension, lower-cased, is "dmg".
    [[nodiscard]] static bool isDiskImage(const FileURL& url);
    // A file name whose extension, lower-cased, is "appimage": it runs as its own executable.
    [[nodiscard]] static bool isApplicationImage(const FileURL& url);

private:
    [[nodiscard]] std::optional<QSet<QString>> mountedDiskImages(const std::vector<FileURL>& urls) const;
    // The running executables, asked only when an application image is among the URLs: those of
    // the snapshot when it holds the process table, else the probe's.
    [[nodiscard]] QSet<QString> runningImages(const std::vector<FileURL>& urls,
                                              const RunningAppsSnapshot& running = RunningAppsSnapshot::empty()) const;
    // The launchers' files, read only when an application image is among the URLs.
    [[nodiscard]] LauncherTargets launchedFiles(const std::vector<FileURL>& urls) const;
    // The found items as candidates, without the application images that run or that a launcher runs.
    [[nodiscard]] std::vector<CleanupCandidate> offered(const std::vector<CacheEntry>& entries,
                                                        const std::optional<QSet<QString>>& mounted,
                                                        const RunningAppsSnapshot& running) const;

    FileURL home_;
    TrashFunction trash_;
    Clock now_;
    MountProbe mountProbe_;
    RunningPathsProbe runningPaths_;
    LauncherProbe launchers_;
    std::mutex operationMutex_;
};
