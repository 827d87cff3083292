#pragma once

#include "NimbraApp/ViewModels/CleanerServices.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/CommandLineTools/CLIToolScanResult.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"
#include "NimbraCore/Uninstaller/Inventory/AppBundleInspection.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedAppGroup.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"
#include "NimbraCore/Uninstaller/Removal/UninstallWatch.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

// The store's calls of the uninstaller and package services, made on worker threads, over a record
// the store has checked to hold every one of them. The services report per-item problems
// themselves; these wrappers also cover a service that throws anyway: a load then comes back empty,
// with a warning where its result has room for one, and a removal comes back as one failed outcome
// per item, so that a run always ends with a report. The stop token of the task a call runs for is
// handed to the service.
namespace UninstallerServiceCalls {

using Outcomes = std::vector<CleanupItemOutcome>;
using Leftovers = std::vector<AppLeftoverItem>;
using Apps = std::vector<InstalledAppRecord>;

InstalledAppListing loadInstalledApps(const CleanerServices& services);
// The listing's figures; none when its measuring failed.
std::optional<InstalledAppFigures> measureInstalledApps(const std::function<InstalledAppFigures()>& measure);
AppLeftoverSearch findLeftovers(const CleanerServices& services, const InstalledAppRecord& app, const Apps& all,
                                std::stop_token stop = {});
AppBundleInspection inspectAppBundle(const CleanerServices& services, const InstalledAppRecord& app, const Apps& all,
                                     std::stop_token stop = {});
// The record needs planPackageRemoval; a service that throws gives a plan that says it could not tell.
AppRemovalPlan planPackageRemoval(const CleanerServices& services, const InstalledAppRecord& app,
                                  const CleanerServices::Apps& all, std::stop_token stop = {});
// With receipt ids, through the receipts variant when the record has it.
Outcomes uninstall(const CleanerServices& services, const InstalledAppRecord& app, const Leftovers& leftovers,
                   bool permanently, const RunningAppsSnapshot& running, const QStringList& receiptIDs,
                   const UninstallWatch& watch = {}, const std::optional<AppRemovalPlan>& plan = std::nullopt);
OrphanedLeftoverSearch scanOrphanedLeftovers(const CleanerServices& services, const Apps& apps,
                                             const RunningAppsSnapshot& running, std::stop_token stop = {});
Outcomes removeOrphanedLeftovers(const CleanerServices& services, const Leftovers& items, bool permanently,
                                 const RunningAppsSnapshot& running, const UninstallWatch& watch = {});
CLIToolScanResult loadCLITools(const CleanerServices& services, std::stop_token stop = {});
Leftovers findCLIToolLeftovers(const CleanerServices& services, const CLIToolRecord& record,
                               const std::vector<CLIToolRecord>& all, bool listingComplete, std::stop_token stop = {});
Outcomes uninstallCLITool(const CleanerServices& services, const CLIToolRecord& record, const Leftovers& leftovers,
                          bool permanently, std::stop_token stop = {});

} // namespace UninstallerServiceCalls
