// The part of PrivilegedHelperBatch that removes an application with the packages the user approved
// to go with it: those that install its launchers or hold its program, and those apt takes along
// with them.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Manifest = PrivilegedUninstallManifest;

std::string alongsideList(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

bool namesLauncher(const std::string& launcher)
{
    return launcher != Manifest::noLauncher;
}

// The desktop-file id the menu gives a launcher in a folder of the packages' launchers (a system
// path): its folders below that folder and its name joined by "-", without ".desktop".
std::optional<QString> desktopFileID(const std::string& systemPath)
{
    constexpr std::string_view suffix = ".desktop";
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(systemPath));
    for (const char* folder : AdministratorPlaces::packageLauncherFolders) {
        const std::vector<std::string> base = SafetyBlocklistRules::pathPieces(FileURL::fromNative(std::string("/") + folder));
        if (pieces.size() <= base.size() || !std::equal(base.begin(), base.end(), pieces.begin()))
            continue;
        std::string id;
        for (auto piece = pieces.begin() + std::ptrdiff_t(base.size()); piece != pieces.end(); ++piece)
            id += (id.empty() ? "" : "-") + *piece;
        if (!id.ends_with(suffix) || id.size() == suffix.size())
            return std::nullopt;
        id.resize(id.size() - suffix.size());
        return QString::fromStdString(id);
    }
    return std::nullopt;
}

// Whether the record is the package a plan names: "foo", or with its architecture ("foo:i386",
// "libfoo:amd64" as dpkg names a package installable for several architectures at once).
bool isPackageNamed(const DpkgPackage& record, const std::string& package)
{
    const std::size_t colon = package.find(':');
    if (record.name.toStdString() != package.substr(0, colon))
        return false;
    return colon == std::string::npos || record.architecture.toStdString() == package.substr(colon + 1);
}

// The installed record of the package as apt names it: without an architecture, the system's own
// or one for every architecture.
std::optional<DpkgPackage> installedRecord(const std::vector<DpkgPackage>& status, const std::string& package)
{
    const QString native = AptAutoRemoval::nativeArchitectureOf(status);
    const bool spelledWithArchitecture = package.find(':') != std::string::npos;
    const auto found = std::find_if(status.begin(), status.end(), [&](const DpkgPackage& record) {
        const bool architecture = spelledWithArchitecture || record.architecture == native || record.architecture == QLatin1String("all");
        return record.isInstalled() && architecture && isPackageNamed(record, package);
    });
    return found == status.end() ? std::nullopt : std::optional(*found);
}

} // namespace

bool PrivilegedHelperBatch::approvesLauncherPackage(const std::vector<Alongside>& alongside)
{
    return std::any_of(alongside.begin(), alongside.end(),
                       [](const Alongside& package) { return !package.holdsProgram && namesLauncher(package.launcher); });
}

// Each launcher a package is approved for must be one of the application's as the user side makes
// an application of launchers: a forged plan that adds another application's package with its
// launcher to the application the administrator approved is refused whole.
std::optional<std::string> PrivilegedHelperBatch::launchersRefusal(const PrivilegedUninstallManifest& manifest) const
{
    if (!approvesLauncherPackage(alongside_))
        return std::nullopt;
    const auto status = dpkgStatus();
    for (const Line& line : manifest.lines) {
        if (line.action != Manifest::Action::removePackage || line.fields[0] != "deb")
            continue;
        for (const Alongside& package : alongside_) {
            if (package.holdsProgram || !namesLauncher(package.launcher) || isGone(package.name)
                || launcherRefusal(package.name, package.launcher))
                continue;
            if (auto refusal = otherApplicationRefusal(line.fields[1], package, status))
                return Manifest::packageRefusedPrefix + package.name + ": " + *refusal;
        }
    }
    return std::nullopt;
}

// A launcher whose text or id cannot be read as root keeps it, or a package dpkg's status does not
// tell, belongs to no application that can be told: the package stays.
std::optional<std::string> PrivilegedHelperBatch::otherApplicationRefusal(const std::string& application, const Alongside& package,
                                                                          const std::optional<std::vector<DpkgPackage>>& status) const
{
    const auto launcher = remover_.systemPath(package.launcher);
    const auto id = launcher ? desktopFileID(*launcher) : std::nullopt;
    const auto entry = launcher ? programs_.entryOf(*launcher) : std::nullopt;
    const auto lister = status ? installedRecord(*status, package.name) : std::nullopt;
    if (!id || !entry || !lister)
        return std::string(unknownApplicationMessage);
    const auto installedNamed = [&](const QString& name) -> std::optional<DpkgPackage> {
        const auto found = std::find_if(status->begin(), status->end(),
                                        [&](const DpkgPackage& record) { return record.isInstalled() && record.name == name; });
        return found == status->end() ? std::nullopt : std::optional(*found);
    };
    if (!isPackageNamed(LauncherApplicationPackage::of(*lister, *entry, *id, installedNamed), application))
        return std::string(otherApplicationsLauncherMessage);
    return std::nullopt;
}

std::optional<std::vector<DpkgPackage>> PrivilegedHelperBatch::dpkgStatus() const
{
    QStringList warnings;
    return DpkgDatabase(environment_.systemRoot).readStatus(warnings);
}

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
// all the same: the package approved to go with it that installs it vouches for it.
std::optional<std::string> PrivilegedHelperBatch::alongsideLauncherRefusal(const Line& line,
                                                                           const std::vector<Alongside>& alongside) const
{
    const std::string& launcher = line.fields[2];
    auto refusal = launcherRefusal(line.fields[1], launcher);
    if (!refusal || *refusal != notOwnerMessage)
        return refusal;
    const bool vouched = std::any_of(alongside.begin(), alongside.end(), [&](const Alongside& package) {
        return !package.holdsProgram && package.launcher == launcher && !launcherRefusal(package.name, launcher);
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
    const auto status = approvesLauncherPackage(alongside) ? dpkgStatus() : std::nullopt;
    for (const Alongside& other : alongside) {
        approved.insert(AptSimulation::aptSpelling(other.name, native));
        if (gone.count(other.name))
            continue;
        if (other.holdsProgram || namesLauncher(other.launcher)) {
            auto refusal = other.holdsProgram ? programRefusal(line, alongside, other.name, other.launcher)
                                              : launcherRefusal(other.name, other.launcher);
            if (!refusal && !other.holdsProgram)
                refusal = otherApplicationRefusal(package, other, status);
            if (refusal)
                return other.name + ": " + *refusal;
            roots.push_back(other.name);
        } else {
            along.push_back(other.name);
        }
    }
    for (const Dependency& dependency : dependencies)
        approved.insert(AptSimulation::aptSpelling(dependency.name, native));
    wanted = roots;
    if (roots.empty())
        return along.empty() ? std::nullopt : std::optional(notTakenMessage + alongsideList(along) + ".");
    std::string problem;
    const auto simulation = simulate(AptSimulation::removal(roots), problem);
    if (!simulation)
        return problem;
    if (!simulation->installed.empty())
        return alsoInstallsMessage + alongsideList(simulation->installed) + ".";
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
        return notTakenMessage + alongsideList(notTaken) + ".";
    if (!unapproved.empty())
        return unapprovedMessage + alongsideList(unapproved) + ".";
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
        failure = aptFailure(runTool(PrivilegedHelperCommands::removePackages(wanted)));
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
