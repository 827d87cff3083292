/*
 * Reads the hardware health on a worker and publishes it in the store's state. A refresh marks the
 * state as loading, takes a new generation number and starts the reading. The result goes through
 * the inbox to hardwareHealthRead, which applies it only while that number is current. An
 * exception becomes an empty result, so loading still ends.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"

#include "NimbraApp/ViewModels/StoreWorkerPool.h"

#include <QLoggingCategory>

#include <exception>

namespace {

Q_LOGGING_CATEGORY(healthLog, "korvane.store.health")

std::optional<HardwareHealthSnapshot> readHealth(const std::function<HardwareHealthSnapshot(bool)>& read, bool force)
{
    try {
        return read(force);
    } catch (const std::exception& error) {
        qCWarning(healthLog, "hardware-health reading stopped: %s", error.what());
    } catch (...) {
        qCWarning(healthLog, "hardware-health reading stopped with an unknown error");
    }
    return std::nullopt;
}

} // namespace

void CleanerStore::refreshHardwareHealth(bool forceRefresh)
{
    if (!services_.hardwareHealth)
        return;
    if (forceRefresh) {
        if (healthControl_.task)
            healthControl_.task->cancel();
        healthControl_.task.reset();
    } else if (healthControl_.task || hardwareHealth_.isLoading) {
        return;
    }
    // A forced refresh during reading 4 makes this 5, so the late result of 4 no longer matches
    // and is dropped.
    const std::uint64_t generation = ++healthControl_.generation;
    auto state = hardwareHealth_;
    state.isLoading = true;
    setHardwareHealth(std::move(state));
    const TaskHandle handle;
    healthControl_.task = handle;
    StoreWorkerPool::start(
        [inbox = inbox_, store = this, read = services_.hardwareHealth, forceRefresh, generation, handle] {
            auto snapshot = readHealth(read, forceRefresh);
            inbox->post([store, generation, handle, snapshot = std::move(snapshot)] {
                store->hardwareHealthRead(generation, handle, snapshot);
            });
        });
}

// A reading that failed keeps the previous snapshot, as a cancelled one does.
void CleanerStore::hardwareHealthRead(std::uint64_t generation, const TaskHandle& handle,
                                      const std::optional<HardwareHealthSnapshot>& snapshot)
{
    // A stale result must leave isLoading and the task alone: they belong to a newer reading, or
    // releaseIdleState has already reset them.
    if (generation != healthControl_.generation)
        return;
    auto state = hardwareHealth_;
    if (snapshot && !handle.isCancelled())
        state.snapshot = snapshot;
    state.isLoading = false;
    setHardwareHealth(std::move(state));
    // Until this reset, an unforced refresh returns early.
    healthControl_.task.reset();
}
