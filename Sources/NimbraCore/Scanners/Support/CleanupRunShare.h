#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"
#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <utility>

// What the items of one cleanup run read once and share, instead of each item reading the whole
// machine again: what running processes use, the running applications with every process's
// executable, and the evidence each engine's judge hears. A run that removes a thousand items
// reads the process table a few times, not a thousand. A reading is made when the first item asks
// for it, so a program started between the scan and the cleanup is seen, and made again once it
// is older than the age given, or than ProcessesInUse::Recent::costShare times what it took to
// make, whichever is longer: a program started during the run is seen that much later at most.
// The safety policy's rules for the home folder are read the same way, with an age of their own.
// Made for one run and dropped with it. Any thread (a private lock); the items of a run come one
// after another.
class CleanupRunShare {
public:
    using Clock = ProcessesInUse::Recent::Clock;

    explicit CleanupRunShare(Clock now = &std::chrono::steady_clock::now,
                             std::chrono::milliseconds rulesAge = ProcessesInUse::Recent::defaultAge);
    CleanupRunShare(const CleanupRunShare&) = delete;
    CleanupRunShare& operator=(const CleanupRunShare&) = delete;

    // What running processes use, read through `read`.
    [[nodiscard]] std::shared_ptr<const ProcessesInUse> processesInUse(const ProcessesInUse::Reader& read,
                                                                       std::chrono::milliseconds maxAge);
    // The provider's snapshot with the executables of every process `processes` lists merged in
    // (it then holds the process table, so no cleaner reads it again). Without a provider, the
    // process table alone.
    [[nodiscard]] RunningAppsSnapshot runningApps(const RunningAppsProvider& provider,
                                                  const RunningProcessInspector::Enumerator& processes,
                                                  std::chrono::milliseconds maxAge);
    // The places of `home` (BasePlaceRule::livePlaces) as an engine lays out its work on them (its
    // folders, the names other categories take), read once for the run. The safety policy judges
    // each removal by the rules of a reading of its own (safetyRules), made again at their age.
    // The reference lives as long as the share.
    [[nodiscard]] const PlatformLocations& places(const FileURL& home);
    // The safety policy's rules for `home` and `systemRoot` (SafetyBlocklistRules: the places of
    // the home for this process's environment, judged by BasePlaceRule), which every removal's
    // guard applies. Read when the first item asks and again once older than the share's rules
    // age or costShare times what they took to read: reading them, with a look at every base and
    // personal folder and the links above them, cost a removal of a cache of a hundred files
    // about a fifth of its time. A link or the user's folders changed during the run is seen that
    // much later at most; one changed before it, at once.
    [[nodiscard]] std::shared_ptr<const SafetyBlocklistRules> safetyRules(const FileURL& home, const FileURL& systemRoot);
    // What `gather` gives, gathered for the engine `engine` once for the whole run. The reference
    // lives as long as the share.
    [[nodiscard]] const PreselectionEvidence& evidence(const void* engine, const std::function<PreselectionEvidence()>& gather)
    {
        return once<PreselectionEvidence>(engine, gather);
    }
    // What `gather` gives, for a clean of `engine`: the run's evidence where there is a run, else
    // gathered once into `own` for this clean. Gathered only when first asked.
    [[nodiscard]] static const PreselectionEvidence& evidenceFor(CleanupRunShare* run, const void* engine,
                                                                 const std::function<PreselectionEvidence()>& gather,
                                                                 std::optional<PreselectionEvidence>& own)
    {
        if (run)
            return run->evidence(engine, gather);
        if (!own)
            own = gather();
        return *own;
    }
    // What `make` gives, made for the engine `engine` once for the whole run (one value of each
    // type for each engine). The reference lives as long as the share.
    template <class T>
    [[nodiscard]] const T& once(const void* engine, const std::function<T()>& make)
    {
        const std::lock_guard lock(mutex_);
        std::shared_ptr<const void>& made = made_[{engine, std::type_index(typeid(T))}];
        if (!made)
            made = std::make_shared<const T>(make());
        return *static_cast<const T*>(made.get());
    }

private:
    // Whether a reading made at `at` that took `cost` is to be made again now.
    [[nodiscard]] bool isStale(std::chrono::steady_clock::time_point at, std::chrono::steady_clock::duration cost,
                               std::chrono::milliseconds maxAge) const;

    // One reading of the rules for a home and root.
    struct RulesReading {
        std::shared_ptr<const SafetyBlocklistRules> rules;
        std::chrono::steady_clock::time_point at{};
        std::chrono::steady_clock::duration cost{};
    };

    Clock now_;
    std::chrono::milliseconds rulesAge_;
    std::mutex mutex_;
    std::optional<ProcessesInUse::Recent> inUse_;
    std::optional<RunningAppsSnapshot> apps_;
    std::chrono::steady_clock::time_point appsAt_{};
    std::chrono::steady_clock::duration appsCost_{};
    std::map<std::pair<const void*, std::type_index>, std::shared_ptr<const void>> made_;
    std::map<std::string, std::unique_ptr<const PlatformLocations>> places_;
    std::map<std::pair<std::string, std::string>, RulesReading> rules_;
};
