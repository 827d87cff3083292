/*
 * Finds what Xcode and the simulators leave on disk and removes the items chosen from it. A scan
 * takes one process snapshot, derives from it whether Xcode or a simulator is active, and runs its
 * phases in a fixed order, each adding candidates to one summary and warnings to one list.
 * Cleaning sends each item either to a simctl operation or to a guarded folder removal, depending
 * on the item's CLI action. Both entry points hold the same mutex for their whole run, so a scan
 * and a clean on one object never overlap.
 */
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"

#include <QUuid>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <iterator>

namespace {

using Case = DeletionOperationContext::Case;

using X = XcodeCacheCleaner;

// The text is copied into the lister, which gives the same bytes on every call and ignores the
// stop token.
X::Lister fixedListing(const char* json)
{
    return [bytes = QByteArray(json)](std::stop_token) { return bytes; };
}

// The operation is a template argument, so one wrapper serves every listing function. The tool is
// captured by value because the lister outlives the constructor parameter it was made from.
template <auto run>
X::Lister simulatorListing(const SimulatorTool& tool)
{
    return [tool](std::stop_token stop) { return run(tool, std::move(stop)); };
}

template <auto run>
X::ToolAction actionOf(const SimulatorTool& tool)
{
    return [tool](const QString& identifier, std::stop_token stop) { return run(tool, identifier, std::move(stop)); };
}

// The tool's own operations wherever the caller gave none. Without live processes (tests, previews)
// the two listings that only add offers answer empty instead of running the tool.
X::SimulatorFunctions withDefaults(X::SimulatorFunctions f, bool live, const SimulatorTool& tool)
{
    // Unlike the two listings below, this default runs the tool whatever `live` says. A caller
    // that must not start a process has to supply its own lister here, and its own functions for
    // the three actions that follow.
    if (!f.unavailableLister)
        f.unavailableLister = simulatorListing<&X::runSimctlList>(tool);
    if (!f.availableLister)
        f.availableLister = live ? simulatorListing<&X::runSimctlAvailableList>(tool) : fixedListing(R"({"devices":{}})");
    if (!f.runtimeLister)
        f.runtimeLister = live ? simulatorListing<&X::runSimctlRuntimeList>(tool) : fixedListing("{}");
    if (!f.deviceEraser)
        f.deviceEraser = actionOf<&X::runSimctlEraseDevice>(tool);
    if (!f.runtimeDeleter)
        f.runtimeDeleter = actionOf<&X::runSimctlRuntimeDelete>(tool);
    if (!f.deviceDeleter)
        f.deviceDeleter = actionOf<&X::runSimctlDeleteDevice>(tool);
    return f;
}

// The identifier must match exactly, including case. Apps without a bundle identifier are passed
// over, so command line tools have to be recognized by executable name through runsAny.
bool hasApplication(const RunningAppsSnapshot& snapshot, const char* bundleID)
{
    return std::any_of(snapshot.apps.begin(), snapshot.apps.end(), [bundleID](const RunningAppProcessInfo& app) {
        return app.bundleID && *app.bundleID == QLatin1String(bundleID);
    });
}

template <size_t N>
bool runsAny(const RunningAppsSnapshot& snapshot, const std::array<const char*, N>& names)
{
    return std::any_of(names.begin(), names.end(), [&snapshot](const char* name) {
        return RunningProcessInspector::isRunning(QString::fromLatin1(name), snapshot.executablePaths);
    });
}

const QString& xcodeRunningNote()
{
    static const QString note = QStringLiteral("Xcode is running; quit it before cleaning.");
    return note;
}

} // namespace

// The simulator functions are completed once, here, so the rest of the class can call each of them
// without testing for an empty one. The mergesLiveProcesses flag has two effects: it selects the
// default listers, and it is handed on with every process snapshot that scan and clean take.
XcodeCacheCleaner::XcodeCacheCleaner(FileURL homeDirectory, TrashFunction trash, SimulatorFunctions simctl,
                                     bool mergesLiveProcesses, SimulatorTool tool,
                                     RunningProcessInspector::Enumerator processes)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)),
      simctl_(withDefaults(std::move(simctl), mergesLiveProcesses, tool)), mergesLiveProcesses_(mergesLiveProcesses),
      processes_(std::move(processes))
{
}

FileURL XcodeCacheCleaner::developer() const
{
    return home_.appendingNative("Library/Developer");
}

