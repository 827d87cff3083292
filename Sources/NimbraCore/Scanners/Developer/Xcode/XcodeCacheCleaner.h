#pragma once

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Infrastructure/Removal/RemovalWatch.h"
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"
#include "NimbraCore/Models/Cleanup/CleanupCategorySummary.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Metrics/RunningAppsSnapshot.h"
#include "NimbraCore/Models/Scanning/ScanFunctionTypes.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"
#include "NimbraCore/Scanners/Caches/CacheEntry.h"
#include "NimbraCore/Scanners/Developer/Xcode/SimulatorTool.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

// The engine of the "Xcode & Simulators" category: what Xcode and its simulators leave below
// home/Library/Developer (DerivedData, iOS DeviceSupport, archives), the CoreDevice installation
// cache, and, through the simulator tool, unavailable simulators, large simulator data and
// simulator runtimes. Plain folders are removed through the safety policy; simulators and
// runtimes only by the tool. Nothing is removed while Xcode or the Simulator runs.
//
// Public operations run one at a time (a private mutex) and block: call them from worker threads.
// The progress handler is called from the scanning thread and from measuring threads. The scan
// never deletes and never throws: problems become warnings. The clean never throws and gives one
// outcome per item it reached.
class XcodeCacheCleaner {
public:
    // A JSON listing of the simulator tool. Throws ProcessRunnerError or CancellationError.
    using Lister = std::function<QByteArray(std::stop_token stop)>;
    // Runs one tool action on a device or runtime identifier; the output whatever the exit status.
    using ToolAction = std::function<ProcessOutput(const QString& identifier, std::stop_token stop)>;

    // The simulator tool's operations. An empty function gets the default named beside it.
    struct SimulatorFunctions {
        Lister unavailableLister;   // runSimctlList
        Lister availableLister;     // runSimctlAvailableList; without live processes an empty listing
        ToolAction deviceEraser;    // runSimctlEraseDevice
        Lister runtimeLister;       // runSimctlRuntimeList; without live processes an empty listing
        ToolAction runtimeDeleter;  // runSimctlRuntimeDelete
        ToolAction deviceDeleter;   // runSimctlDeleteDevice
    };

    // A device the tool lists as unavailable.
    struct UnavailableDevice {
        QString udid; // as the tool printed it
        QString name; // the udid when the tool gave none
        friend bool operator==(const UnavailableDevice&, const UnavailableDevice&) = default;
    };

    // An available, shut-down device whose data folder the tool reports as large.
    struct AvailableSimulatorDevice {
        QString udid;
        QString name;
        QString runtimeName; // "iOS 18.2"
        FileURL dataPath;
        std::int64_t dataPathSize = 0;
        QString state; // always "Shutdown"
        std::optional<QDateTime> lastUsedAt;
        friend bool operator==(const AvailableSimulatorDevice&, const AvailableSimulatorDevice&) = default;
    };

    // A deletable simulator runtime image as the tool lists it.
    struct SimulatorRuntime {
        QString identifier;
        QString platform; // "iOS", "tvOS", "watchOS", "visionOS" or "Simulator"
        QString version;
        QString build;
        std::int64_t sizeBytes = 0; // > 0
        bool deletable = true;
        std::optional<QDateTime> lastUsedAt;
        FileURL path;
        QString state;
        friend bool operator==(const SimulatorRuntime&, const SimulatorRuntime&) = default;
    };

    static constexpr std::int64_t erasableSimulatorMinimumBytes = 100'000'000;
    static constexpr std::chrono::seconds unavailableListTimeout{10};
    static constexpr std::chrono::seconds availableListTimeout{15};
    static constexpr std::chrono::seconds runtimeListTimeout{15};
    static constexpr std::chrono::seconds deviceDeleteTimeout{60};
    static constexpr std::chrono::seconds deviceEraseTimeout{120};
    static constexpr std::chrono::seconds runtimeDeleteTimeout{180};

    // mergesLiveProcesses: every snapshot the cleaner receives gains the executables of all running
    // processes (read through `processes`), and the default available-device and runtime listers
    // run the tool; when false those two listers answer empty listings. `tool` serves every
    // default function.
    XcodeCacheCleaner(FileURL homeDirectory, TrashFunction trash, SimulatorFunctions simctl, bool mergesLiveProcesses,
                      SimulatorTool tool = SimulatorTool::live(),
                      RunningProcessInspector::Enumerator processes = RunningProcessInspector::live());

    // home/Library/Developer.
    [[nodiscard]] FileURL developer() const;

