#include "NimbraCore/Uninstaller/Removal/AppUninstallRun.h"

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Uninstaller/Inventory/ExclusivePackageFinder.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <algorithm>
#include <iterator>
#include <sys/stat.h>

namespace {

using Kind = AppInstallOwner::Kind;

constexpr const char* sharedTrashedMessage = "Moved to Trash; its program stays, as another launcher runs it.";
constexpr const char* sharedDeletedMessage = "Deleted; its program stays, as another launcher runs it.";
constexpr const char* launcherStaysMessage =
    "Its package went, but another package still installs its launcher: the app stays installed.";

QString messageText(const char* message)
{
    return QString::fromLatin1(message);
}

QString describeFailure(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return AppUninstallExecutor::describeError(thrown);
    } catch (...) {
        return QStringLiteral("Unknown error.");
    }
}

} // namespace

AppUninstallRun::AppUninstallRun(const AppUninstallExecutor& executor, const InstalledAppRecord& app,
                                 const std::vector<AppLeftoverItem>& leftovers, bool permanently,
                                 const RunningAppsSnapshot& activeProcesses, const QStringList& receiptIDs,
                                 bool allowFallback, const UninstallWatch& watch, const std::optional<AppRemovalPlan>& plan)
    : executor_(executor), c_(executor.c_), app_(app), leftovers_(leftovers), permanently_(permanently),
      activeProcesses_(activeProcesses), receiptIDs_(receiptIDs), allowFallback_(allowFallback), watch_(watch), plan_(plan)
{
}

std::vector<CleanupItemOutcome> AppUninstallRun::perform()
{
    if (app_.isProtected)
        return skipAll(app_.displayName + messageText(AppUninstallExecutor::protectedSuffix));
    snapshot_ = c_.captureProcesses(activeProcesses_);
    if (AppUninstallExecutor::isRunning(app_, snapshot_))
        return skipAll(app_.displayName + messageText(AppUninstallExecutor::runningSuffix));
    prepareAdminItems();
    if (app_.owner.kind == Kind::debianPackage || app_.owner.kind == Kind::snap)
        return packageRoute();
    if (app_.owner.kind != Kind::flatpak)
        keepSharedParts();
    const Attempt attempt = app_.owner.kind == Kind::flatpak ? removeFlatpak() : removeUserInstall();
    switch (attempt.kind) {
    case Attempt::Kind::removed: {
        CleanupItemOutcome bundle = bundleOutcome(OutcomeStatus::succeeded, attempt.message);
        // A flatpak goes through its package manager; the files of an application installed by hand
        // go the way the user chose, each named with it.
        bundle.movedToTrash = app_.owner.kind != Kind::flatpak && !permanently_;
        if (app_.owner.kind != Kind::flatpak)
            bundle.alsoRemoved = takenParts();
        return afterRemoval(std::move(bundle));
    }
    case Attempt::Kind::gone:
        return afterRemoval(bundleOutcome(OutcomeStatus::skipped, messageText(AppUninstallExecutor::alreadyRemovedMessage)));
    case Attempt::Kind::escalate: return escalatedRoute(attempt);
    case Attempt::Kind::failed: break;
    }
    std::vector<CleanupItemOutcome> outcomes{bundleOutcome(OutcomeStatus::failed, attempt.message)};
    outcomes.front().reclaimedBytes = partWayBytes(0);
    for (const AppLeftoverItem& item : leftovers_) {
        const auto run = std::find_if(packageOutcomes_.begin(), packageOutcomes_.end(),
                                      [&](const CleanupItemOutcome& outcome) { return outcome.candidateID == item.id; });
        outcomes.push_back(run != packageOutcomes_.end()
                               ? *run
                               : AppUninstallExecutor::leftoverOutcome(item, OutcomeStatus::skipped,
                                                                       messageText(AppUninstallExecutor::notAttemptedMessage)));
    }
    return outcomes;
}

std::vector<CleanupItemOutcome> AppUninstallRun::skipAll(const QString& message) const
{
    std::vector<CleanupItemOutcome> outcomes{bundleOutcome(OutcomeStatus::skipped, message)};
    for (const AppLeftoverItem& item : leftovers_)
        outcomes.push_back(AppUninstallExecutor::leftoverOutcome(item, OutcomeStatus::skipped, message));
    return outcomes;
}