FileURL XcodeCacheCleaner::simulatorDevicesRoot() const
{
    return developer().appendingNative("CoreSimulator/Devices");
}

QString XcodeCacheCleaner::unreadableListingDescription()
{
    return QStringLiteral("The simulator tool's listing could not be read.");
}

CleanupItemOutcome XcodeCacheCleaner::outcome(const CleanupCandidate& item, OutcomeStatus status,
                                              const QString& message, std::int64_t reclaimedBytes)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, reclaimedBytes, status, message);
}

// A build started from a terminal counts as well: xcodebuild or devicectl alone is enough, without
// the Xcode app.
bool XcodeCacheCleaner::isXcodeActive(const RunningAppsSnapshot& snapshot)
{
    static constexpr std::array<const char*, 3> executables{"Xcode", "xcodebuild", "devicectl"};
    return hasApplication(snapshot, "com.apple.dt.Xcode") || runsAny(snapshot, executables);
}

// This is the wider of the two tests. It holds whenever isXcodeActive does, so an item guarded by
// it is also guarded against a running Xcode.
bool XcodeCacheCleaner::isXcodeOrSimulatorActive(const RunningAppsSnapshot& snapshot)
{
    static constexpr std::array<const char*, 3> executables{"Simulator", "launchd_sim", "simctl"};
    return isXcodeActive(snapshot) || hasApplication(snapshot, "com.apple.iphonesimulator")
        || runsAny(snapshot, executables);
}

// --- Scan ----------------------------------------------------------------------------------------

CleanupCategorySummary XcodeCacheCleaner::scan(const RunningAppsSnapshot& activeProcesses,
                                               const ScanProgressHandler& onProgress, std::stop_token stop)
{
    // Held until the summary is complete. The scan helpers called below run under this lock and
    // must not take it again.
    std::lock_guard lock(mutex_);
    // All phases share this one snapshot, so Xcode cannot count as running for one folder and as
    // closed for the next. Cleaning does not rely on it and judges each item by the snapshot it is
    // handed then.
    const RunningAppsSnapshot snapshot = CleanerSupport::withLiveProcesses(activeProcesses, mergesLiveProcesses_, processes_);
    const bool xcodeActive = isXcodeActive(snapshot);
    const bool simulatorActive = isXcodeOrSimulatorActive(snapshot);
    CleanupCategorySummary summary{CleanupCategoryKind::xcodeAndSimulators, QStringLiteral("Xcode & Simulators"), {}, {}};
    QStringList& warnings = summary.warnings;
    const auto append = [&summary](Candidates&& more) {
        std::move(more.begin(), more.end(), std::back_inserter(summary.candidates));
    };

    // The two fractions are where this phase starts on the progress scale and how much of it the
    // phase covers: 0.05 plus 0.30 ends at 0.35, where iOS DeviceSupport begins. While Xcode runs,
    // the entries are still listed, but as caution, unselected and with the note; otherwise they
    // are safe and selected.
    const FolderSpec derivedData{"Xcode/DerivedData", "DerivedData", 0.05, 0.30,
                                 xcodeActive ? SafetyLevel::caution : SafetyLevel::safe, !xcodeActive,
                                 xcodeActive ? std::optional(xcodeRunningNote()) : std::nullopt};
    append(scanFolder(derivedData, 0, warnings, onProgress, stop));
    const FolderSpec deviceSupport{"Xcode/iOS DeviceSupport", "iOS DeviceSupport", 0.35, 0.18, SafetyLevel::caution,
                                   false, QStringLiteral("Symbols are re-copied from a device on next connect.")};
    // The bytes found so far are passed as the base, so the running total shown to the user goes
    // on from the earlier phases instead of starting again at zero.
    append(scanFolder(deviceSupport, summary.totalBytes(), warnings, onProgress, stop));
    append(scanXcodeArchives(xcodeActive, summary.totalBytes(), warnings, onProgress));
    append(scanCoreDeviceCaches(xcodeActive, summary.totalBytes(), warnings, onProgress));

    CleanerSupport::PhaseProgress(QStringLiteral("Checking unavailable simulators"), onProgress)
        .open(summary.totalBytes(), 0.76);
    // This phase gives at most one candidate, which covers unavailable devices together, whereas
    // the other phases return lists.
    if (auto unavailable = unavailableSimulators(summary.totalBytes(), warnings, onProgress, stop))
        summary.candidates.push_back(std::move(*unavailable));
    // Simulator items depend on the wider flag, because an open Simulator matters here even when
    // Xcode itself is closed.
    append(scanErasableSimulators(simulatorActive, summary.totalBytes(), warnings, onProgress, stop));
    append(scanSimulatorRuntimes(simulatorActive, summary.totalBytes(), warnings, onProgress, stop));

    // Sorting has to wait for the last phase, since each one appends its own finds behind those of
    // the phases before it.
    CleanerSupport::sortLargestFirst(summary.candidates);
    return summary;
}

