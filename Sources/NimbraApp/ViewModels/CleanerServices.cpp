#include "NimbraApp/ViewModels/CleanerServices.h"

#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/ViewModels/SessionRetentionBox.h"

#include <QDir>
#include <QLoggingCategory>

#include <memory>

namespace {

Q_LOGGING_CATEGORY(servicesLog, "korvane.services")

// Services whose engines are not part of this build yet. Each gives the answer the store treats as
// "could not be read", never a made-up result, and says so once in the log.
namespace NotYetWired {

void report(const char* service)
{
    qCInfo(servicesLog, "%s: engine not part of this build yet", service);
}

std::function<std::optional<VolumeSpaceSnapshot>()> volumeSnapshot()
{
    return [] {
        static const bool once = (report("volumeSnapshot"), true);
        Q_UNUSED(once);
        return std::optional<VolumeSpaceSnapshot>();
    };
}

std::function<FullDiskAccessStatus()> fullDiskAccess()
{
    return [] {
        static const bool once = (report("fullDiskAccess"), true);
        Q_UNUSED(once);
        return FullDiskAccessStatus::indeterminate;
    };
}

std::function<DetectedDeveloperEnvironment(const std::vector<FileURL>&)> detectDeveloperEnvironment()
{
    return [](const std::vector<FileURL>&) {
        static const bool once = (report("detectDeveloperEnvironment"), true);
        Q_UNUSED(once);
        return DetectedDeveloperEnvironment::none();
    };
}

// The package-receipt cache lives in the receipt inspector; without it there is nothing to clear.
std::function<void()> clearCaches()
{
    return [] {};
}

} // namespace NotYetWired

} // namespace

CleanerServices CleanerServices::live(LiveOptions options)
{
    const auto retention = std::make_shared<SessionRetentionBox>(options.aiSessionRetentionDays);
    const Engines engines;

    CleanerServices services;
    services.home = options.home;
    services.scanSteps = engines.scanSteps();
    // No Trash service until the application-cache cleaner exists: with none, no Trash refresh runs.
    services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
        return engines.clean(candidate, cleanup);
    };
    services.volumeSnapshot = NotYetWired::volumeSnapshot();
    services.fullDiskAccess = NotYetWired::fullDiskAccess();
    services.detectDeveloperEnvironment = options.detectDeveloperEnvironment
                                              ? options.detectDeveloperEnvironment
                                              : NotYetWired::detectDeveloperEnvironment();
    services.setAISessionRetentionDays = [retention](std::int64_t days) { retention->setDays(days); };
    services.clearCaches = NotYetWired::clearCaches();
    return services;
}

CleanerServices::LiveOptions CleanerServices::liveOptions()
{
    LiveOptions options;
    options.home = FileURL::fromPath(QDir::homePath());
    return options;
}
