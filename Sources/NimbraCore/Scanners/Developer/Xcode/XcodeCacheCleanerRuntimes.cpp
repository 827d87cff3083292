// Simulator runtime images, listed and deleted by the tool.
#include "NimbraCore/Scanners/Developer/Xcode/XcodeCacheCleaner.h"

#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/Xcode/SimctlListing.h"

#include <QUuid>

#include <algorithm>
#include <array>

namespace {

QString platformName(const QString& platformIdentifier)
{
    struct Row {
        const char* identifier;
        const char* name;
    };
    static constexpr std::array<Row, 4> platforms{{
        {"com.apple.platform.iphonesimulator", "iOS"},
        {"com.apple.platform.appletvsimulator", "tvOS"},
        {"com.apple.platform.watchsimulator", "watchOS"},
        {"com.apple.platform.xrsimulator", "visionOS"},
    }};
    for (const Row& row : platforms) {
        if (platformIdentifier == QLatin1String(row.identifier))
            return QString::fromLatin1(row.name);
    }
    return QStringLiteral("Simulator");
}

// The runtime a listing member describes; none when it is not a deletable runtime of known size.
std::optional<XcodeCacheCleaner::SimulatorRuntime> runtimeOf(const QString& key, const QJsonValue& value)
{
    using SimctlListing::text;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject entry = value.toObject();
    const QString identifier = text(entry, QStringLiteral("identifier")).value_or(key);
    const auto size = SimctlListing::integer(entry, QStringLiteral("sizeBytes"));
    if (entry.value(QStringLiteral("deletable")) != QJsonValue(true)
        || !XcodeCacheCleaner::isValidRuntimeIdentifier(identifier) || !size || *size <= 0)
        return std::nullopt;
    return XcodeCacheCleaner::SimulatorRuntime{
        identifier,
        platformName(text(entry, QStringLiteral("platformIdentifier")).value_or(QString())),
        text(entry, QStringLiteral("version")).value_or(QString()),
        text(entry, QStringLiteral("build")).value_or(QString()),
        *size,
        true,
        SimctlListing::date(entry, QStringLiteral("lastUsedAt")),
        FileURL::fromPath(text(entry, QStringLiteral("path")).value_or(QStringLiteral("/System/Library/AssetsV2"))),
        text(entry, QStringLiteral("state")).value_or(QString()),
    };
}

CleanupCandidate runtimeCandidate(const XcodeCacheCleaner::SimulatorRuntime& runtime, bool active)
{
    CleanupCandidate c;
    c.id = QUuid::createUuid();
    c.category = CleanupCategoryKind::xcodeAndSimulators;
    c.displayName = QStringLiteral("Simulator Runtime / ") + runtime.platform + QLatin1Char(' ') + runtime.version;
    if (!runtime.build.isEmpty())
        c.displayName += QStringLiteral(" (") + runtime.build + QLatin1Char(')');
    c.subtitle = runtime.path.path();
    c.url = runtime.path;
    c.allocatedBytes = runtime.sizeBytes;
    c.modifiedAt = runtime.lastUsedAt;
    c.safety = SafetyLevel::caution;
    c.deletionMethod = DeletionMethod::cliPrune;
    c.isSelectedByDefault = false;
    c.warningNote = active ? QStringLiteral("Xcode or Simulator is running; quit it before removing runtimes.")
                           : QStringLiteral("Deletes the simulator runtime image. Re-download from Xcode if needed.");
    c.cliAction = CliCleanupAction::simctlRuntime(runtime.identifier);
    return c;
}

} // namespace

std::optional<std::vector<XcodeCacheCleaner::SimulatorRuntime>>
XcodeCacheCleaner::parseSimulatorRuntimes(const QByteArray& json)
{
    const auto top = SimctlListing::topLevelObject(json);
    if (!top)
        return std::nullopt;
    std::vector<SimulatorRuntime> runtimes;
    for (auto it = top->begin(); it != top->end(); ++it) {
        if (auto runtime = runtimeOf(it.key(), it.value()))
            runtimes.push_back(std::move(*runtime));
    }
    std::stable_sort(runtimes.begin(), runtimes.end(), [](const SimulatorRuntime& a, const SimulatorRuntime& b) {
        return a.sizeBytes != b.sizeBytes ? a.sizeBytes > b.sizeBytes : a.identifier < b.identifier;
    });
    return runtimes;
}

XcodeCacheCleaner::Candidates XcodeCacheCleaner::scanSimulatorRuntimes(bool active, std::int64_t baseBytes,
                                                                       QStringList& warnings,
                                                                       const ScanProgressHandler& onProgress,
                                                                       std::stop_token stop) const
{
    if (!hasSimulatorData())
        return {};
    CleanerSupport::PhaseProgress(QStringLiteral("Checking simulator runtimes"), onProgress).open(baseBytes, 0.94);
    QString problem;
    const auto runtimes = readListing(simctl_.runtimeLister, parseSimulatorRuntimes, std::move(stop), problem);
    if (!runtimes) {
        warnings << QStringLiteral("Could not list simulator runtimes: ") + problem;
        return {};
    }
    Candidates found;
    for (const SimulatorRuntime& runtime : *runtimes)
        found.push_back(runtimeCandidate(runtime, active));
    return found;
}

CleanupItemOutcome XcodeCacheCleaner::deleteSimulatorRuntime(const CleanupCandidate& item, const QString& identifier,
                                                             const RunningAppsSnapshot& snapshot,
                                                             std::stop_token stop) const
{
    if (!isValidRuntimeIdentifier(identifier))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Invalid simulator runtime identifier."));
    if (isXcodeOrSimulatorActive(snapshot))
        return outcome(item, OutcomeStatus::skipped, QStringLiteral("Xcode or Simulator is running; quit it first."));
    ProcessOutput output;
    try {
        output = simctl_.runtimeDeleter(identifier, std::move(stop));
    } catch (const std::exception& error) {
        return outcome(item, OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
    if (output.exitCode != 0)
        return outcome(item, OutcomeStatus::failed, output.stderrText);
    return outcome(item, OutcomeStatus::succeeded, QStringLiteral("simctl runtime delete ") + identifier,
                   item.allocatedBytes);
}