    // One summary of kind xcodeAndSimulators titled "Xcode & Simulators", largest first (equal
    // sizes in sub-scan order). Stopping ends the folder listings and a running tool listing early;
    // the summary is still returned.
    [[nodiscard]] CleanupCategorySummary scan(const RunningAppsSnapshot& activeProcesses,
                                              const ScanProgressHandler& onProgress = {}, std::stop_token stop = {});

    // Simulator runtimes after every other item; each item with a fresh, widened snapshot from the
    // provider. Stop ends a running tool action (its outcome fails) and starts no further item.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const RunningAppsProvider& processProvider,
                                                        std::stop_token stop = {}, const RemovalWatch& watch = {});

    // Xcode, xcodebuild or devicectl runs.
    [[nodiscard]] static bool isXcodeActive(const RunningAppsSnapshot& snapshot);
    // Xcode, or the Simulator, launchd_sim or simctl runs.
    [[nodiscard]] static bool isXcodeOrSimulatorActive(const RunningAppsSnapshot& snapshot);
    // The test of every device and runtime identifier before it reaches a command line: a UUID in
    // the 8-4-4-4-12 grouping, nothing else (no blank, no leading "-").
    [[nodiscard]] static bool isValidRuntimeIdentifier(const QString& text);

    // --- The simulator tool's commands (arguments after xcrun) ------------------------------------
    [[nodiscard]] static const QStringList& simctlListArguments();
    [[nodiscard]] static const QStringList& simctlAvailableListArguments();
    [[nodiscard]] static const QStringList& simctlRuntimeListArguments();
    [[nodiscard]] static QStringList simctlDeleteArguments(const QString& udid);
    [[nodiscard]] static QStringList simctlEraseArguments(const QString& udid);
    [[nodiscard]] static QStringList simctlRuntimeDeleteArguments(const QString& identifier);

    // The live operations. Without the tool a listing is empty ({"devices":{}} or {}) and nothing
    // runs; an action fails with ProcessRunnerError::spawnFailed("xcrun simctl", ...). A listing
    // whose tool exits non-zero throws spawnFailed with the command's label and the exit status.
    [[nodiscard]] static QByteArray runSimctlList(const SimulatorTool& tool, std::stop_token stop = {});
    [[nodiscard]] static QByteArray runSimctlAvailableList(const SimulatorTool& tool, std::stop_token stop = {});
    [[nodiscard]] static QByteArray runSimctlRuntimeList(const SimulatorTool& tool, std::stop_token stop = {});
    [[nodiscard]] static ProcessOutput runSimctlDeleteDevice(const SimulatorTool& tool, const QString& udid,
                                                             std::stop_token stop = {});
    [[nodiscard]] static ProcessOutput runSimctlEraseDevice(const SimulatorTool& tool, const QString& udid,
                                                            std::stop_token stop = {});
    [[nodiscard]] static ProcessOutput runSimctlRuntimeDelete(const SimulatorTool& tool, const QString& identifier,
                                                              std::stop_token stop = {});

    // --- Listing parsers (pure) -------------------------------------------------------------------
    // None when the listing cannot be read at all (not JSON, truncated, or not of the tool's shape);
    // single entries that lack what is needed are left out.
    //
    // Devices listed as unavailable ("isAvailable" false) and shut down, runtime keys in text order,
    // the first spelling of a udid (compared in upper case) kept.
    [[nodiscard]] static std::optional<std::vector<UnavailableDevice>> parseUnavailableDevices(const QByteArray& json);
    // Available, shut-down devices of at least erasableSimulatorMinimumBytes, largest first, equal
    // sizes by udid.
    [[nodiscard]] static std::optional<std::vector<AvailableSimulatorDevice>>
    parseAvailableDevices(const QByteArray& json, const FileURL& homeDirectory);
    // Deletable runtimes of a positive size, largest first, equal sizes by identifier.
    [[nodiscard]] static std::optional<std::vector<SimulatorRuntime>> parseSimulatorRuntimes(const QByteArray& json);
    // The state of every device a device listing names, by upper-cased udid ("" when the device has
    // no state text); none when the listing cannot be read.
    [[nodiscard]] static std::optional<QHash<QString, QString>> listedDeviceStates(const QByteArray& json);

    // The description of a listing that parses to none, after "Could not list …: ".
    [[nodiscard]] static QString unreadableListingDescription();

