#pragma once

// Private to the store's implementation files: the hand-over of service calls to worker threads
// and the state of the runs that take several steps.

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include <QSet>

#include <memory>

template <class Result>
void CleanerStore::onWorker(std::function<Result()> work, std::function<void(Result)> apply)
{
    StoreWorkerPool::start([inbox = inbox_, work = std::move(work), apply = std::move(apply)] {
        auto result = std::make_shared<Result>(work());
        inbox->post([apply, result] { apply(std::move(*result)); });
    });
}

// A batch uninstall or an orphaned-leftover removal: one service call per item, a cancellation
// test before each. The items are taken once, when the run's task starts.
struct CleanerStore::StepRun {
    enum class Kind { batch, orphaned };
    Kind kind = Kind::batch;
    TaskHandle handle;
    std::vector<InstalledAppRecord> apps;     // batch
    QHash<QString, AppRemovalPlan> plans;     // batch: the plans its confirmation showed, by pathKey
    // batch: the leftovers its confirmation named, by pathKey (CleanerStore::batchLeftovers)
    QHash<QString, std::vector<AppLeftoverItem>> leftovers;
    QSet<QString> packagesGone;               // batch: the packages its applications removed so far
    std::vector<AppLeftoverItem> orphans;     // orphaned leftovers
    size_t next = 0;
    CleanerStore::CleanupRunStart start;
    QStringList logs;

    [[nodiscard]] size_t count() const { return kind == Kind::batch ? apps.size() : orphans.size(); }
};