// Administrator items are checked by the privileged rules now; configuration files of a Debian
// package are set apart for its purge.
void AppUninstallRun::prepareAdminItems()
{
    std::vector<AppLeftoverItem> admin;
    for (const AppLeftoverItem& item : leftovers_) {
        if (item.isExclusivePackage())
            packages_.push_back(item);
        else
            (item.requiresAdmin ? admin : ordinary_).push_back(item);
    }
    // Only a package manager removes packages, and only with its application.
    if (app_.owner.kind == Kind::userInstall) {
        for (const AppLeftoverItem& item : packages_)
            skipped_.push_back(AppUninstallExecutor::leftoverOutcome(
                item, OutcomeStatus::skipped, messageText(ExclusivePackage::onlyWithItsApplicationMessage)));
        packages_.clear();
    }
    auto validation = executor_.validateAdminItems(admin, app_.bundleURL, snapshot_.executablePaths);
    std::vector<AppLeftoverItem> purgeItems;
    for (AppLeftoverItem& item : validation.valid)
        (ConfigPurgeSelection::isPurgeItem(item) ? purgeItems : removeTargets_).push_back(std::move(item));
    purges_ = ConfigPurgeSelection::select(purgeItems, receiptIDs_, c_.packageConfigItems);
    skipped_.insert(skipped_.end(), validation.skipped.begin(), validation.skipped.end());
    for (const AppLeftoverItem& item : purges_.uncovered)
        skipped_.push_back(AppUninstallExecutor::leftoverOutcome(item, OutcomeStatus::skipped,
                                                                 messageText(AppUninstallExecutor::partialPurgeMessage)));
}

AppUninstallRun::Attempt AppUninstallRun::removeFlatpak()
{
    const QString& appID = app_.owner.name;
    if (!FlatpakInstallation::isValidAppID(appID))
        return {Attempt::Kind::failed, QStringLiteral("Not a valid Flatpak application id."), {}, {}};
    const auto runtimes = flatpakRuntimes();
    if (!runtimes) {
        QStringList names;
        for (const AppLeftoverItem& item : packages_)
            names << item.displayName;
        return {Attempt::Kind::failed, messageText(ExclusivePackage::notOnlyItsOwnMessage) + names.join(QStringLiteral(", ")) + u'.', {}, {}};
    }
    ProcessOutput output;
    try {
        output = c_.runner(AppUninstallExecutor::flatpakUninstall(appID, app_.owner.needsAdministrator, *runtimes), {});
    } catch (const std::exception& error) {
        return {Attempt::Kind::failed, AppUninstallExecutor::describeError(error), {}, {}};
    }
    for (const AppLeftoverItem& item : packages_) {
        // flatpak removes the application first: a run that failed may still have taken the runtime.
        const bool gone = !FileStamp::of(item.url).exists;
        packageOutcomes_.push_back(AppUninstallExecutor::leftoverOutcome(
            item, gone ? OutcomeStatus::succeeded : OutcomeStatus::failed,
            gone ? messageText(AppUninstallExecutor::uninstalledMessage)
                 : (output.exitCode == 0 ? QStringLiteral("Kept by the package manager.") : output.failureMessage())));
    }
    if (output.exitCode == 0)
        return {Attempt::Kind::removed, messageText(AppUninstallExecutor::uninstalledMessage), {}, {}};
    if (output.stderrText.contains(QLatin1String("not installed"), Qt::CaseInsensitive))
        return {Attempt::Kind::gone, {}, {}, {}};
    return {Attempt::Kind::failed, output.failureMessage(), {}, {}};
}

std::optional<QStringList> AppUninstallRun::flatpakRuntimes() const
{
    if (packages_.empty())
        return QStringList();
    const auto runtime = ExclusivePackageFinder::flatpakRuntimeOnlyFor(app_, c_.locations, c_.systemRoot);
    if (!runtime || packages_.size() != 1 || packages_.front().displayName != runtime->name
        || !FlatpakInstallation::isValidRuntime(runtime->name))
        return std::nullopt;
    return QStringList{runtime->name};
}

