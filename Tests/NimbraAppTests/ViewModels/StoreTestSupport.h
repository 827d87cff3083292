#pragma once

#include "NimbraApp/Shell/HostActions.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"
#include "NimbraCore/Uninstaller/Removal/UninstallWatch.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PreferencesFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// Counts of the services the store called, and what it handed them.
struct ServiceCalls {
    int detect = 0;
    int volume = 0;
    int fullDiskAccess = 0;
    int setRetention = 0;
    std::vector<FileURL> lastDetectedRoots;
    std::int64_t lastRetention = -1;
};

// Fakes of the engine services a store requires, for a test that does not examine them: the
// loads and searches find nothing, as on a machine with nothing installed, and a clean or a removal,
// which a test sets up itself when it runs one, fails the test.
inline void addIdleEngineServices(CleanerServices& services)
{
    using Outcomes = CleanerServices::Outcomes;
    using Apps = CleanerServices::Apps;
    using Leftovers = CleanerServices::Leftovers;
    services.loadInstalledApps = [] { return Apps{}; };
    services.findLeftovers = [](const InstalledAppRecord&, const Apps&, std::stop_token) { return AppLeftoverSearch{}; };
    services.inspectAppBundle = [](const InstalledAppRecord&, const Apps&, std::stop_token) {
        return AppBundleInspection::empty();
    };
    services.scanOrphanedLeftovers = [](const Apps&, const RunningAppsSnapshot&, std::stop_token) {
        return OrphanedLeftoverSearch{};
    };
    services.loadCLITools = [](std::stop_token) { return CLIToolScanResult::empty(); };
    services.findCLIToolLeftovers = [](const CLIToolRecord&, const std::vector<CLIToolRecord>&, bool, std::stop_token) {
        return Leftovers{};
    };
    services.cleanItem = [](const CleanupCandidate& candidate, const CleanupOptions&) {
        ADD_FAILURE() << "the test cleans " << candidate.displayName.toStdString() << " without a cleaner of its own";
        return Outcomes{};
    };
    services.uninstall = [](const InstalledAppRecord& app, const Leftovers&, bool, const RunningAppsSnapshot&,
                            const UninstallWatch&, const CleanerServices::Plan&) {
        ADD_FAILURE() << "the test uninstalls " << app.displayName.toStdString() << " without an uninstaller of its own";
        return Outcomes{};
    };
    services.removeOrphanedLeftovers = [](const Leftovers&, bool, const RunningAppsSnapshot&, const UninstallWatch&) {
        ADD_FAILURE() << "the test removes orphaned leftovers without a removal of its own";
        return Outcomes{};
    };
    services.uninstallCLITool = [](const CLIToolRecord& record, const Leftovers&, bool, std::stop_token) {
        ADD_FAILURE() << "the test uninstalls " << record.name.toStdString() << " without an uninstaller of its own";
        return Outcomes{};
    };
}

// Services over `home` that report fixed answers and count their calls, with idle engine services.
inline CleanerServices countingServices(const FileURL& home, const std::shared_ptr<ServiceCalls>& calls,
                                        DetectedDeveloperEnvironment detected = {},
                                        std::optional<VolumeSpaceSnapshot> volume = std::nullopt,
                                        FullDiskAccessStatus access = FullDiskAccessStatus::indeterminate)
{
    CleanerServices services;
    services.home = home;
    services.detectDeveloperEnvironment = [calls, detected](const std::vector<FileURL>& roots) {
        ++calls->detect;
        calls->lastDetectedRoots = roots;
        return detected;
    };
    services.volumeSnapshot = [calls, volume] {
        ++calls->volume;
        return volume;
    };
    services.fullDiskAccess = [calls, access] {
        ++calls->fullDiskAccess;
        return access;
    };
    services.setAISessionRetentionDays = [calls](std::int64_t days) {
        ++calls->setRetention;
        calls->lastRetention = days;
    };
    addIdleEngineServices(services);
    return services;
}

// Counts the emissions of one signal for as long as it lives.
class SignalCounter {
public:
    template <class Sender, class Signal>
    SignalCounter(const Sender* sender, Signal signal)
    {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    [[nodiscard]] int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Lets the store emit the change signals of the turn just ended.
inline void finishTurn()
{
    QCoreApplication::sendPostedEvents();
}

inline CleanupCandidate makeCandidate(CleanupCategoryKind kind, std::int64_t bytes, SafetyLevel safety,
                                      bool selectedByDefault = false, const QString& name = QStringLiteral("item"))
{
    CleanupCandidate candidate;
    candidate.id = QUuid::createUuid();
    candidate.category = kind;
    candidate.displayName = name;
    candidate.url = FileURL::fromPath(QStringLiteral("/data/") + name);
    candidate.allocatedBytes = bytes;
    candidate.safety = safety;
    candidate.isSelectedByDefault = selectedByDefault;
    return candidate;
}

inline CleanupCategorySummary makeSummary(CleanupCategoryKind kind, std::vector<CleanupCandidate> candidates,
                                          QStringList warnings = {})
{
    return CleanupCategorySummary{kind, rawValue(kind), std::move(candidates), std::move(warnings)};
}
