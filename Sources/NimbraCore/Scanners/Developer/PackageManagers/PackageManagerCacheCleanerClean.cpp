// The clean of the package-manager cleaner: one road per item (pnpm prune, brew cleanup, refusal,
// validated removal), decided again from the item's location, never from what the scan recorded.
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Infrastructure/Removal/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/NvmVersionSpecs.h"

namespace {

using Case = DeletionOperationContext::Case;

// Adapts the safety rules' path key to the key function that the spec checks take, so both sides
// of a location comparison are normalised in the same way.
QString cachePathKey(const FileURL& url)
{
    return SafetyBlocklistRules::canonicalPathKey(url);
}

} // namespace

std::vector<CleanupItemOutcome> PackageManagerCacheCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                                  bool permanentlyDelete, std::stop_token stop,
                                                                  const RemovalWatch& watch)
{
    // Held for the whole batch, external tool runs included, so two clean calls on one cleaner
    // never overlap; a second caller waits here until the first has returned.
    std::lock_guard lock(mutex_);
    std::vector<CleanupItemOutcome> outcomes;
    outcomes.reserve(items.size());
    for (const CleanupCandidate& item : items) {
        // Stopping is checked between items. Items not reached get no outcome at all, so the
        // result can be shorter than the input; what is there keeps the input's order.
        if (stop.stop_requested())
            break;
        outcomes.push_back(cleanOne(item, permanentlyDelete, stop, watch));
    }
    return outcomes;
}

CleanupItemOutcome PackageManagerCacheCleaner::cleanOne(const CleanupCandidate& item, bool permanentlyDelete,
                                                        std::stop_token stop, const RemovalWatch& watch) const
{
    switch (item.cliAction.kind()) {
    case CliCleanupAction::Case::pnpmStorePrune:
        // pnpmPrune does not compare locations itself, so the check has to happen before it is
        // called. runBrewCleanup makes its own comparison, which is why the next case has none.
        if (!PackageManagerCacheSpecs::isPnpmStore(item.url, BasePlaceRule::livePlaces(home_), cachePathKey))
            return CleanerSupport::skipped(item, QStringLiteral("Not the pnpm store location."));
        return pnpmPrune(item, std::move(stop));
    case CliCleanupAction::Case::brewCleanup: return runBrewCleanup(item, std::move(stop));
    default: break;
    }
    if (!PackageManagerCacheSpecs::isKnownTarget(item.url, BasePlaceRule::livePlaces(home_), cachePathKey))
        return CleanerSupport::skipped(item, QStringLiteral("Not a known package manager cache location."));
    // The closing slash limits the match to paths below the versions folder:
    // ".../versions/node/v18" matches, while a sibling such as ".../versions/node-old" does not.
    const QString nvmPrefix = cachePathKey(NvmVersionSpecs::versionsFolder(home_)) + QLatin1Char('/');
    // isKnownTarget accepts an nvm folder by its shape alone. Whether this version may go is asked
    // here with the paths running now, since a version unused during the scan may have been
    // started since.
    if (cachePathKey(item.url).startsWith(nvmPrefix)
        && !NvmVersionSpecs::isRemovableNodeVersion(item.url, home_, runningPaths_()))
        return CleanerSupport::skipped(item, QStringLiteral("Active or default nvm Node version cannot be removed."));
    return GuardedRemoval::remove(item, DeletionOperationContext::of(Case::packageManagerCache), home_, CleanerSupport::systemRoot(),
                                  runningPaths_(), permanentlyDelete, trash_, false, {}, watch);
}

CleanupItemOutcome PackageManagerCacheCleaner::pnpmPrune(const CleanupCandidate& item, std::stop_token stop) const
{
    if (auto refusal = cliPruneRefusal(item.url))
        return CleanerSupport::skipped(item, *refusal);
    std::optional<FileURL> pnpm;
    try {
        // A resolver that throws is treated like one that finds nothing: pnpm stays empty and the
        // item is skipped, not failed.
        pnpm = pnpmResolver_();
    } catch (const std::exception&) {
    }
    if (!pnpm)
        return CleanerSupport::skipped(item, QStringLiteral("pnpm is not installed; store left untouched."));

    const PnpmPruneInvocation invocation = pnpmPruneInvocation(home_);
    ProcessRunOptions options;
    options.executableURL = *pnpm;
    options.arguments = ProcessRunner::nativeArguments(invocation.arguments);
    options.currentDirectoryURL = invocation.directory;
    options.environment = invocation.environment;
    options.injectLoginPath = true;
    options.timeout = invocation.timeout;

    // Must be taken before the tool starts, because the freed space is worked out as the
    // difference between two measurements of the store.
    const std::int64_t before = ApfsSizeCalculator::measureAllocatedBytes(item.url);
    ProcessOutput output;
    try {
        output = run_(options, std::move(stop));
    } catch (const CancellationError&) {
        // Cancellation has its own handler ahead of the general one, so it is reported as a
        // cancelled tool and not as an ordinary error text.
        return CleanerSupport::cancelledTool(item, QStringLiteral("pnpm store prune"), OutcomeStatus::failed);
    } catch (const std::exception& error) {
        return CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::failed, describe(error));
    }
    if (output.exitCode != 0)
        return CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, OutcomeStatus::failed, output.stderrText);
    const std::int64_t after = ApfsSizeCalculator::measureAllocatedBytes(item.url);
    // With 900 bytes before and 650 after, 250 are reported. If the store grew meanwhile, say to
    // 920, the difference of -20 is raised to 0, so the freed size is never negative.
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, std::max<std::int64_t>(before - after, 0),
                                    OutcomeStatus::succeeded, QStringLiteral("pnpm store prune"));
}
