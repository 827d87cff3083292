// The part of PrivilegedHelperBatch that removes an application with the packages the user approved
// to go with it: those that install its launchers or hold its program, and those apt takes along
// with them.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Manifest = PrivilegedUninstallManifest;

bool namesLauncher(const std::string& launcher)
{
    return launcher != Manifest::noLauncher;
}

} // namespace

void PrivilegedHelperBatch::refuseAlongside(const Line& line, const std::vector<Alongside>& alongside,
                                            const std::vector<Dependency>& dependencies, const std::string& reason)
{
    report(Manifest::skipped, line.index, reason);
    for (const Alongside& package : alongside)
        report(Manifest::skipped, package.index, reason);
    for (const Dependency& dependency : dependencies)
        report(Manifest::skipped, dependency.index, reason);
}

// An application whose own package holds none of its launchers (a metapackage) names one of them
// all the same: the package approved to go with it that installs it vouches for it, where that
// launcher is the application's.
std::optional<std::string> PrivilegedHelperBatch::alongsideLauncherRefusal(const Line& line,
                                                                           const std::vector<Alongside>& alongside) const
{
    const std::string& launcher = line.fields[2];
    auto refusal = applicationLauncherRefusal(line.fields[1], launcher);
    if (!refusal || *refusal != notOwnerMessage)
        return refusal;
    const bool vouched = std::any_of(alongside.begin(), alongside.end(), [&](const Alongside& package) {
        bool another = false;
        return !package.holdsProgram && package.launcher == launcher && !launcherRefusal(package.name, launcher)
            && !launcherLineRefusal(line.fields[1], package, another) && !another;
    });
    return vouched ? std::nullopt : refusal;
}

// Removing the application's package and the packages of its launchers and its program must take
// exactly what was approved: every approved package apt takes along (none it no longer takes),
// nothing besides and nothing installed in their place. Packages gone since they were approved are left out of the run.
std::optional<std::string> PrivilegedHelperBatch::alongsideRefusal(const Line& line, const std::vector<Alongside>& alongside,
                                                                   const std::vector<Dependency>& dependencies,
                                                                   const std::string& native, const std::set<std::string>& gone,
                                                                   std::vector<std::string>& wanted) const
{
    const std::string& package = line.fields[1];
    std::set<std::string> approved{AptSimulation::aptSpelling(package, native)};
    std::vector<std::string> roots;
    std::vector<std::string> along;
    if (!gone.count(package))
        roots.push_back(package);
    for (const Alongside& other : alongside) {
        approved.insert(AptSimulation::aptSpelling(other.name, native));
        if (gone.count(other.name))
            continue;
        // Another application's package is never asked for: it goes only where apt takes it along.
        bool another = false;
        std::optional<std::string> refusal;
        if (other.holdsProgram)
            refusal = programRefusal(line, other.name, other.launcher);
        else if (!namesLauncher(other.launcher))
            refusal = unnamedLauncherRefusal(other.name);
        else if (refusal = launcherRefusal(other.name, other.launcher); !refusal)
            refusal = launcherLineRefusal(package, other, another);
        if (refusal)
            return other.name + ": " + *refusal;
        const bool asked = other.holdsProgram || (namesLauncher(other.launcher) && !another);
        (asked ? roots : along).push_back(other.name);
    }
    for (const Dependency& dependency : dependencies)
        approved.insert(AptSimulation::aptSpelling(dependency.name, native));
    wanted = roots;
    if (roots.empty())
        return along.empty() ? std::nullopt : std::optional(notTakenMessage + PrivilegedHelperCommands::namesList(along) + ".");
    std::string problem;
    const auto simulation = simulate(AptSimulation::removal(roots), problem);
    if (!simulation)
        return problem;
    if (!simulation->installed.empty())
        return alsoInstallsMessage + PrivilegedHelperCommands::namesList(simulation->installed) + ".";
    std::set<std::string> taken;
    std::vector<std::string> unapproved;
    for (const std::string& name : simulation->removed) {
        taken.insert(AptSimulation::aptSpelling(name, native));
        if (!approved.count(AptSimulation::aptSpelling(name, native)))
            unapproved.push_back(name);
    }
    std::vector<std::string> notTaken;
    std::copy_if(along.begin(), along.end(), std::back_inserter(notTaken),
                 [&](const std::string& name) { return !taken.count(AptSimulation::aptSpelling(name, native)); });
    if (!notTaken.empty())
        return notTakenMessage + PrivilegedHelperCommands::namesList(notTaken) + ".";
    if (!unapproved.empty())
        return unapprovedMessage + PrivilegedHelperCommands::namesList(unapproved) + ".";
    wanted.insert(wanted.end(), along.begin(), along.end());
    if (dependencies.empty())
        return std::nullopt;
    if (auto refusal = notOnlyItsOwnRefusal(wanted, dependencies, native))
        return refusal;
    std::vector<std::string> withDependencies = wanted;
    for (const Dependency& dependency : dependencies)
        withDependencies.push_back(dependency.name);
    return exactRunRefusal(withDependencies, native);
}

