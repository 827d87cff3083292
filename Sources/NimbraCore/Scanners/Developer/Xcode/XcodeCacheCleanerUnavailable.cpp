// Simulators the tool lists as unavailable, offered together and deleted by the tool.
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Caches/CacheEntryScanner.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/Xcode/SimctlListing.h"

#include <QSet>
#include <QUuid>

namespace {

constexpr int namesShown = 3;

SafetyPolicyGuard devicesGuard(const FileURL& home)
{
    return SafetyPolicyGuard(DeletionOperationContext::of(DeletionOperationContext::Case::cliPrune), home,
                             FileURL::fromPath(QStringLiteral("/")), {});
}

// The same place by its folded key and by its exact spelling.
bool isSamePlace(const FileURL& a, const FileURL& b)
{
    return SafetyBlocklistRules::canonicalPathKey(a) == SafetyBlocklistRules::canonicalPathKey(b)
        && SafetyBlocklistRules::nativeComponents(a) == SafetyBlocklistRules::nativeComponents(b);
}

QString invalidSelection()
{
    return QStringLiteral("Invalid unavailable simulator selection.");
}

CleanupCandidate unavailableCandidate(const std::vector<XcodeCacheCleaner::UnavailableDevice>& devices,
                                      const FileURL& root, std::int64_t bytes)
{
    QStringList names;
    QStringList udids;
    for (const auto& device : devices) {
        if (names.size() < namesShown)
            names << device.name;
        udids << device.udid;
    }
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::xcodeAndSimulators;
    c.displayName = QString::number(devices.size()) + QStringLiteral(" unavailable simulators");
    c.subtitle = names.join(QStringLiteral(", "));
    c.url = root;
    c.allocatedBytes = bytes;
    c.safety = SafetyLevel::safe;
    c.deletionMethod = DeletionMethod::cliPrune;
    c.isSelectedByDefault = true;
    c.cliAction = CliCleanupAction::simctlUnavailable(udids);
    return c;
}

} // namespace

std::optional<std::vector<XcodeCacheCleaner::UnavailableDevice>>
XcodeCacheCleaner::parseUnavailableDevices(const QByteArray& json)
{
    std::vector<UnavailableDevice> devices;
    QSet<QString> taken;
    const bool readable = SimctlListing::visitDevices(json, [&](const QString&, const QJsonObject& device) {
        const auto udid = SimctlListing::text(device, QStringLiteral("udid"));
        if (!udid || !isValidRuntimeIdentifier(*udid))
            return;
        // Only what the tool plainly says is unavailable and shut down: a device whose entry says
        // less is left alone rather than deleted.
        if (device.value(QStringLiteral("isAvailable")) != QJsonValue(false)
            || SimctlListing::text(device, QStringLiteral("state")) != QStringLiteral("Shutdown"))
            return;
        if (taken.contains(udid->toUpper()))
            return;
        taken.insert(udid->toUpper());
        devices.push_back({*udid, SimctlListing::text(device, QStringLiteral("name")).value_or(*udid)});
    });
    if (!readable)
        return std::nullopt;
    return devices;
}

std::optional<CleanupCandidate> XcodeCacheCleaner::unavailableSimulators(std::int64_t baseBytes, QStringList& warnings,
                                                                         const ScanProgressHandler& onProgress,
                                                                         std::stop_token stop) const
{
    const FileURL root = simulatorDevicesRoot();
    try {
        (void)devicesGuard(home_).resolve(root);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    QString problem;
    const auto devices = readListing(simctl_.unavailableLister, parseUnavailableDevices, std::move(stop), problem);
    if (!devices) {
        warnings << QStringLiteral("Could not list simulators: ") + problem;
        return std::nullopt;
    }
    if (devices->empty())
        return std::nullopt;

    std::vector<ApfsSizeCalculator::Measurement> measured;
    std::int64_t total = 0;
    const int count = int(devices->size());
    for (int i = 0; i < count; ++i) {
        const UnavailableDevice& device = (*devices)[size_t(i)];
        measured.push_back(ApfsSizeCalculator::measure(root.appending(device.udid)));
        total += measured.back().bytes;
        if (onProgress) {
            onProgress({QStringLiteral("Checking unavailable simulators"), device.name, i + 1, count,
                        baseBytes + total, 0.76 + 0.08 * double(i + 1) / double(count)});
        }
    }
    // The devices go together, so a file two of them share counts once.
    const ApfsSizeCalculator::Measurement all = ApfsSizeCalculator::together(measured);
    CleanupCandidate made = unavailableCandidate(*devices, root, all.bytes);
    CleanerSupport::takeMeasured(made, all);
    CacheEntryScanner::appendUnreadable({all}, warnings);
    return made;
}

QStringList XcodeCacheCleaner::stillUnavailable(const QStringList& requested, std::stop_token stop) const
{
    QString problem;
    const auto listed = readListing(simctl_.unavailableLister, parseUnavailableDevices, std::move(stop), problem);
    if (!listed)
        throw std::runtime_error(problem.toStdString());
    QSet<QString> remaining;
    for (const UnavailableDevice& device : *listed)
        remaining.insert(device.udid.toUpper());
    QStringList kept;
    for (const QString& udid : requested) {
        if (remaining.remove(udid.toUpper()))
            kept << udid;
    }
    return kept;
}

CleanupItemOutcome XcodeCacheCleaner::deleteUnavailable(const CleanupCandidate& item, const QStringList& udids,
                                                        const RunningAppsSnapshot& snapshot,
                                                        std::stop_token stop) const
{
    if (isXcodeOrSimulatorActive(snapshot))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Xcode or Simulator is running; quit it first."));
    if (!isSamePlace(item.url, simulatorDevicesRoot()) || udids.isEmpty()
        || !std::all_of(udids.begin(), udids.end(), isValidRuntimeIdentifier))
        return outcome(item, OutcomeStatus::skipped, invalidSelection());
    try {
        const QStringList deletions = stillUnavailable(udids, stop);
        (void)devicesGuard(home_).resolve(item.url);
        if (deletions.isEmpty())
            return outcome(item, OutcomeStatus::skipped, QStringLiteral("Selected simulators are no longer unavailable."));
        for (const QString& udid : deletions) {
            if (stop.stop_requested())
                throw CancellationError();
            const ProcessOutput output = simctl_.deviceDeleter(udid, stop);
            if (output.exitCode != 0)
                return outcome(item, OutcomeStatus::failed, output.stderrText);
        }
        const QString message = QStringLiteral("Deleted %1 unavailable simulators.").arg(deletions.size());
        // Only a complete run frees what was measured; otherwise the share that went is unknown.
        const std::int64_t reclaimed = deletions.size() == udids.size() ? item.allocatedBytes : 0;
        return outcome(item, OutcomeStatus::succeeded, message, reclaimed);
    } catch (const SafetyViolationError& refusal) {
        return outcome(item, OutcomeStatus::skipped, refusal.errorDescription());
    } catch (const std::exception& error) {
        return outcome(item, OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
}
