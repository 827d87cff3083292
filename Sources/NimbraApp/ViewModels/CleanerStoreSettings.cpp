/*
 * Loads the store's settings, checks them and writes changes back: scan roots, low-disk threshold,
 * the switch for all developer modules and the AI session retention. Two root lists are kept side
 * by side: savedScanRoots_ is what gets persisted, while scanRoots_ leaves out roots found missing
 * at load. Changing the roots or the switch ends with a new detection of the developer
 * environment. That environment, the switch and existing results decide which developer categories
 * show, and the first two decide which scan steps run.
 */
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"

#include "NimbraApp/ViewModels/PreferenceValues.h"
#include "NimbraApp/ViewModels/ScanRootValidator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double defaultLowDiskThresholdGB = 20.0;
constexpr double minimumLowDiskThresholdGB = 1.0;
constexpr double maximumLowDiskThresholdGB = 1000.0;
constexpr std::int64_t defaultRetentionDays = 7;
// defaultRetentionDays has to be one of these, because validRetention returns it without a further
// check.
constexpr std::array<std::int64_t, 3> retentionDayOptions = {7, 14, 30};

// The order here is the order in which visibleDeveloperCategories returns the kinds.
constexpr std::array<CleanupCategoryKind, 6> developerKinds = {
    CleanupCategoryKind::projectArtifacts, CleanupCategoryKind::xcodeAndSimulators,
    CleanupCategoryKind::packageManagers,  CleanupCategoryKind::aiModels,
    CleanupCategoryKind::aiAgentData,      CleanupCategoryKind::docker,
};

// An offered value passes unchanged and anything else becomes the default: 14 stays 14, while 10
// and 0 become 7.
std::int64_t validRetention(std::int64_t days)
{
    const bool offered = std::find(retentionDayOptions.begin(), retentionDayOptions.end(), days) !=
                         retentionDayOptions.end();
    return offered ? days : defaultRetentionDays;
}

// 0.5 becomes 1 and 5000 becomes 1000. std::clamp needs a value that is not NaN, so callers sort
// NaN out first.
double clampedThreshold(double gigabytes)
{
    return std::clamp(gigabytes, minimumLowDiskThresholdGB, maximumLowDiskThresholdGB);
}

bool containsRoot(const std::vector<FileURL>& roots, const FileURL& root)
{
    return std::find(roots.begin(), roots.end(), root) != roots.end();
}

} // namespace

void CleanerStore::loadSettings()
{
    const QSettings& settings = *defaults_;
    loadScanRoots();

    const auto threshold = PreferenceValues::readDouble(settings, QLatin1String(lowDiskThresholdKey));
    // NaN also fails the comparison with 0. A missing, zero or negative value therefore gives the
    // default of 20, while a small positive one such as 0.5 is raised to 1.
    const bool usable = threshold && *threshold > 0;
    assignCompared(lowDiskThresholdGB_, usable ? clampedThreshold(*threshold) : defaultLowDiskThresholdGB,
                   Field::lowDiskThresholdGB);

    const auto showAll = PreferenceValues::readBool(settings, QLatin1String(showAllDeveloperModulesKey));
    assignCompared(showAllDeveloperModules_, showAll.value_or(false), Field::showAllDeveloperModules);

    // Without a stored value the member keeps what it has and the service is not told. A value
    // that cannot be read counts as 0, which validRetention turns into 7.
    if (settings.contains(QLatin1String(aiSessionRetentionDaysKey))) {
        const auto stored = PreferenceValues::readInteger(settings, QLatin1String(aiSessionRetentionDaysKey));
        const std::int64_t days = validRetention(stored.value_or(0));
        assignCompared(aiSessionRetentionDays_, days, Field::aiSessionRetentionDays);
        if (services_.setAISessionRetentionDays)
            services_.setAISessionRetentionDays(days);
    }
}

// A saved root that is only missing right now (a drive that is not mounted) stays saved, so that
// saving the list later does not lose it; any other rejected root is dropped.
void CleanerStore::loadScanRoots()
{
    const auto stored = PreferenceValues::readStringList(*defaults_, QLatin1String(scanRootsKey));
    if (!stored) {
        savedScanRoots_ = defaultScanRoots();
        assignScanRoots(savedScanRoots_);
        return;
    }
    std::vector<FileURL> present;
    savedScanRoots_.clear();
    for (const auto& path : *stored) {
        const FileURL url = FileURL::fromPath(path);
        if (!url.isAbsolute())
            continue;
        const auto reason = ScanRootValidator::rejectionReason(url, services_.home);
        if (reason && *reason != ScanRootValidator::missingFolderReason())
            continue;
        const FileURL root = ScanRootValidator::normalizedRoot(url);
        // With two stored roots, one of them on an unmounted drive, savedScanRoots_ gets both and
        // scanRoots_ only the one present.
        savedScanRoots_.push_back(root);
        if (!reason)
            present.push_back(root);
    }
    assignScanRoots(std::move(present));
}

// Only the default folders that exist as real folders: a missing one would show in the settings as
// a folder that is scanned.
std::vector<FileURL> CleanerStore::defaultScanRoots() const
{
    return ProjectArtifactScanner::defaultRoots(services_.home);
}

void CleanerStore::persistScanRoots()
{
    QStringList paths;
    // Writes the saved list, not scanRoots_, so roots that are missing at the moment are written
    // too.
    for (const auto& root : savedScanRoots_)
        paths.append(root.path());
    defaults_->setValue(QLatin1String(scanRootsKey), paths);
}

