#include "NimbraApp/ViewModels/CleanerServices.h"

#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/ViewModels/SessionRetentionBox.h"
#include "NimbraCore/Scanners/AppCacheCleaner.h"
#include "NimbraCore/Infrastructure/DeveloperEnvironmentDetector.h"
#include "NimbraCore/Infrastructure/FullDiskAccessChecker.h"
#include "NimbraCore/Infrastructure/VolumeSpaceMonitor.h"

#include <QDir>

#include <algorithm>
#include <memory>

namespace {

// Services whose engines are not part of this build yet.
namespace NotYetWired {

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
    const Engines engines = Engines::live({options.home, {}, std::nullopt, {}, [retention] {
        return int(std::clamp<std::int64_t>(retention->days(), 0, 36500));
    }});

    CleanerServices services;
    services.home = options.home;
    services.scanSteps = engines.scanSteps();
    services.scanTrash = [cleaner = engines.appCache] { return cleaner->scanTrash(); };
    services.cleanItem = [engines](const CleanupCandidate& candidate, const CleanupOptions& cleanup) {
        return engines.clean(candidate, cleanup);
    };
    services.volumeSnapshot = [home = options.home]() -> std::optional<VolumeSpaceSnapshot> {
        try {
            return VolumeSpaceMonitor::snapshot(home, true);
        } catch (const std::exception&) {
            return std::nullopt; // an unreadable volume shows no figures rather than wrong ones
        }
    };
    services.fullDiskAccess = [] { return FullDiskAccessChecker::liveStatus(); };
    services.detectDeveloperEnvironment =
        options.detectDeveloperEnvironment
            ? options.detectDeveloperEnvironment
            : [home = options.home](const std::vector<FileURL>& roots) {
                  const auto locations = DeveloperEnvironmentDetector::Locations::standard(home, roots);
                  return DeveloperEnvironmentDetector::detect(
                      locations, DeveloperEnvironmentDetector::SignPaths::standard(
                                     PlatformLocations(locations.home, locations.environment)));
              };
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