XcodeCacheCleaner::Candidates XcodeCacheCleaner::scanFolder(const FolderSpec& spec, std::int64_t baseBytes,
                                                            QStringList& warnings,
                                                            const ScanProgressHandler& onProgress,
                                                            std::stop_token stop) const
{
    const QString title = QString::fromUtf8(spec.title);
    const CleanerSupport::PhaseProgress progress(QStringLiteral("Scanning ") + title, onProgress);
    progress.open(baseBytes, spec.start);
    // Maps the entries measured so far onto this phase's share of the scale. For DerivedData, 3 of
    // 12 entries give 0.05 + 0.30 * 0.25 = 0.125. Raising the total to at least 1 avoids a
    // division by zero.
    const auto onItem = [&](const FileURL& url, std::int64_t, int measured, int total, std::int64_t running) {
        progress.item(url, measured, total, baseBytes + running,
                      spec.start + spec.span * double(measured) / double(std::max(total, 1)));
    };
    const EntryScan listing =
        CacheEntryScanner::scan(developer().appendingNative(spec.folder), true, {}, onItem, std::move(stop));
    // The warnings of the listing go in first; refusals by the safety policy follow as the entries
    // are turned into candidates.
    warnings.append(listing.warnings);
    Candidates found;
    for (const CacheEntry& entry : listing.entries) {
        if (auto made = candidate(entry, title, spec.safety, spec.selected, spec.note, warnings))
            found.push_back(std::move(*made));
    }
    return found;
}

std::optional<CleanupCandidate> XcodeCacheCleaner::candidate(const CacheEntry& entry, const QString& title,
                                                             SafetyLevel safety, bool selected,
                                                             const std::optional<QString>& note,
                                                             QStringList& warnings) const
{
    // The guard uses the same context, home and system root as the removal in removeFolderEntry,
    // so an entry is judged here under the context it would later be removed in. Change them
    // together, or the scan may offer items that the removal refuses.
    const SafetyPolicyGuard guard(DeletionOperationContext::of(Case::xcodeCache), home_, CleanerSupport::systemRoot(), {});
    // A refused entry is left out of the candidates, but its reason reaches the user as a warning.
    if (auto refusal = CleanerSupport::scanRefusal(guard, entry.url)) {
        warnings.append(*refusal);
        return std::nullopt;
    }
    CleanupCandidate made = folderEntryCandidate(title + QStringLiteral(" / ") + entry.url.lastComponent(), entry.url,
                                                 entry.bytes, entry.modifiedAt, safety, selected, note);
    CleanerSupport::takeMeasured(made, entry.footprint, entry.unreadable, entry.heldElsewhere,
                                 entry.sharedEstimated);
    return made;
}

// Builds the candidate for an item that is removed as a folder rather than through simctl. The
// empty CLI action is what makes cleanOne send it to removeFolderEntry. Each call makes a new
// identifier, so the same folder has a different one after another scan.
CleanupCandidate XcodeCacheCleaner::folderEntryCandidate(const QString& displayName, const FileURL& url,
                                                         std::int64_t bytes, std::optional<QDateTime> modified,
                                                         SafetyLevel safety, bool selected,
                                                         const std::optional<QString>& note)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::xcodeAndSimulators;
    c.displayName = displayName;
    c.subtitle = url.path();
    c.url = url;
    c.allocatedBytes = bytes;
    c.modifiedAt = std::move(modified);
    c.safety = safety;
    c.deletionMethod = DeletionMethod::trash;
    c.isSelectedByDefault = selected;
    c.warningNote = note;
    c.cliAction = CliCleanupAction::none();
    return c;
}

bool XcodeCacheCleaner::hasSimulatorData() const
{
    struct stat st {};
    const FileURL developerFolder = developer();
    // One of the two paths is enough. Only existence is tested, following links, and a path that
    // cannot be examined counts as absent.
    return ::stat(developerFolder.appendingNative("Xcode").c_str(), &st) == 0
        || ::stat(simulatorDevicesRoot().c_str(), &st) == 0;
}

