// The part of PrivilegedHelperBatch that removes an application with the packages only it needs.
#include "NimbraCore/Uninstaller/PrivilegedHelperBatch.h"

#include "NimbraCore/Platform/AdministratorPlaces.h"
#include "NimbraCore/Platform/AptAutoRemoveSettings.h"
#include "NimbraCore/Platform/KernelFiles.h"
#include "NimbraCore/Platform/SnapInstallation.h"
#include "NimbraCore/Uninstaller/ExclusivePackage.h"
#include "NimbraCore/Uninstaller/PrivilegedHelperCommands.h"

#include <sys/stat.h>

namespace {

std::string namesJoined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// apt names a package of the system's own architecture without it.
std::string aptSpelling(const std::string& name, const std::string& native)
{
    const std::string suffix = ":" + native;
    return name.size() > suffix.size() && name.ends_with(suffix) ? name.substr(0, name.size() - suffix.size()) : name;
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

void PrivilegedHelperBatch::refuseWith(const Line& line, const std::vector<Dependency>& dependencies, const std::string& reason)
{
    report(PrivilegedUninstallManifest::skipped, line.index, reason);
    for (const Dependency& dependency : dependencies)
        report(PrivilegedUninstallManifest::skipped, dependency.index, reason);
}

std::optional<std::set<std::string>> PrivilegedHelperBatch::aptWouldAutoRemove(const std::string& package,
                                                                              const std::string& native,
                                                                              std::string& problem) const
{
    const ToolResult simulated = runTool(PrivilegedHelperCommands::simulateAutoRemoval(package));
    if (auto failure = toolFailure(simulated, "apt-get")) {
        problem = *failure;
        return std::nullopt;
    }
    const auto removed = PrivilegedHelperCommands::parseSimulatedRemovals(std::get<ProcessOutput>(simulated).stdoutText.toStdString());
    if (!removed) {
        problem = "apt-get's answer could not be read.";
        return std::nullopt;
    }
    std::set<std::string> names;
    for (const std::string& name : *removed)
        names.insert(aptSpelling(name, native));
    return names;
}

// Each package must still be one apt installed for others and one its autoremove takes once the
// application goes; then a simulation of the very run must remove the application and them and
// nothing else. Only then does apt run, once, for all of them.
void PrivilegedHelperBatch::removeDebianWithDependencies(const Line& line, const std::vector<Dependency>& dependencies)
{
    const std::string& package = line.fields[1];
    const ToolResult architecture = runTool(PrivilegedHelperCommands::nativeArchitecture());
    if (auto failure = toolFailure(architecture, "dpkg"))
        return refuseWith(line, dependencies, *failure);
    const std::string nativeText = std::get<ProcessOutput>(architecture).stdoutText.toStdString();
    const std::string native(KernelFiles::trimmed(nativeText));
    std::string problem;
    const auto autoRemoved = aptWouldAutoRemove(package, native, problem);
    if (!autoRemoved)
        return refuseWith(line, dependencies, problem);
    const QSet<QString> marks = AptExtendedStates::readAutoInstalled(environment_.systemRoot, QString::fromStdString(native));
    std::vector<std::string> notOnlyItsOwn;
    std::vector<std::string> wanted{package};
    for (const Dependency& dependency : dependencies) {
        if (!marks.contains(markKey(dependency.name, native)) || !autoRemoved->count(aptSpelling(dependency.name, native)))
            notOnlyItsOwn.push_back(dependency.name);
        wanted.push_back(dependency.name);
    }
    if (!notOnlyItsOwn.empty())
        return refuseWith(line, dependencies, ExclusivePackage::notOnlyItsOwnMessage + namesJoined(notOnlyItsOwn) + ".");
    const ToolResult simulated = runTool(PrivilegedHelperCommands::simulateRemovals(wanted));
    if (auto failure = toolFailure(simulated, "apt-get"))
        return refuseWith(line, dependencies, *failure);
    const auto removed = PrivilegedHelperCommands::parseSimulatedRemovals(std::get<ProcessOutput>(simulated).stdoutText.toStdString());
    if (!removed)
        return refuseWith(line, dependencies, "apt-get's answer could not be read.");
    std::set<std::string> expected;
    for (const std::string& name : wanted)
        expected.insert(aptSpelling(name, native));
    std::vector<std::string> extra;
    for (const std::string& name : *removed) {
        if (!expected.count(aptSpelling(name, native)))
            extra.push_back(name);
    }
    if (!extra.empty())
        return refuseWith(line, dependencies, alsoRemovesMessage + namesJoined(extra) + ".");
    // A run that failed part of the way may still have removed some: each answer says what is gone.
    const auto failure = toolFailure(runTool(PrivilegedHelperCommands::removePackages(wanted)), "apt-get");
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
        return refuseWith(line, dependencies, ExclusivePackage::notOnlyItsOwnMessage + namesJoined(notOnlyItsOwn) + ".");
    const auto failure = toolFailure(runTool(PrivilegedHelperCommands::removeSnaps(wanted)), "snap");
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

// A package only the application needs goes with the application or not at all.
void PrivilegedHelperBatch::answerUnansweredDependencies()
{
    for (const auto& [manager, dependency] : dependencies_) {
        if (!answered_.count(dependency.index))
            report(PrivilegedUninstallManifest::skipped, dependency.index, ExclusivePackage::onlyWithItsApplicationMessage);
    }
}