private:
    using Candidates = std::vector<CleanupCandidate>;

    // The parsed listing; none with the reason in `problem` when the tool failed or its listing
    // could not be read.
    template <class Parse>
    static auto readListing(const Lister& lister, const Parse& parse, std::stop_token stop, QString& problem)
        -> decltype(parse(QByteArray()))
    {
        try {
            auto parsed = parse(lister(std::move(stop)));
            if (!parsed)
                problem = unreadableListingDescription();
            return parsed;
        } catch (const std::exception& error) {
            problem = QString::fromUtf8(error.what());
            return std::nullopt;
        }
    }

    [[nodiscard]] static CleanupItemOutcome outcome(const CleanupCandidate& item, OutcomeStatus status,
                                                    const QString& message, std::int64_t reclaimedBytes = 0);

    // A folder below developer() whose children are offered one by one.
    struct FolderSpec {
        const char* folder;
        const char* title; // of the phase ("Scanning " + title) and of each candidate
        double start;      // progress at the phase's opening
        double span;       // progress added by the whole listing
        SafetyLevel safety;
        bool selected;
        std::optional<QString> note;
    };

    [[nodiscard]] Candidates scanFolder(const FolderSpec& spec, std::int64_t baseBytes, QStringList& warnings,
                                        const ScanProgressHandler& onProgress, std::stop_token stop) const;
    [[nodiscard]] std::optional<CleanupCandidate> candidate(const CacheEntry& entry, const QString& title,
                                                            SafetyLevel safety, bool selected,
                                                            const std::optional<QString>& note,
                                                            QStringList& warnings) const;
    // A folder or bundle offered for plain removal (to the Trash, or permanently).
    [[nodiscard]] static CleanupCandidate folderEntryCandidate(const QString& displayName, const FileURL& url,
                                                               std::int64_t bytes, std::optional<QDateTime> modified,
                                                               SafetyLevel safety, bool selected,
                                                               const std::optional<QString>& note);
    [[nodiscard]] Candidates scanXcodeArchives(bool active, std::int64_t baseBytes, QStringList& warnings,
                                               const ScanProgressHandler& onProgress) const;
    [[nodiscard]] Candidates scanCoreDeviceCaches(bool active, std::int64_t baseBytes, QStringList& warnings,
                                                  const ScanProgressHandler& onProgress) const;
    [[nodiscard]] std::optional<CleanupCandidate> unavailableSimulators(std::int64_t baseBytes, QStringList& warnings,
                                                                        const ScanProgressHandler& onProgress,
                                                                        std::stop_token stop) const;
    [[nodiscard]] Candidates scanErasableSimulators(bool active, std::int64_t baseBytes, QStringList& warnings,
                                                    const ScanProgressHandler& onProgress, std::stop_token stop) const;
    [[nodiscard]] Candidates scanSimulatorRuntimes(bool active, std::int64_t baseBytes, QStringList& warnings,
                                                   const ScanProgressHandler& onProgress, std::stop_token stop) const;

    [[nodiscard]] CleanupItemOutcome cleanOne(const CleanupCandidate& item, const RunningAppsSnapshot& snapshot,
                                              bool permanentlyDelete, std::stop_token stop,
                                              const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome removeFolderEntry(const CleanupCandidate& item, const RunningAppsSnapshot& snapshot,
                                                       bool permanentlyDelete, const RemovalWatch& watch) const;
    [[nodiscard]] CleanupItemOutcome deleteUnavailable(const CleanupCandidate& item, const QStringList& udids,
                                                       const RunningAppsSnapshot& snapshot, std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome eraseSimulatorDevice(const CleanupCandidate& item, const QString& udid,
                                                          const RunningAppsSnapshot& snapshot,
                                                          std::stop_token stop) const;
    [[nodiscard]] CleanupItemOutcome deleteSimulatorRuntime(const CleanupCandidate& item, const QString& identifier,
                                                            const RunningAppsSnapshot& snapshot,
                                                            std::stop_token stop) const;

    // Whether home/Library/Developer holds "Xcode" or "CoreSimulator/Devices" (whatever their type).
    [[nodiscard]] bool hasSimulatorData() const;
    // home/Library/Developer/CoreSimulator/Devices.
    [[nodiscard]] FileURL simulatorDevicesRoot() const;
    // The udids of `requested` the tool still lists as unavailable, each once, as written there.
    [[nodiscard]] QStringList stillUnavailable(const QStringList& requested, std::stop_token stop) const;
    // Why the device may not be erased now, from a fresh listing; none when it may.
    [[nodiscard]] std::optional<CleanupItemOutcome> eraseRefusal(const CleanupCandidate& item, const QString& udid,
                                                                 std::stop_token stop) const;

    FileURL home_;
    TrashFunction trash_;
    SimulatorFunctions simctl_;
    bool mergesLiveProcesses_;
    RunningProcessInspector::Enumerator processes_;
    std::mutex mutex_;
};
