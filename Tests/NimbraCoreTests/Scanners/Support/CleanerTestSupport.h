#pragma once

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <vector>

// Helpers shared by the general cleaners' tests.
namespace CleanerTests {

inline bool exists(const FileURL& url)
{
    return FixtureHome::exists(url);
}

inline std::int64_t blocksOf(const FileURL& url)
{
    return FixtureHome::allocatedBytes(url);
}

// What removing the item frees, as du counts it (folders included).
inline std::int64_t treeBytesOf(const FileURL& url)
{
    return FixtureHome::treeBytes(url);
}

inline QStringList namesOf(const CleanupCategorySummary& summary)
{
    QStringList names;
    for (const auto& c : summary.candidates)
        names << c.displayName;
    return names;
}

inline const CleanupCandidate& named(const CleanupCategorySummary& summary, const QString& name)
{
    for (const auto& c : summary.candidates) {
        if (c.displayName == name)
            return c;
    }
    ADD_FAILURE() << "no candidate " << name.toStdString();
    static const CleanupCandidate none;
    return none;
}

// A candidate as a scan would have made it, for cleans of items the test places itself.
inline CleanupCandidate itemAt(const FileURL& url, CleanupCategoryKind category, std::int64_t bytes = 4096)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = category;
    c.displayName = url.lastComponent();
    c.url = url;
    c.allocatedBytes = bytes;
    return c;
}

// Every update a scan delivered, from whichever thread.
class ProgressLog {
public:
    ScanProgressHandler handler()
    {
        return [this](const ScanProgressUpdate& update) {
            std::lock_guard lock(mutex_);
            updates_.push_back(update);
        };
    }
    std::vector<ScanProgressUpdate> updates() const
    {
        std::lock_guard lock(mutex_);
        return updates_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ScanProgressUpdate> updates_;
};

// Equality of two updates, the progress fractions compared with a rounding tolerance.
inline ::testing::AssertionResult sameUpdate(const ScanProgressUpdate& actual, const ScanProgressUpdate& expected)
{
    ScanProgressUpdate a = actual;
    const bool closeProgress = a.progress.has_value() == expected.progress.has_value()
        && (!a.progress || std::abs(*a.progress - *expected.progress) < 1e-9);
    a.progress = expected.progress;
    if (closeProgress && a == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "got {" << actual.phase.toStdString() << ", " << actual.currentPath.value_or("-").toStdString() << ", "
        << actual.completedItems << ", " << actual.totalItems.value_or(-1) << ", " << actual.foundBytes << ", "
        << actual.progress.value_or(-1) << "}";
}

// A running-process table the test controls; counts how often it was read.
struct FakeProcesses {
    std::vector<RunningProcessEntry> entries;
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);

    RunningProcessInspector::Enumerator enumerator() const
    {
        return [entries = entries, reads = reads] {
            ++*reads;
            return entries;
        };
    }
};

inline RunningAppProcessInfo app(std::optional<QString> bundleID, QString name)
{
    return RunningAppProcessInfo{std::move(bundleID), std::move(name), std::nullopt, std::nullopt};
}

inline RunningAppsSnapshot appsRunning(QList<RunningAppProcessInfo> apps, QSet<QString> executables = {})
{
    return RunningAppsSnapshot{std::move(apps), std::move(executables)};
}

// Skips the test when the fixture lies under a folder the safety policy refuses outright.
inline bool fixtureIsInSystemFolder(const FixtureHome& fixture)
{
    return PolicyAcceptedFolder::liesInSystemFolder(fixture.path());
}

} // namespace CleanerTests
