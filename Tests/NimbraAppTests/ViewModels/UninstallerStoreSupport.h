#pragma once

#include "StoreRunSupport.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include <condition_variable>
#include <mutex>
#include <stop_token>

// Records of the uninstaller tabs for store tests.
inline InstalledAppRecord makeApp(const QString& name, std::int64_t bytes, bool isProtected = false,
                                  std::optional<QDateTime> installedAt = std::nullopt, QString id = {})
{
    const QString desktopID = id.isEmpty() ? name.toLower() : id;
    InstalledAppRecord app(desktopID, name, name,
                           FileURL::fromPath(QStringLiteral("/home/u/.local/share/applications/") + desktopID +
                                             QStringLiteral(".desktop")),
                           QStringLiteral("1.0"), bytes, installedAt, std::nullopt, {}, isProtected);
    app.executableName = desktopID + QStringLiteral("-bin");
    app.runningPlaces = {FileURL::fromPath(QStringLiteral("/usr/bin/") + app.executableName)};
    return app;
}

inline AppLeftoverItem makeLeftover(const QString& name, std::int64_t bytes, bool selectedByDefault = true,
                                    bool sharedLocked = false, bool requiresAdmin = false,
                                    SafetyLevel safety = SafetyLevel::safe, std::optional<QString> receipt = std::nullopt)
{
    return AppLeftoverItem(QUuid::createUuid(), FileURL::fromPath(QStringLiteral("/home/u/.config/") + name), name,
                           QStringLiteral(".config"), bytes, LeftoverMatchKind::bundleID, std::nullopt, safety,
                           selectedByDefault, sharedLocked, requiresAdmin, receipt,
                           std::nullopt);
}

inline CleanupItemOutcome appOutcome(const InstalledAppRecord& app, OutcomeStatus status)
{
    return CleanupItemOutcome::make(std::nullopt, app.displayName, app.bundleURL, app.allocatedBytes, status);
}

inline CleanupItemOutcome leftoverOutcome(const AppLeftoverItem& item, OutcomeStatus status)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, item.allocatedBytes, status);
}

inline CLIToolRecord makeTool(CLIToolManager manager, const QString& name, QStringList binaries = {},
                              std::optional<QString> lock = std::nullopt)
{
    return CLIToolRecord(manager, name, QStringLiteral("1.0"), std::move(binaries),
                         FileURL::fromPath(QStringLiteral("/usr/lib/node_modules/") + name),
                         FileURL::fromPath(QStringLiteral("/usr/bin/npm")), QStringLiteral("/usr"), 100, false, {},
                         std::move(lock));
}

// A running-applications snapshot in which these executables run.
inline RunningAppsSnapshot runningExecutables(const QStringList& names)
{
    RunningAppsSnapshot snapshot;
    for (const auto& name : names)
        snapshot.executablePaths.insert(QStringLiteral("/usr/bin/") + name);
    return snapshot;
}

// The host's running applications, changeable by the test.
struct FakeRunning {
    std::shared_ptr<RunningAppsSnapshot> now = std::make_shared<RunningAppsSnapshot>();
    HostActions host() const
    {
        HostActions actions = HostActions::inert();
        actions.captureRunningApps = [now = now] { return *now; };
        return actions;
    }
};

// A store whose installed list is already loaded with `apps`.
inline void loadApps(CleanerStore& store, CleanerServices& services, const std::vector<InstalledAppRecord>& apps)
{
    Q_UNUSED(services);
    store.loadInstalledApps(true);
    EXPECT_TRUE(waitUntil([&] { return !store.uninstaller().isLoadingApps && store.uninstaller().installedApps == apps; }));
}

inline CLIToolScanResult listing(std::vector<CLIToolRecord> records)
{
    CLIToolScanResult result;
    result.records = std::move(records);
    return result;
}

// For a fake service that stands for a long search or removal: whether stop was requested on the
// token it was handed, waiting for that (at most a limit a broken test would hit).
inline bool stoppedWithin(std::stop_token stop, std::chrono::seconds limit = std::chrono::seconds(20))
{
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait_for(lock, stop, limit, [] { return false; });
    return stop.stop_requested();
}