// The program's own files first, its other launchers next, its desktop entry last: while anything
// of it is left, it stays
// listed and can be removed again. Parts outside the home are beyond the user's rights (and the
// user-level rules): the whole removal then goes through the administrator batch, decided before
// anything is touched.
// The launchers the listing found for one image are the application's own and go with it; a
// launcher made since, or another application's that runs a file of its folder, keeps what it
// runs. The plan shown at confirmation decided which parts stay; a launcher made since can only
// keep more.
void AppUninstallRun::keepSharedParts()
{
    const std::vector<FileURL> runNow = AppRemovalPlan::partsOtherLaunchersRun(app_, c_.locations, c_.systemRoot);
    for (const FileURL& file : app_.owner.files) {
        const bool planned = plan_ && plan_->keeps(file);
        const bool run = std::find(runNow.begin(), runNow.end(), file) != runNow.end();
        if (!planned && !run)
            continue;
        sharedParts_.push_back(file);
        // A part the plan kept is already out of its figure.
        if (!planned)
            keptBytes_ += ApfsSizeCalculator::measureAllocatedBytes(file);
    }
}

AppUninstallRun::Attempt AppUninstallRun::removeUserInstall() const
{
    std::vector<FileURL> parts = takenParts();
    parts.push_back(app_.bundleURL);
    Attempt escalation{Attempt::Kind::escalate, {}, {}, {}};
    for (const FileURL& part : parts)
        (isInHome(part) ? escalation.homeParts : escalation.adminParts).push_back(part);
    if (!escalation.adminParts.empty()) {
        // The home parts are judged before the administrator's batch takes anything: one refused
        // or replaced keeps the whole application, the parts outside the home too.
        if (const auto refused = checkParts(escalation.homeParts))
            return {Attempt::Kind::failed, describeFailure(*refused), {}, {}};
        return escalationFor(std::move(escalation));
    }
    bool anyRemoved = false;
    if (const auto error = removeParts(parts, anyRemoved))
        return {Attempt::Kind::failed, describeFailure(*error), {}, {}};
    if (!anyRemoved)
        return {Attempt::Kind::gone, {}, {}, {}};
    if (!sharedParts_.empty())
        return {Attempt::Kind::removed, QString::fromLatin1(permanently_ ? sharedDeletedMessage : sharedTrashedMessage), {}, {}};
    return {Attempt::Kind::removed, permanently_ ? QStringLiteral("Deleted") : QStringLiteral("Moved to Trash"), {}, {}};
}

// The parts of an application installed by hand that went with its desktop entry: its files but
// those another launcher keeps, and its other launchers.
std::vector<FileURL> AppUninstallRun::takenParts() const
{
    std::vector<FileURL> parts;
    std::copy_if(app_.owner.files.begin(), app_.owner.files.end(), std::back_inserter(parts), [&](const FileURL& file) {
        return std::find(sharedParts_.begin(), sharedParts_.end(), file) == sharedParts_.end() && file != app_.bundleURL;
    });
    for (const AppLauncher& launcher : app_.otherLaunchers)
        parts.push_back(launcher.url);
    return parts;
}

// Each part goes only while its path names the entry the inventory found there; an image file
// kept outside the folders of applications is taken only as that entry, a link of the user's to it
// in ~/bin only as that link, a Windows program's folder in its Wine prefix only as that folder. Every part is judged before
// any goes, so that one the policy refuses or that was replaced keeps the whole application.
// Each launcher of the application is judged as its desktop entry, so that one the user linked
// into the menu goes as the link.
DeletionOperationContext AppUninstallRun::partsContext(const FileURL& part) const
{
    std::vector<FileURL> images;
    std::vector<FileURL> links; // the user's links to its files in ~/bin, found as links
    std::vector<FileURL> inPrefix; // a Windows program's folder and shortcuts in its Wine prefix
    const QString prefix = app_.winePrefix ? app_.winePrefix->path() + u'/' : QString();
    for (const FileURL& file : app_.owner.files) {
        const auto found = app_.foundIdentity(file);
        if (!found)
            continue;
        if (found->type == S_IFLNK)
            links.push_back(file);
        else if (!prefix.isEmpty() && file.path().startsWith(prefix))
            inPrefix.push_back(file);
        else
            images.push_back(file);
    }
    const bool otherLauncher = std::any_of(app_.otherLaunchers.begin(), app_.otherLaunchers.end(),
                                           [&](const AppLauncher& launcher) { return launcher.url == part; });
    return DeletionOperationContext::appUninstall(otherLauncher ? part : app_.bundleURL, {}, {}, std::move(images),
                                                  std::move(links), std::move(inPrefix));
}

