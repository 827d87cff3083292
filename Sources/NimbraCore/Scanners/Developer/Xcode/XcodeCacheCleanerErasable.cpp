// Available simulators with a large data folder, offered for erasure by the tool.
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/Xcode/SimctlListing.h"

#include <QUuid>

#include <sys/stat.h>

#include <algorithm>

namespace {

// "com.apple.CoreSimulator.SimRuntime.iOS-18-2" reads "iOS 18.2"; other keys stay as they are.
QString runtimeName(const QString& key)
{
    static const QString prefix = QStringLiteral("com.apple.CoreSimulator.SimRuntime.");
    if (!key.startsWith(prefix))
        return key;
    const QString rest = key.mid(prefix.size());
    QStringList pieces = rest.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return rest;
    const QString platform = pieces.takeFirst();
    return platform + QLatin1Char(' ') + pieces.join(QLatin1Char('.'));
}

// The last use, else the last boot; a text that is not a date gives none.
std::optional<QDateTime> lastUse(const QJsonObject& device)
{
    if (const auto used = SimctlListing::text(device, QStringLiteral("lastUsedAt")))
        return SimctlListing::internetDate(*used);
    return SimctlListing::date(device, QStringLiteral("lastBootedAt"));
}

CleanupCandidate erasableCandidate(const XcodeCacheCleaner::AvailableSimulatorDevice& device, bool active)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::xcodeAndSimulators;
    c.displayName = QStringLiteral("Simulator Data / %1 (%2)").arg(device.name, device.runtimeName);
    c.subtitle = device.dataPath.path();
    c.url = device.dataPath;
    c.allocatedBytes = device.dataPathSize;
    c.modifiedAt = device.lastUsedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::cliPrune;
    c.isSelectedByDefault = false;
    c.warningNote = active ? QStringLiteral("Xcode or Simulator is running; quit it before erasing simulators.")
                           : QStringLiteral("Erases all apps and data on this simulator via simctl erase. "
                                            "The simulator device stays available.");
    c.cliAction = CliCleanupAction::simctlEraseDevice(device.udid);
    return c;
}

bool entryExists(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0;
}

} // namespace

std::optional<std::vector<XcodeCacheCleaner::AvailableSimulatorDevice>>
XcodeCacheCleaner::parseAvailableDevices(const QByteArray& json, const FileURL& homeDirectory)
{
    const FileURL devicesRoot = homeDirectory.appendingNative("Library/Developer/CoreSimulator/Devices");
    std::vector<AvailableSimulatorDevice> devices;
    const bool readable = SimctlListing::visitDevices(json, [&](const QString& key, const QJsonObject& device) {
        const auto udid = SimctlListing::text(device, QStringLiteral("udid"));
        const auto size = SimctlListing::integer(device, QStringLiteral("dataPathSize"));
        if (device.value(QStringLiteral("isAvailable")) != QJsonValue(true)
            || SimctlListing::text(device, QStringLiteral("state")) != QStringLiteral("Shutdown") || !udid
            || !isValidRuntimeIdentifier(*udid) || !size || *size < erasableSimulatorMinimumBytes)
            return;
        const auto dataPath = SimctlListing::text(device, QStringLiteral("dataPath"));
        devices.push_back({*udid, SimctlListing::text(device, QStringLiteral("name")).value_or(*udid), runtimeName(key),
                           dataPath ? FileURL::fromPath(*dataPath) : devicesRoot.appending(*udid + QStringLiteral("/data")),
                           *size, QStringLiteral("Shutdown"), lastUse(device)});
    });
    if (!readable)
        return std::nullopt;
    std::stable_sort(devices.begin(), devices.end(), [](const auto& a, const auto& b) {
        return a.dataPathSize != b.dataPathSize ? a.dataPathSize > b.dataPathSize : a.udid < b.udid;
    });
    return devices;
}

std::optional<QHash<QString, QString>> XcodeCacheCleaner::listedDeviceStates(const QByteArray& json)
{
    QHash<QString, QString> states;
    const bool readable = SimctlListing::visitDevices(json, [&states](const QString&, const QJsonObject& device) {
        if (const auto udid = SimctlListing::text(device, QStringLiteral("udid")))
            states.insert(udid->toUpper(), SimctlListing::text(device, QStringLiteral("state")).value_or(QString()));
    });
    if (!readable)
        return std::nullopt;
    return states;
}

XcodeCacheCleaner::Candidates XcodeCacheCleaner::scanErasableSimulators(bool active, std::int64_t baseBytes,
                                                                        QStringList& warnings,
                                                                        const ScanProgressHandler& onProgress,
                                                                        std::stop_token stop) const
{
    if (!hasSimulatorData())
        return {};
    CleanerSupport::PhaseProgress(QStringLiteral("Checking simulator device data"), onProgress).open(baseBytes, 0.86);
    const auto parse = [this](const QByteArray& json) { return parseAvailableDevices(json, home_); };
    QString problem;
    const auto devices = readListing(simctl_.availableLister, parse, std::move(stop), problem);
    if (!devices) {
        warnings << QStringLiteral("Could not list available simulators: ") + problem;
        return {};
    }
    Candidates found;
    for (const AvailableSimulatorDevice& device : *devices)
        found.push_back(erasableCandidate(device, active));
    return found;
}

// The device was shut down when it was offered; a device booted since then keeps its data.
std::optional<CleanupItemOutcome> XcodeCacheCleaner::eraseRefusal(const CleanupCandidate& item, const QString& udid,
                                                                  std::stop_token stop) const
{
    QString problem;
    const auto states = readListing(simctl_.availableLister, listedDeviceStates, std::move(stop), problem);
    if (!states)
        return outcome(item, OutcomeStatus::failed, QStringLiteral("Could not list available simulators: ") + problem);
    const auto state = states->constFind(udid.toUpper());
    if (state == states->constEnd())
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("This simulator is no longer available."));
    if (*state != QLatin1String("Shutdown"))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("This simulator is not shut down; shut it down first."));
    return std::nullopt;
}

CleanupItemOutcome XcodeCacheCleaner::eraseSimulatorDevice(const CleanupCandidate& item, const QString& udid,
                                                           const RunningAppsSnapshot& snapshot,
                                                           std::stop_token stop) const
{
    if (!isValidRuntimeIdentifier(udid))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Invalid simulator UDID."));
    if (isXcodeOrSimulatorActive(snapshot))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Xcode or Simulator is running; quit it first."));
    if (auto refusal = eraseRefusal(item, udid, stop))
        return std::move(*refusal);

    const bool existed = entryExists(item.url);
    const std::int64_t before = existed ? ApfsSizeCalculator::measureAllocatedBytes(item.url) : 0;
    ProcessOutput output;
    try {
        output = simctl_.deviceEraser(udid, std::move(stop));
    } catch (const std::exception& error) {
        return outcome(item, OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
    if (output.exitCode != 0)
        return outcome(item, OutcomeStatus::failed, output.stderrText);

    // Nothing there before frees nothing; a folder that measured no more than itself may have been
    // unreadable, so the tool's own figure stands for it.
    std::int64_t reclaimed = 0;
    if (existed && !ApfsSizeCalculator::holdsNothing(item.url, before))
        reclaimed = std::max<std::int64_t>(0, before - ApfsSizeCalculator::measureAllocatedBytes(item.url));
    else if (existed)
        reclaimed = item.allocatedBytes;
    return outcome(item, OutcomeStatus::succeeded, QStringLiteral("simctl erase ") + udid, reclaimed);
}
