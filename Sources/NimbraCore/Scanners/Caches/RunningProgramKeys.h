#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"

#include <QSet>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The running programs of one snapshot, keyed once as the folders of caches and logs are matched
// to them, so that a scan asks about thousands of folders at the cost of comparisons. Names,
// identifiers and application names compare by AppCacheCleaner::nameKey, executable names as
// RunningProcessInspector::isRunning compares them, paths by their canonical key. The executables'
// names and keys are made when first needed (a clean makes keys for each item's fresh snapshot,
// and most items need no names). Holds copies of what it needs from the snapshot; any thread.
class RunningProgramKeys {
public:
    explicit RunningProgramKeys(const RunningAppsSnapshot& snapshot);

    // The program that keeps the folder `name` of the caches folder (at `folder`) in use, as
    // AppCacheCleaner::isLive says, named as the user knows it (the application's name, else the
    // executable's); none when nothing running keeps it.
    [[nodiscard]] std::optional<QString> cacheUser(const QString& name, const FileURL& folder) const;
    // The same for an application folder whose logs are looked at (AppLogCleaner::isLiveLog): also
    // an application whose name key, followed by "-", ".", "_" or a space, begins the folder's.
    [[nodiscard]] std::optional<QString> logUser(const QString& name, const FileURL& folder) const;

    // The warning of a scan that left `item` out while `program` runs.
    [[nodiscard]] static QString skippedWarning(const FileURL& item, const QString& program);

private:
    struct Application {
        QString shownName;
        QString identifier; // lower-cased bundle identifier, or empty
        QString key;        // name key of the application's name
        QString executable; // lower-cased last component of its executable, or empty
    };

    [[nodiscard]] std::optional<QString> byApplication(const QString& key) const;
    [[nodiscard]] std::optional<QString> byVendorFolder(const QString& key) const;
    [[nodiscard]] std::optional<QString> byExecutableInside(const FileURL& folder) const;
    // Whether any executable lies below the folder `parent` (a plain path), remembered for the last
    // parent asked about: the folders asked about one after another share their parent.
    [[nodiscard]] bool holdsExecutablesBelow(const QString& parent) const;

    struct Executables {
        std::vector<QString> keys;  // canonical keys, sorted
        std::vector<QString> paths; // each key's path, in the same order
    };
    [[nodiscard]] const QSet<QString>& runningNames() const;
    [[nodiscard]] const Executables& executables() const;

    std::vector<Application> applications_;
    QSet<QString> executablePaths_;
    mutable std::once_flag namesMade_;
    mutable QSet<QString> runningNames_; // composed last components of the executables
    mutable std::once_flag executablesMade_;
    mutable Executables executables_;
    mutable std::mutex lastParentMutex_;
    mutable QString lastParent_;
    mutable bool lastParentHolds_ = false;
};