std::optional<std::exception_ptr> AppUninstallRun::checkParts(const std::vector<FileURL>& parts) const
{
    try {
        for (const FileURL& part : parts) {
            const SafetyPolicyGuard guard(partsContext(part), c_.locations, FileURL::fromNative("/"), snapshot_.executablePaths);
            const auto identity = app_.foundIdentity(part);
            const auto location = GuardedRemoval::resolveItem(guard, part, identity);
            if (!location)
                throw SafetyViolationError::outsideAllowedRoots(part);
            if (location->leafExists() && identity
                && GuardedRemoval::checkIdentity(*location, *identity) == GuardedRemoval::IdentityCheck::changed)
                throw SafetyViolationError::changedSinceScan(part);
        }
    } catch (...) {
        return std::current_exception();
    }
    return std::nullopt;
}

std::optional<std::exception_ptr> AppUninstallRun::removeParts(const std::vector<FileURL>& parts, bool& anyRemoved) const
{
    if (auto refused = checkParts(parts))
        return refused;
    for (const FileURL& part : parts) {
        try {
            const auto result = GuardedRemoval::perform(part, partsContext(part), c_.locations.home(), FileURL::fromNative("/"),
                                                        snapshot_.executablePaths, permanently_, c_.moveToTrash, false,
                                                        {}, app_.foundIdentity(part), partsTally_);
            anyRemoved = anyRemoved || result == GuardedRemoval::RemovalResult::removed;
        } catch (...) {
            return std::current_exception();
        }
    }
    return std::nullopt;
}

// Administrator removal deletes for good, never to the Trash, and only parts the administrator rules
// accept. The detail and the confirmation say so of an application with parts outside the home, so
// the approval the user gives is for that, whichever way the Trash switch stands.
AppUninstallRun::Attempt AppUninstallRun::escalationFor(Attempt escalation) const
{
    const bool adminItems = !removeTargets_.empty() || !purges_.targets.empty();
    if (!(adminItems || allowFallback_))
        return {Attempt::Kind::failed, messageText(AppUninstallExecutor::needsAdministratorMessage), {}, {}};
    for (const FileURL& part : escalation.adminParts) {
        if (auto refusal = escalationRefusal(part))
            return {Attempt::Kind::failed, *refusal, {}, {}};
    }
    return escalation;
}

std::optional<QString> AppUninstallRun::escalationRefusal(const FileURL& part) const
{
    try {
        SafetyPolicyGuard(DeletionOperationContext::privilegedAppUninstall(app_.bundleURL), c_.locations, c_.systemRoot,
                          snapshot_.executablePaths)
            .validateDeletionTarget(part);
        return std::nullopt;
    } catch (const std::exception& error) {
        return AppUninstallExecutor::describeError(error);
    }
}

bool AppUninstallRun::isInHome(const FileURL& url) const
{
    return SafetyBlocklistRules::isStrictlyBelow(SafetyBlocklistRules::canonicalPathKey(url),
                                                 SafetyBlocklistRules::canonicalPathKey(c_.locations.home()));
}

std::vector<CleanupItemOutcome> AppUninstallRun::runBatch(PrivilegedUninstallPlan plan) const
{
    plan.appName = app_.displayName;
    for (const AppLeftoverItem& target : removeTargets_) {
        const auto scope = AdministratorPlaces::unitScope(target.url, c_.systemRoot);
        if (scope == AdministratorPlaces::UnitScope::system)
            plan.bootoutSystem.push_back(target.url);
        else if (scope == AdministratorPlaces::UnitScope::user)
            plan.bootoutAgents.push_back(target.url);
        plan.removeTargets.push_back(target);
    }
    plan.purgeTargets = purges_.targets;
    plan.forgetPkgIDs = purges_.packages;
    plan.permanentlyDelete = plan.permanentlyDelete || permanently_;
    plan.packageManagerWatch = {watch_.waitStop(), watch_.onPackageManagerWaiting};
    return c_.privilegedExecutor(plan);
}

