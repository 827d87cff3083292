// The part of PrivilegedHelperBatch that removes an application with the packages only it needs.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoveSettings.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <sys/stat.h>

namespace {

using AptSimulation::aptSpelling;

std::set<std::string> aptNames(const std::vector<std::string>& names, const std::string& native)
{
    std::set<std::string> spelled;
    for (const std::string& name : names)
        spelled.insert(aptSpelling(name, native));
    return spelled;
}

// How apt's record of automatically installed packages names one: "<name>:<architecture>".
QString markKey(const std::string& name, const std::string& native)
{
    return QString::fromStdString(name.find(':') == std::string::npos ? name + ":" + native : name);
}

} // namespace

std::vector<PrivilegedHelperBatch::Dependency> PrivilegedHelperBatch::dependenciesOf(const std::string& manager) const
{
    std::vector<Dependency> found;
    for (const auto& [owner, dependency] : dependencies_) {
        if (owner == manager)
            found.push_back(dependency);
    }
    return found;
}

// A package only the application needs goes on a line that names no launcher: only where nothing
// of it is an application, as a package apt takes along on a line of "none".
std::optional<std::string> PrivilegedHelperBatch::dependenciesRefusal(const std::vector<Dependency>& dependencies) const
{
    for (const Dependency& dependency : dependencies) {
        if (isGone(dependency.name))
            continue;
        if (auto refusal = unnamedLauncherRefusal(dependency.name))
            return dependency.name + ": " + *refusal;
    }
    return std::nullopt;
}

void PrivilegedHelperBatch::refuseWith(const Line& line, const std::vector<Dependency>& dependencies, const std::string& reason)
{
    report(PrivilegedUninstallManifest::skipped, line.index, reason);
    for (const Dependency& dependency : dependencies)
        report(PrivilegedUninstallManifest::skipped, dependency.index, reason);
}

std::optional<PrivilegedHelperCommands::Simulation> PrivilegedHelperBatch::simulate(const ProcessRunOptions& options,
                                                                                     std::string& problem) const
{
    const ToolResult simulated = runTool(options);
    if (auto failure = toolFailure(simulated, "apt-get")) {
        problem = *failure;
        return std::nullopt;
    }
    auto simulation = AptSimulation::parse(std::get<ProcessOutput>(simulated).stdoutText.toStdString());
    if (!simulation)
        problem = "apt-get's answer could not be read.";
    return simulation;
}

// A package that apt's autoremove would take already now is no more the application's than any
// other's: it counts only when removing the application is what leaves it unneeded.
std::optional<std::string> PrivilegedHelperBatch::notOnlyItsOwnRefusal(const std::vector<std::string>& packages,
                                                                       const std::vector<Dependency>& dependencies,
                                                                       const std::string& native) const
{
    // dpkg's records may have been read again since the plan was approved.
    if (auto refusal = dependenciesRefusal(dependencies))
        return refusal;
    std::string problem;
    const auto withApplication = simulate(PrivilegedHelperCommands::simulateAutoRemoval(packages), problem);
    if (!withApplication)
        return problem;
    const auto anyway = simulate(PrivilegedHelperCommands::simulateAutoRemovalNow(), problem);
    if (!anyway)
        return problem;
    const std::set<std::string> goingWith = aptNames(withApplication->removed, native);
    const std::set<std::string> goingAnyway = aptNames(anyway->removed, native);
    const QSet<QString> marks = AptExtendedStates::readAutoInstalled(environment_.systemRoot, QString::fromStdString(native));
    std::vector<std::string> notOnlyItsOwn;
    for (const Dependency& dependency : dependencies) {
        const std::string name = aptSpelling(dependency.name, native);
        if (!marks.contains(markKey(dependency.name, native)) || !goingWith.count(name) || goingAnyway.count(name))
            notOnlyItsOwn.push_back(dependency.name);
    }
    if (notOnlyItsOwn.empty())
        return std::nullopt;
    return ExclusivePackage::notOnlyItsOwnMessage + PrivilegedHelperCommands::namesList(notOnlyItsOwn) + ".";
}

// Removing one package may make apt install another (a provider of what the rest still needs):
// that run is not one that takes exactly these.
std::optional<std::string> PrivilegedHelperBatch::exactRunRefusal(const std::vector<std::string>& wanted,
                                                                  const std::string& native) const
{
    std::string problem;
    const auto simulation = simulate(PrivilegedHelperCommands::simulateRemovals(wanted), problem);
    if (!simulation)
        return problem;
    if (!simulation->installed.empty())
        return alsoInstallsMessage + PrivilegedHelperCommands::namesList(simulation->installed) + ".";
    const std::set<std::string> expected = aptNames(wanted, native);
    std::vector<std::string> extra;
    for (const std::string& name : simulation->removed) {
        if (!expected.count(aptSpelling(name, native)))
            extra.push_back(name);
    }
    if (!extra.empty())
        return alsoRemovesMessage + PrivilegedHelperCommands::namesList(extra) + ".";
    return std::nullopt;
}