void PrivilegedHelperBatch::removeDebianAlongside(const Line& line, const std::vector<Alongside>& alongside,
                                                  const std::vector<Dependency>& dependencies)
{
    const std::string& package = line.fields[1];
    if (auto refusal = alongsideLauncherRefusal(line, alongside)) {
        // Removed since it was chosen (an application uninstalled before it in a batch took its
        // package): its launchers went with it, and so did each approved package that is gone.
        if (*refusal == PrivilegedLauncherCheck::refusal(PrivilegedLauncherCheck::Verdict::missing) && isGone(package)) {
            report(Manifest::ok, line.index, Manifest::alreadyGone);
            for (const Alongside& other : alongside) {
                if (isGone(other.name))
                    report(Manifest::ok, other.index, Manifest::alreadyGone);
            }
            return;
        }
        return refuseAlongside(line, alongside, dependencies, *refusal);
    }
    const ToolResult architecture = runTool(PrivilegedHelperCommands::nativeArchitecture());
    if (auto failure = toolFailure(architecture, "dpkg"))
        return refuseAlongside(line, alongside, dependencies, *failure);
    const std::string nativeText = std::get<ProcessOutput>(architecture).stdoutText.toStdString();
    const std::string native(KernelFiles::trimmed(nativeText));
    std::set<std::string> goneBefore;
    if (isGone(package))
        goneBefore.insert(package);
    for (const Alongside& other : alongside) {
        if (isGone(other.name))
            goneBefore.insert(other.name);
    }
    std::vector<std::string> wanted;
    if (auto refusal = alongsideRefusal(line, alongside, dependencies, native, goneBefore, wanted))
        return refuseAlongside(line, alongside, dependencies, *refusal);
    std::optional<std::string> failure;
    if (!wanted.empty()) {
        for (const Dependency& dependency : dependencies)
            wanted.push_back(dependency.name);
        // A package approved twice (with the application and as one only it needs) is asked for once.
        std::set<std::string> asked;
        std::erase_if(wanted, [&](const std::string& name) { return !asked.insert(AptSimulation::aptSpelling(name, native)).second; });
        // Another package manager may have started while apt was asked; then none starts now, and
        // nothing was tried.
        if (auto refusal = packageManagerRefusal())
            return refuseAlongside(line, alongside, dependencies, *refusal);
        // A run that failed part of the way may still have removed some: each answer says what is gone.
        failure = aptFailure(runPackageManager(PrivilegedHelperCommands::removePackages(wanted)));
    }
    // With nothing left to remove, no run took the packages only the application needed.
    const bool ran = !wanted.empty();
    const auto answer = [&](int index, const std::string& name) {
        if (goneBefore.count(name))
            report(Manifest::ok, index, Manifest::alreadyGone);
        else if (isGone(name))
            report(Manifest::ok, index, Manifest::removed);
        else
            report(Manifest::failed, index, failure ? *failure : "Kept by the package manager.");
    };
    answer(line.index, package);
    if (ran && !goneBefore.count(package) && isGone(package))
        removedPackages_.insert(package);
    for (const Alongside& other : alongside)
        answer(other.index, other.name);
    if (!ran)
        return;
    for (const Dependency& dependency : dependencies)
        answer(dependency.index, dependency.name);
}