// A package or snap is removed only by its package manager, in the approved batch together with the
// administrator items and the purges (which the root side runs after the removal).
std::vector<CleanupItemOutcome> AppUninstallRun::packageRoute()
{
    PrivilegedUninstallPlan plan;
    plan.removeBundleURL = app_.bundleURL;
    plan.bundlePackage = PrivilegedPackageRemoval{app_.owner.kind == Kind::snap ? PrivilegedPackageRemoval::Manager::snap
                                                                                  : PrivilegedPackageRemoval::Manager::debian,
                                                  app_.owner.name};
    plan.exclusivePackages = packages_;
    if (app_.owner.kind == Kind::debianPackage && plan_) {
        plan.packagesAlongside = plan_->packages;
        // A chosen package apt removes with the application anyway is asked for, and answered, once:
        // as one of those.
        std::erase_if(plan.exclusivePackages, [&](const AppLeftoverItem& item) { return plan_->takes(item.displayName); });
    }
    std::vector<CleanupItemOutcome> outcomes = runBatch(std::move(plan));
    const auto own = std::find_if(outcomes.begin(), outcomes.end(), [&](const CleanupItemOutcome& outcome) {
        return !outcome.candidateID && outcome.url == app_.bundleURL;
    });
    bool bundleGone = false;
    if (own == outcomes.end()) {
        outcomes.insert(outcomes.begin(),
                        bundleOutcome(OutcomeStatus::failed, messageText(PrivilegedUninstallRunner::incompleteMessage)));
    } else {
        bundleGone = isGone(*own);
        *own = ownBundleOutcome(*own);
        if (bundleGone && launcherStays()) {
            *own = bundleOutcome(OutcomeStatus::failed, messageText(launcherStaysMessage));
            own->reclaimedBytes = 0;
            bundleGone = false;
        }
    }
    outcomes.insert(outcomes.end(), skipped_.begin(), skipped_.end());
    appendLeftovers(outcomes, bundleGone);
    return outcomes;
}

// The parts outside the home go in the approved batch (the desktop entry as the application's own
// removal, its files as extra targets whose answers are folded into the application's outcome);
// parts inside the home follow with the user's rights once those went.
std::vector<CleanupItemOutcome> AppUninstallRun::escalatedRoute(const Attempt& attempt)
{
    PrivilegedUninstallPlan plan;
    // The parts outside the home are deleted for good: what the user approved (see escalationFor).
    plan.permanentlyDelete = true;
    std::set<QUuid> partIDs;
    for (const FileURL& part : attempt.adminParts) {
        if (part == app_.bundleURL) {
            plan.removeBundleURL = part;
            continue;
        }
        AppLeftoverItem file;
        file.id = QUuid::createUuid();
        file.url = part;
        file.displayName = part.lastComponent();
        file.requiresAdmin = true;
        file.identity = app_.foundIdentity(part);
        partIDs.insert(file.id);
        plan.appParts.push_back(file);
    }
    std::vector<CleanupItemOutcome> outcomes = runBatch(std::move(plan));
    std::optional<QString> problem;
    std::size_t answered = 0;
    std::int64_t freed = 0; // what the application's parts freed, whole or part way
    bool refusedWhole = true; // the helper refused before touching any part
    std::erase_if(outcomes, [&](const CleanupItemOutcome& outcome) {
        const bool mine = outcome.candidateID ? partIDs.count(*outcome.candidateID) > 0 : outcome.url == app_.bundleURL;
        if (mine && !isGone(outcome) && !problem)
            problem = outcome.message.value_or(QString());
        answered += mine ? 1 : 0;
        freed += mine ? CleanupItemOutcome::freedBytes({outcome}) : 0;
        refusedWhole = refusedWhole && (!mine || outcome.status == OutcomeStatus::skipped);
        return mine;
    });
    if (!problem && answered != attempt.adminParts.size())
        problem = messageText(PrivilegedUninstallRunner::incompleteMessage);
    bool anyRemoved = false;
    if (!problem) {
        if (const auto error = removeParts(attempt.homeParts, anyRemoved))
            problem = describeFailure(*error);
    }
    // Refused whole, nothing of it went (its launcher stays with its program): a removal that did
    // nothing, saying what the helper refused and why, not a failure part way.
    const bool nothingWent = problem && refusedWhole && freed == 0 && answered == attempt.adminParts.size();
    CleanupItemOutcome bundle = !problem ? bundleOutcome(OutcomeStatus::succeeded, QString::fromLatin1(CleanupItemOutcome::removedByAdministrator))
        : nothingWent                    ? bundleOutcome(OutcomeStatus::skipped, *problem)
                                         : bundleOutcome(OutcomeStatus::failed, *problem);
    if (problem)
        bundle.reclaimedBytes = nothingWent ? 0 : partWayBytes(freed);
    // The parts outside the home went for good; those inside it (a launcher) the way the user chose.
    bundle.movedToTrash = !problem && anyRemoved && !permanently_;
    outcomes.insert(outcomes.begin(), std::move(bundle));
    outcomes.insert(outcomes.end(), skipped_.begin(), skipped_.end());
    appendLeftovers(outcomes, !problem);
    return outcomes;
}

