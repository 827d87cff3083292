/*
 * Keeps a run's readings behind one mutex and hands out the kept value until it is too old.
 * Process use, running applications and safety rules are renewed by age, while the places of a
 * home stay as first read. Apart from process use, readings are made with the lock held, so a
 * second caller waits for the result, and a provider must not call back into the share.
 */
#include "NimbraCore/Scanners/Support/CleanupRunShare.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"

#include <algorithm>

CleanupRunShare::CleanupRunShare(Clock now, std::chrono::milliseconds rulesAge)
    : now_(std::move(now)), rulesAge_(rulesAge)
{
}

std::shared_ptr<const ProcessesInUse> CleanupRunShare::processesInUse(const ProcessesInUse::Reader& read,
                                                                      std::chrono::milliseconds maxAge)
{
    std::unique_lock lock(mutex_);
    // The first call's reader and age stay in force for the run; later arguments are ignored.
    if (!inUse_)
        inUse_.emplace(read, maxAge, now_);
    ProcessesInUse::Recent& recent = *inUse_;
    lock.unlock(); // the reading has a lock of its own
    return recent.current();
}

bool CleanupRunShare::isStale(std::chrono::steady_clock::time_point at, std::chrono::steady_clock::duration cost,
                              std::chrono::milliseconds maxAge) const
{
    // An age of zero or less forces a new reading. If the age is 2 s and the cost share comes to 3
    // s, a reading 2.5 s old is still used.
    return maxAge <= std::chrono::milliseconds::zero() || now_() - at > std::max<std::chrono::steady_clock::duration>(maxAge, ProcessesInUse::Recent::costShare * cost);
}

RunningAppsSnapshot CleanupRunShare::runningApps(const RunningAppsProvider& provider,
                                                 const RunningProcessInspector::Enumerator& processes,
                                                 std::chrono::milliseconds maxAge)
{
    const std::lock_guard lock(mutex_);
    if (!apps_ || isStale(appsAt_, appsCost_, maxAge)) {
        const auto began = now_();
        RunningAppsSnapshot snapshot = provider ? provider() : RunningAppsSnapshot{};
        if (processes && !snapshot.holdsProcessTable)
            snapshot = RunningProcessInspector::merged(snapshot, processes);
        apps_ = std::move(snapshot);
        // Age counts from the start of the reading, since a program started while it ran may be
        // missing from it.
        appsAt_ = began;
        appsCost_ = now_() - began;
    }
    return *apps_;
}

const PlatformLocations& CleanupRunShare::places(const FileURL& home)
{
    const std::lock_guard lock(mutex_);
    auto& read = places_[home.native()];
    if (!read)
        read = std::make_unique<const PlatformLocations>(BasePlaceRule::livePlaces(home));
    return *read;
}

std::shared_ptr<const SafetyBlocklistRules> CleanupRunShare::safetyRules(const FileURL& home, const FileURL& systemRoot)
{
    const std::lock_guard lock(mutex_);
    RulesReading& reading = rules_[{home.native(), systemRoot.native()}];
    if (!reading.rules || isStale(reading.at, reading.cost, rulesAge_)) {
        const auto began = now_();
        reading.rules = std::make_shared<const SafetyBlocklistRules>(home, systemRoot);
        reading.at = began;
        reading.cost = now_() - began;
    }
    // Callers share ownership, so rules already handed out outlive their replacement here.
    return reading.rules;
}
