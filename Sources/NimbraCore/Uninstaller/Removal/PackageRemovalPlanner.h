#pragma once

#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include <stop_token>
#include <vector>

class InstalledOwnerTable;

// What uninstalling an application of a Debian package takes with it, asked of apt before the user
// approves anything: apt's simulation of removing the application's package and the packages that
// install its launchers (an application whose own package holds none of them, such as a
// metapackage, goes through those), run through the process runner as the user, who needs no
// rights for it. Each package apt names besides the application's own comes with its installed
// size from dpkg's status (the owner table's reading; one that records none is measured from its
// list of files), in apt's order. Blocking (apt takes a moment
// to read its lists); any thread.
namespace PackageRemovalPlanner {

// AppRemovalPlan::packagesProblem where apt's remove would take packages of the base system along,
// followed by their names and a full stop.
inline constexpr const char* baseSystemTakenMessage =
    "Removing it would also remove packages of the base system, which are never removed: ";
// AppRemovalPlan::packagesProblem where apt's remove would take packages along that may be
// applications no line of the run can name (AppRemovalPlan::applicationsTaken), followed by their
// names and a full stop.
inline constexpr const char* applicationsTakenMessage =
    "Removing it would also remove packages that may be applications of their own, which go only with their launcher named: ";

// The plan of an application of a Debian package: removedBytes what dpkg records of its own package
// (as apt counts it; the application's figure when dpkg has no record of it), packages what goes
// with it, or packagesProblem why apt could not tell, or that it would take a package of the base
// system (baseSystemTakenMessage); for any other application an empty plan with the application's
// figure. Neither a package of the base system that installs its launcher (which stays) nor one of
// the application's programs reached only through a link no package installs (an alternative)
// is asked for. Each package that goes names the other applications of `listed` it takes
// (PlannedPackage::applications): it is their own package or installs their launcher (which it
// then names: PlannedPackage::otherLauncher), or it holds a program of theirs
// (InstalledAppRecord::startedPrograms) whose every provider goes. What the administrator helper
// would refuse of it stays, as its own rules tell from the same records (PackageApplicationCheck):
// a package apt takes along that may be an application the plan cannot name keeps the whole
// application (applicationsTaken, applicationsTakenMessage), a program's package that may be one
// keeps the program (programStays), a package only the application needs that may be one stays
// (exclusiveStaying).
[[nodiscard]] AppRemovalPlan plan(const InstalledAppRecord& app, const InstalledOwnerTable& owners,
                                  const ProcessRunFunction& runner, std::stop_token stop = {},
                                  const std::vector<InstalledAppRecord>& listed = {});

} // namespace PackageRemovalPlanner
