/*
 * Wraps each call to the cleaner services so that an exception from the service becomes an
 * ordinary result. Loads and searches go through `guardedLoad`, which returns a fallback prepared
 * by the caller, often with a warning in it. Removals go through `guardedRemoval`, which reports
 * every item handed in as failed. A result the service does return is passed on unchanged.
 */
#include "NimbraApp/ViewModels/UninstallerServiceCalls.h"

#include <exception>

namespace {

using namespace UninstallerServiceCalls;

// Rethrowing is how the type behind the pointer is found. The pointer must not be null; the caller
// takes it inside a catch block, where an exception is current.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return QString::fromUtf8(thrown.what());
    } catch (...) {
        return QStringLiteral("The removal stopped with an unknown error.");
    }
}

// One outcome per leftover, each naming its leftover; the leading item (an application or a
// package) first when there is one.
Outcomes outcomesFor(const std::optional<std::pair<QString, FileURL>>& lead, const Leftovers& leftovers,
                     OutcomeStatus status, const QString& message)
{
    Outcomes outcomes;
    if (lead)
        outcomes.push_back(CleanupItemOutcome::make(std::nullopt, lead->first, lead->second, 0, status, message));
    // The leftover's own id goes into its outcome, while the leading item has none and is known by
    // its name and place.
    for (const auto& item : leftovers)
        outcomes.push_back(CleanupItemOutcome::make(item.id, item.displayName, item.url, 0, status, message));
    return outcomes;
}

// On a throw the outcomes the service had gathered are lost, so the list is rebuilt from the
// input: an application with three leftovers gives four failed outcomes with the same message.
template <class Call>
Outcomes guardedRemoval(const std::optional<std::pair<QString, FileURL>>& lead, const Leftovers& leftovers,
                        Call&& call)
{
    try {
        return call();
    } catch (...) {
        // The removal may have gone part of the way, so nothing is reported as untouched.
        return outcomesFor(lead, leftovers, OutcomeStatus::failed, errorText(std::current_exception()));
    }
}

// The fallback is built before the call starts and used only if it throws. The exception's text is
// dropped, so whatever the user should learn must already be in the fallback.
template <class Result, class Call>
Result guardedLoad(Result fallback, Call&& call)
{
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

} // namespace

namespace UninstallerServiceCalls {

InstalledAppListing loadInstalledApps(const CleanerServices& services)
{
    return guardedLoad(InstalledAppListing(), [&] { return services.loadInstalledApps(); });
}

std::optional<InstalledAppFigures> measureInstalledApps(const std::function<InstalledAppFigures()>& measure)
{
    // None means that the measurement threw; figures that were returned are wrapped even when they
    // are empty.
    return guardedLoad(std::optional<InstalledAppFigures>(), [&] { return std::optional(measure()); });
}

AppLeftoverSearch findLeftovers(const CleanerServices& services, const InstalledAppRecord& app, const Apps& all,
                                std::stop_token stop)
{
    // The warning names the application, so an empty result of a failed search can be told from
    // one that found nothing.
    const AppLeftoverSearch none{{}, {QStringList{QStringLiteral("Leftovers could not be searched for ") +
                                                  app.displayName + QLatin1Char('.')}}};
    return guardedLoad(none, [&] { return services.findLeftovers(app, all, stop); });
}

AppBundleInspection inspectAppBundle(const CleanerServices& services, const InstalledAppRecord& app, const Apps& all,
                                     std::stop_token stop)
{
    return guardedLoad(AppBundleInspection::empty(), [&] { return services.inspectAppBundle(app, all, stop); });
}

AppRemovalPlan planPackageRemoval(const CleanerServices& services, const InstalledAppRecord& app,
                                  const CleanerServices::Apps& all, std::stop_token stop)
{
    AppRemovalPlan unknown;
    // The application's own size is known without the package manager, so it stays in the plan
    // even when the question fails.
    unknown.removedBytes = app.allocatedBytes;
    unknown.packagesProblem = QStringLiteral("The package manager could not be asked what goes with it.");
    return guardedLoad(unknown, [&] { return services.planPackageRemoval(app, all, stop); });
}

Outcomes uninstall(const CleanerServices& services, const InstalledAppRecord& app, const Leftovers& leftovers,
                   bool permanently, const RunningAppsSnapshot& running, const QStringList& receiptIDs,
                   const UninstallWatch& watch, const std::optional<AppRemovalPlan>& plan)
{
    // The receipt call is used only when there are ids to pass and the service provides it; the
    // plain call takes no receipt ids.
    const bool withReceipts = !receiptIDs.isEmpty() && services.uninstallWithReceipts;
    return guardedRemoval(std::pair(app.displayName, app.bundleURL), leftovers, [&] {
        if (withReceipts)
            return services.uninstallWithReceipts(app, leftovers, permanently, running, receiptIDs, watch, plan);
        return services.uninstall(app, leftovers, permanently, running, watch, plan);
    });
}

OrphanedLeftoverSearch scanOrphanedLeftovers(const CleanerServices& services, const Apps& apps,
                                             const RunningAppsSnapshot& running, std::stop_token stop)
{
    const OrphanedLeftoverSearch none{{}, {QStringLiteral("Orphaned leftovers could not be searched for.")}};
    return guardedLoad(none, [&] { return services.scanOrphanedLeftovers(apps, running, stop); });
}

Outcomes removeOrphanedLeftovers(const CleanerServices& services, const Leftovers& items, bool permanently,
                                 const RunningAppsSnapshot& running, const UninstallWatch& watch)
{
    // There is no leading item here, so a failure yields outcomes for the leftovers alone.
    return guardedRemoval(std::nullopt, items,
                          [&] { return services.removeOrphanedLeftovers(items, permanently, running, watch); });
}

CLIToolScanResult loadCLITools(const CleanerServices& services, std::stop_token stop)
{
    CLIToolScanResult none;
    none.warnings.append(QStringLiteral("Command-line packages could not be listed."));
    // Marks the empty list as a failed listing rather than a system without packages.
    none.listingSucceeded = false;
    return guardedLoad(none, [&] { return services.loadCLITools(stop); });
}

Leftovers findCLIToolLeftovers(const CleanerServices& services, const CLIToolRecord& record,
                               const std::vector<CLIToolRecord>& all, bool listingComplete, std::stop_token stop)
{
    // A failed search gives the same empty list as one that found nothing, with no warning.
    return guardedLoad(Leftovers{}, [&] { return services.findCLIToolLeftovers(record, all, listingComplete, stop); });
}

Outcomes uninstallCLITool(const CleanerServices& services, const CLIToolRecord& record, const Leftovers& leftovers,
                          bool permanently, std::stop_token stop)
{
    // The package leads the outcomes by its name and install root, as the application does in
    // `uninstall`.
    return guardedRemoval(std::pair(record.name, record.installRoot), leftovers,
                          [&] { return services.uninstallCLITool(record, leftovers, permanently, stop); });
}

} // namespace UninstallerServiceCalls