// Each package must still be only the application's; then a simulation of the very run must remove
// the application and them and nothing else. Only then does apt run, once, for all of them.
void PrivilegedHelperBatch::removeDebianWithDependencies(const Line& line, const std::vector<Dependency>& dependencies)
{
    const std::string& package = line.fields[1];
    const ToolResult architecture = runTool(PrivilegedHelperCommands::nativeArchitecture());
    if (auto failure = toolFailure(architecture, "dpkg"))
        return refuseWith(line, dependencies, *failure);
    const std::string nativeText = std::get<ProcessOutput>(architecture).stdoutText.toStdString();
    const std::string native(KernelFiles::trimmed(nativeText));
    std::vector<std::string> wanted{package};
    for (const Dependency& dependency : dependencies)
        wanted.push_back(dependency.name);
    if (auto refusal = notOnlyItsOwnRefusal({package}, dependencies, native))
        return refuseWith(line, dependencies, *refusal);
    if (auto refusal = exactRunRefusal(wanted, native))
        return refuseWith(line, dependencies, *refusal);
    // Another package manager may have started while apt was asked; then none starts now, and
    // nothing was tried.
    if (auto refusal = packageManagerRefusal())
        return refuseWith(line, dependencies, *refusal);
    // A run that failed part of the way may still have removed some: each answer says what is gone.
    const auto failure = aptFailure(runPackageManager(PrivilegedHelperCommands::removePackages(wanted)));
    if (failure) {
        report(PrivilegedUninstallManifest::failed, line.index, *failure);
    } else {
        removedPackages_.insert(package);
        report(PrivilegedUninstallManifest::ok, line.index, PrivilegedUninstallManifest::removed);
    }
    for (const Dependency& dependency : dependencies) {
        if (isGone(dependency.name))
            report(PrivilegedUninstallManifest::ok, dependency.index, PrivilegedUninstallManifest::removed);
        else
            report(PrivilegedUninstallManifest::failed, dependency.index, failure ? *failure : "Kept by the package manager.");
    }
}

void PrivilegedHelperBatch::removeSnapWithDependencies(const Line& line, const std::vector<Dependency>& dependencies)
{
    const std::string& snap = line.fields[1];
    const SnapInstallation installation(environment_.systemRoot);
    const auto described = installation.describeAll();
    const QStringList unneeded = described ? SnapInstallation::unneededAfterRemoving(*described, QString::fromStdString(snap))
                                           : QStringList();
    std::vector<std::string> notOnlyItsOwn;
    std::vector<std::string> wanted{snap};
    for (const Dependency& dependency : dependencies) {
        if (!PrivilegedUninstallManifest::isSnapName(dependency.name) || !unneeded.contains(QString::fromStdString(dependency.name)))
            notOnlyItsOwn.push_back(dependency.name);
        wanted.push_back(dependency.name);
    }
    if (!notOnlyItsOwn.empty())
        return refuseWith(line, dependencies, ExclusivePackage::notOnlyItsOwnMessage + PrivilegedHelperCommands::namesList(notOnlyItsOwn) + ".");
    const auto failure = toolFailure(runPackageManager(PrivilegedHelperCommands::removeSnaps(wanted)), "snap");
    if (failure)
        report(PrivilegedUninstallManifest::failed, line.index, *failure);
    else
        report(PrivilegedUninstallManifest::ok, line.index, PrivilegedUninstallManifest::removed);
    for (const Dependency& dependency : dependencies) {
        struct stat st {};
        const FileURL mount = environment_.systemRoot.appendingNative(AdministratorPlaces::snapMounts).appendingNative(dependency.name);
        if (::lstat(mount.c_str(), &st) != 0)
            report(PrivilegedUninstallManifest::ok, dependency.index, PrivilegedUninstallManifest::removed);
        else
            report(PrivilegedUninstallManifest::failed, dependency.index, failure ? *failure : "Kept by the package manager.");
    }
}

// A package only the application needs, or one approved to go with it, goes with the application
// or not at all.
void PrivilegedHelperBatch::answerUnansweredDependencies()
{
    for (const auto& [manager, dependency] : dependencies_) {
        if (!answered_.count(dependency.index))
            report(PrivilegedUninstallManifest::skipped, dependency.index, ExclusivePackage::onlyWithItsApplicationMessage);
    }
    for (const Alongside& package : alongside_) {
        if (!answered_.count(package.index))
            report(PrivilegedUninstallManifest::skipped, package.index, ExclusivePackage::onlyWithItsApplicationMessage);
    }
}