// --- Clean ---------------------------------------------------------------------------------------

std::vector<CleanupItemOutcome> XcodeCacheCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                         bool permanentlyDelete,
                                                         const RunningAppsProvider& processProvider,
                                                         std::stop_token stop, const RemovalWatch& watch)
{
    std::lock_guard lock(mutex_);
    // A runtime removed before its devices would leave them unavailable before their own turn.
    std::vector<CleanupCandidate> ordered = items;
    // Moves runtime deletions behind everything else and keeps the given order within both groups:
    // runtime A, erase B, folder C, runtime D becomes B, C, A, D. The sorting is done on a copy,
    // so the caller's list stays as it was.
    std::stable_partition(ordered.begin(), ordered.end(),
                          [](const CleanupCandidate& item) { return !item.cliAction.isSimulatorRuntime(); });
    const auto cleanOneItem = [&](const CleanupCandidate& item, const RunningAppsSnapshot& fresh) {
        return cleanOne(item, fresh, permanentlyDelete, stop, watch);
    };
    return CleanerSupport::cleanEach(ordered, processProvider, mergesLiveProcesses_, processes_, stop, cleanOneItem);
}

// Chooses the operation by the item's CLI action alone; path and name play no part. The simctl
// operations receive the stop token, while a folder removal receives the permanent flag and the
// watch instead.
CleanupItemOutcome XcodeCacheCleaner::cleanOne(const CleanupCandidate& item, const RunningAppsSnapshot& snapshot,
                                               bool permanentlyDelete, std::stop_token stop,
                                               const RemovalWatch& watch) const
{
    const CliCleanupAction& action = item.cliAction;
    switch (action.kind()) {
    case CliCleanupAction::Case::simctlUnavailable:
        return deleteUnavailable(item, action.deviceIdentifiers(), snapshot, std::move(stop));
    case CliCleanupAction::Case::simctlEraseDevice:
        return eraseSimulatorDevice(item, action.identifier(), snapshot, std::move(stop));
    case CliCleanupAction::Case::simctlRuntime:
        return deleteSimulatorRuntime(item, action.identifier(), snapshot, std::move(stop));
    default:
        return removeFolderEntry(item, snapshot, permanentlyDelete, watch);
    }
}

CleanupItemOutcome XcodeCacheCleaner::removeFolderEntry(const CleanupCandidate& item, const RunningAppsSnapshot& snapshot,
                                                        bool permanentlyDelete, const RemovalWatch& watch) const
{
    // Both paths are compared as canonical keys, so different spellings of one location are meant
    // to meet in the same text.
    const QString key = SafetyBlocklistRules::canonicalPathKey(item.url);
    const QString coreKey = SafetyBlocklistRules::canonicalPathKey(developer().appendingNative("CoreSimulator"));
    // This check comes before the one for a running Xcode and does not depend on any process:
    // simulator data is never removed as plain folders here, only through the simctl actions.
    if (SafetyBlocklistRules::isAtOrBelow(key, coreKey))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Use simctl for CoreSimulator cleanup."));
    // The first three markers end in a slash and so match entries inside those folders, such as
    // ".../xcode/deriveddata/app-1", not the folders themselves. The last one matches anywhere in
    // the path. The search is case-sensitive, so the markers must stay in the lower case form of
    // the key.
    static constexpr std::array<const char*, 4> xcodeOwned{"/xcode/deriveddata/", "/xcode/ios devicesupport/",
                                                           "/xcode/archives/", "com.apple.coredevice.coredeviceservice"};
    const bool ownedByXcode = std::any_of(xcodeOwned.begin(), xcodeOwned.end(),
                                          [&key](const char* marker) { return key.contains(QLatin1String(marker)); });
    // Xcode may have been started since the scan, so the snapshot handed over for cleaning
    // decides, not the safety level or note stored in the candidate.
    if (ownedByXcode && isXcodeActive(snapshot))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Xcode is running; quit it first."));
    // Items outside the marked folders get here even while Xcode runs; the executable paths are
    // passed along so that the removal has the process state too.
    return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::xcodeCache), home_, CleanerSupport::systemRoot(),
                                  snapshot.executablePaths, permanentlyDelete, trash_, false, {}, watch);
}
