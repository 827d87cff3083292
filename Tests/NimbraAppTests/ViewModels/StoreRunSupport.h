#pragma once

#include "StoreTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/TestPatience.h"
#include "TestSupport/ThreadGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>

// What a fake step does on its worker thread: report through the handler, return its output.
using FakeStepBody = std::function<ScanStepOutput(const ScanProgressHandler&, std::stop_token)>;

inline ScanStep fakeStep(const QString& id, FakeStepBody body)
{
    return ScanStep{id, QStringLiteral("Step ") + id, std::nullopt,
                    [body = std::move(body)](const std::vector<FileURL>&, const RunningAppsSnapshot&,
                                             const ScanProgressHandler& onProgress,
                                             std::stop_token stop) { return body(onProgress, std::move(stop)); }};
}

inline ScanStepOutput outputOf(std::vector<CleanupCategorySummary> summaries,
                               std::optional<DockerSizeInfo> docker = std::nullopt)
{
    return ScanStepOutput{std::move(summaries), std::move(docker)};
}

inline ScanProgressUpdate update(const QString& phase, int completed, std::optional<int> total = std::nullopt,
                                 std::int64_t foundBytes = 0, std::optional<double> progress = std::nullopt,
                                 std::optional<QString> path = std::nullopt)
{
    return ScanProgressUpdate{phase, std::move(path), completed, total, foundBytes, progress};
}

// Blocks the worker until stop is requested on the token (or a broken test's limit passes).
inline void waitForStop(const std::stop_token& stop)
{
    const QDeadlineTimer limit(TestPatience::processMilliseconds);
    while (!stop.stop_requested() && !limit.hasExpired())
        QThread::msleep(5);
}

inline bool onGuiThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// A store over counting services with one home and preferences file per test.
struct RunFixture {
    FixtureHome home;
    PreferencesFile preferences;
    std::shared_ptr<ServiceCalls> calls = std::make_shared<ServiceCalls>();
    CleanerServices services = countingServices(home.url(), calls);

    std::unique_ptr<CleanerStore> make()
    {
        return std::make_unique<CleanerStore>(services, HostActions::inert(), preferences.open());
    }
};

inline const ScanModuleStatus* moduleOf(const CleanerStore& store, const QString& id)
{
    for (const auto& module : store.scanProgress().modules) {
        if (module.id == id)
            return &module;
    }
    return nullptr;
}

inline bool scanEnded(const CleanerStore& store)
{
    return !store.isScanning() && !store.scanTask();
}

inline std::vector<CleanupCategoryKind> kindsOf(const CleanerStore& store)
{
    std::vector<CleanupCategoryKind> kinds;
    for (const auto& category : store.categories())
        kinds.push_back(category.kind);
    return kinds;
}