std::vector<CleanupItemOutcome> AppUninstallRun::afterRemoval(CleanupItemOutcome bundle)
{
    std::vector<CleanupItemOutcome> outcomes{std::move(bundle)};
    outcomes.insert(outcomes.end(), packageOutcomes_.begin(), packageOutcomes_.end());
    // Receipts are purged only inside a batch that has administrator items to take.
    if (!removeTargets_.empty() || !purges_.targets.empty()) {
        const auto batch = runBatch({});
        outcomes.insert(outcomes.end(), batch.begin(), batch.end());
    }
    outcomes.insert(outcomes.end(), skipped_.begin(), skipped_.end());
    appendLeftovers(outcomes, true);
    return outcomes;
}

void AppUninstallRun::appendLeftovers(std::vector<CleanupItemOutcome>& outcomes, bool bundleGone) const
{
    for (const AppLeftoverItem& item : ordinary_) {
        if (!bundleGone) {
            outcomes.push_back(AppUninstallExecutor::leftoverOutcome(item, OutcomeStatus::skipped,
                                                                     messageText(AppUninstallExecutor::notAttemptedMessage)));
            continue;
        }
        if (auto cancelled = AppUninstallExecutor::beginLeftover(item, watch_, outcomes)) {
            outcomes.push_back(std::move(*cancelled));
            continue;
        }
        const RunningAppsSnapshot fresh = c_.captureProcesses(activeProcesses_);
        outcomes.push_back(executor_.removeLeftover(item, app_.bundleURL, permanently_, fresh.executablePaths,
                                                    watch_.removalWatch(), app_.launcherIcon,
                                                    LeftoverMatchingRules::homeFolderNames(app_)));
    }
}

// What a removal that failed part way freed of the application's own files: what the administrator's
// batch reported, with what went with the user's rights.
std::int64_t AppUninstallRun::partWayBytes(std::int64_t freedByAdministrator) const
{
    return std::clamp<std::int64_t>(freedByAdministrator + partsTally_.tally().bytes, 0, ownBytes());
}

CleanupItemOutcome AppUninstallRun::bundleOutcome(OutcomeStatus status, const QString& message) const
{
    return CleanupItemOutcome::make(std::nullopt, app_.displayName, app_.bundleURL, ownBytes(), status, message);
}

std::int64_t AppUninstallRun::ownBytes() const
{
    return std::max<std::int64_t>((plan_ ? plan_->removedBytes : app_.allocatedBytes) - keptBytes_, 0);
}

// A package whose launcher another package installs (a metapackage) may go while the application
// stays: removed is said only once its launcher went.
// A launcher a package of the base system installs stays, as the detail said it would.
bool AppUninstallRun::launcherStays() const
{
    const bool toldToStay = std::any_of(app_.stayingLaunchers.begin(), app_.stayingLaunchers.end(),
                                        [&](const InstalledAppRecord::StayingLauncher& staying) { return staying.launcher == app_.bundleURL; });
    return app_.owner.kind == Kind::debianPackage && !toldToStay && FileStamp::of(app_.bundleURL).exists;
}

CleanupItemOutcome AppUninstallRun::ownBundleOutcome(const CleanupItemOutcome& batch) const
{
    CleanupItemOutcome outcome = batch;
    outcome.displayName = app_.displayName;
    if (batch.status == OutcomeStatus::succeeded) {
        outcome.reclaimedBytes = ownBytes();
        return outcome;
    }
    // The helper's count, which the plan could not bound, within what was measured of the application.
    outcome.reclaimedBytes = partWayBytes(batch.reclaimedBytes);
    if (isGone(batch))
        outcome.message = messageText(AppUninstallExecutor::alreadyRemovedMessage);
    return outcome;
}

bool AppUninstallRun::isGone(const CleanupItemOutcome& outcome)
{
    return outcome.status == OutcomeStatus::succeeded
        || (outcome.status == OutcomeStatus::skipped && outcome.message == messageText(AppUninstallExecutor::alreadyGoneMessage));
}