// Returns the reason for a rejection, or nothing on success; a root that is already listed counts
// as success and changes nothing.
std::optional<QString> CleanerStore::addScanRoot(const FileURL& url)
{
    if (auto reason = ScanRootValidator::rejectionReason(url, services_.home))
        return reason;
    const FileURL root = ScanRootValidator::normalizedRoot(url);
    if (containsRoot(scanRoots_, root))
        return std::nullopt;
    auto roots = scanRoots_;
    roots.push_back(root);
    // A root that was missing at load is already in the saved list although scanRoots_ lacks it,
    // so adding it now must not save it twice.
    if (!containsRoot(savedScanRoots_, root))
        savedScanRoots_.push_back(root);
    assignScanRoots(std::move(roots));
    persistScanRoots();
    redetectDeveloperEnvironment();
    return std::nullopt;
}

void CleanerStore::removeScanRoot(const FileURL& url)
{
    // Normalized as when it was added, so that the comparison finds it. It has to leave both
    // lists, or the next load would bring it back.
    const FileURL root = ScanRootValidator::normalizedRoot(url);
    auto roots = scanRoots_;
    std::erase(roots, root);
    std::erase(savedScanRoots_, root);
    assignScanRoots(std::move(roots));
    persistScanRoots();
    redetectDeveloperEnvironment();
}

void CleanerStore::resetScanRoots()
{
    // Removing the key, rather than storing the defaults, lets the next load work them out afresh
    // from the folders that exist then.
    defaults_->remove(QLatin1String(scanRootsKey));
    savedScanRoots_ = defaultScanRoots();
    assignScanRoots(savedScanRoots_);
    redetectDeveloperEnvironment();
}

void CleanerStore::setLowDiskThreshold(double gigabytes)
{
    // NaN is tested first because it is not finite either: it becomes the minimum of 1, while an
    // infinite value is ignored.
    if (std::isnan(gigabytes))
        gigabytes = minimumLowDiskThresholdGB;
    if (!std::isfinite(gigabytes))
        return;
    const double threshold = clampedThreshold(gigabytes);
    assignCompared(lowDiskThresholdGB_, threshold, Field::lowDiskThresholdGB);
    defaults_->setValue(QLatin1String(lowDiskThresholdKey), threshold);
}

void CleanerStore::setShowAllDeveloperModules(bool show)
{
    assignCompared(showAllDeveloperModules_, show, Field::showAllDeveloperModules);
    defaults_->setValue(QLatin1String(showAllDeveloperModulesKey), show);
    redetectDeveloperEnvironment();
}

void CleanerStore::setAISessionRetentionDays(std::int64_t days)
{
    if (isScanning_ || isCleaning_)
        return;
    days = validRetention(days);
    // An unchanged value ends here, so the existing results and their selection survive.
    if (days == aiSessionRetentionDays_)
        return;
    assignCompared(aiSessionRetentionDays_, days, Field::aiSessionRetentionDays);
    defaults_->setValue(QLatin1String(aiSessionRetentionDaysKey), qlonglong(days));
    if (services_.setAISessionRetentionDays)
        services_.setAISessionRetentionDays(days);

    const auto* agentData = summary(CleanupCategoryKind::aiAgentData);
    if (agentData == nullptr)
        return;
    // The present results were gathered before the new retention was set, so they go. Their ids
    // leave the selection first, while the category is still there to read them from.
    std::vector<QUuid> stale;
    for (const auto& candidate : agentData->candidates)
        stale.push_back(candidate.id);
    for (const auto& id : stale)
        selectedCandidateIDs_.remove(id);
    notify(Field::selectedCandidateIDs);
    auto remaining = categories_;
    std::erase_if(remaining, [](const auto& c) { return c.kind == CleanupCategoryKind::aiAgentData; });
    setCategories(std::move(remaining));
    rebuildTreemap();
}

// Compares in decimal gigabytes: a threshold of 20 gives a limit of 20000000000 bytes, and exactly
// that much free space is not yet low. With no volume known the answer is false.
bool CleanerStore::isLowOnDisk() const
{
    if (!volume_)
        return false;
    const double limit = std::trunc(lowDiskThresholdGB_ * 1e9);
    // A limit beyond every representable byte count is above any free space.
    if (limit >= 9223372036854775807.0)
        return true;
    return volume_->freeBytes < static_cast<std::int64_t>(limit);
}

std::vector<CleanupCategoryKind> CleanerStore::visibleDeveloperCategories() const
{
    std::vector<CleanupCategoryKind> visible;
    for (const auto kind : developerKinds) {
        const bool hasResults = std::any_of(categories_.begin(), categories_.end(), [kind](const auto& c) {
            return c.kind == kind && !c.candidates.empty();
        });
        // Existing results keep a category visible even when the environment no longer contains
        // its kind.
        if (showAllDeveloperModules_ || developerEnvironment_.contains(kind) || hasResults)
            visible.push_back(kind);
    }
    return visible;
}

std::vector<ScanStep> CleanerStore::activeScanSteps() const
{
    std::vector<ScanStep> active;
    for (const auto& step : services_.scanSteps) {
        const auto category = step.developerCategory;
        // A step without a developer category is always active; earlier results do not count here,
        // unlike in visibleDeveloperCategories.
        if (!category || showAllDeveloperModules_ || developerEnvironment_.contains(*category))
            active.push_back(step);
    }
    return active;
}
