// The part of PrivilegedHelperBatch that tells whose launchers the packages of a manifest install:
// a package goes with an application for a launcher of that application, for another
// application's launcher only where the plan names that application as going too, and without a
// launcher only where it installs none.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"


#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using Manifest = PrivilegedUninstallManifest;

bool linesLauncher(const std::string& launcher)
{
    return launcher != Manifest::noLauncher;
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

bool isSamePackage(const DpkgPackage& one, const DpkgPackage& other)
{
    return one.name == other.name && one.architecture == other.architecture;
}

} // namespace

const DpkgPackage* PrivilegedHelperBatch::installedRecord(const std::string& package) const
{
    const auto found = records_.find(package);
    return found.match == PrivilegedPackageRecords::Match::one && found.record->isInstalled() ? found.record : nullptr;
}

bool PrivilegedHelperBatch::approvesLauncherPackage(const std::vector<Alongside>& alongside)
{
    return std::any_of(alongside.begin(), alongside.end(),
                       [](const Alongside& package) { return !package.holdsProgram && linesLauncher(package.launcher); });
}

// A forged plan that adds another application's package to the application the administrator
// approved, without naming that application or where apt would not take it along, or hides a
// package of launchers behind "none", is refused whole.
std::optional<std::string> PrivilegedHelperBatch::launchersRefusal(const PrivilegedUninstallManifest& manifest) const
{
    for (const Line& line : manifest.lines) {
        if (line.action != Manifest::Action::removePackage || line.fields[0] != "deb")
            continue;
        std::vector<std::string> asked{line.fields[1]};
        std::vector<std::string> others;
        for (const Alongside& package : alongside_) {
            if (package.holdsProgram) {
                asked.push_back(package.name);
                continue;
            }
            if (isGone(package.name))
                continue;
            std::optional<std::string> refusal;
            bool another = false;
            if (!linesLauncher(package.launcher))
                refusal = unnamedLauncherRefusal(package.name);
            else if (!launcherRefusal(package.name, package.launcher))
                refusal = launcherLineRefusal(line.fields[1], package, another);
            if (refusal)
                return Manifest::packageRefusedPrefix + package.name + ": " + *refusal;
            if (another)
                others.push_back(package.name);
            else if (linesLauncher(package.launcher))
                asked.push_back(package.name);
        }
        if (auto refusal = notTakenAlongRefusal(asked, others))
            return refusal;
    }
    return std::nullopt;
}

// Another application's package goes only as apt's remove of the application takes it along.
std::optional<std::string> PrivilegedHelperBatch::notTakenAlongRefusal(const std::vector<std::string>& asked,
                                                                       const std::vector<std::string>& others) const
{
    if (others.empty())
        return std::nullopt;
    std::string problem;
    const auto simulation = simulate(AptSimulation::removal(asked), problem);
    if (!simulation)
        return Manifest::packageRefusedPrefix + others.front() + ": " + problem;
    const std::string native = records_.nativeArchitecture().toStdString();
    for (const std::string& other : others) {
        const bool taken = std::any_of(simulation->removed.begin(), simulation->removed.end(), [&](const std::string& name) {
            return AptSimulation::aptSpelling(name, native) == AptSimulation::aptSpelling(other, native);
        });
        if (!taken)
            return Manifest::packageRefusedPrefix + other + ": " + otherApplicationsLauncherMessage;
    }
    return std::nullopt;
}

// A launcher whose text or id cannot be read as root keeps it, or a package dpkg's status does not
// tell, belongs to no application that can be told.
std::optional<DpkgPackage> PrivilegedHelperBatch::launcherApplication(const std::string& lister, const std::string& launcher) const
{
    const auto key = std::make_pair(lister, launcher);
    if (const auto known = launcherApplications_.find(key); known != launcherApplications_.end())
        return known->second;
    const auto id = PackageApplicationCheck::desktopFileID(launcher);
    const auto entry = programs_.entryOf(launcher);
    const DpkgPackage* record = installedRecord(lister);
    std::optional<DpkgPackage> application;
    if (id && entry && record) {
        const auto installedNamed = [&](const QString& name) -> std::optional<DpkgPackage> {
            for (const DpkgPackage* package : records_.named(name)) {
                if (package->isInstalled())
                    return *package;
            }
            return std::nullopt;
        };
        application = LauncherApplicationPackage::of(*record, *entry, *id, installedNamed);
    }
    launcherApplications_.emplace(key, application);
    return application;
}

// The applications the plan names: the one it uninstalls, and each whose launcher a line names.
const std::vector<DpkgPackage>& PrivilegedHelperBatch::namedApplications() const
{
    if (namedApplications_)
        return *namedApplications_;
    namedApplications_.emplace();
    for (const Alongside& other : alongside_) {
        const auto launcher = other.holdsProgram || !linesLauncher(other.launcher) ? std::nullopt : remover_.systemPath(other.launcher);
        if (const auto its = launcher ? launcherApplication(other.name, *launcher) : std::nullopt)
            namedApplications_->push_back(*its);
    }
    return *namedApplications_;
}

std::optional<std::string> PrivilegedHelperBatch::launcherLineRefusal(const std::string& application, const Alongside& package,
                                                                      bool& another) const
{
    const auto launcher = remover_.systemPath(package.launcher);
    const auto owner = launcher ? launcherApplication(package.name, *launcher) : std::nullopt;
    if (!owner)
        return std::string(unknownApplicationMessage);
    if (isPackageNamed(*owner, application))
        return std::nullopt;
    another = true;
    const std::vector<DpkgPackage>& named = namedApplications();
    const auto isNamed = [&](const std::string& launcher) -> std::optional<bool> {
        const auto its = launcherApplication(package.name, launcher);
        if (!its)
            return std::nullopt;
        return isPackageNamed(*its, application)
            || std::any_of(named.begin(), named.end(), [&](const DpkgPackage& one) { return isSamePackage(one, *its); });
    };
    // What its scripts write may be the launcher of an application the plan does not name.
    const auto refusal = PackageApplicationCheck::otherApplicationRefusal(evidenceOf(package.name), isNamed);
    return refusal ? std::optional(std::string(refusalMessage(*refusal))) : std::nullopt;
}

std::optional<std::string> PrivilegedHelperBatch::unnamedLauncherRefusal(const std::string& package) const
{
    const auto refusal = PackageApplicationCheck::unnamedRefusal(evidenceOf(package));
    return refusal ? std::optional(std::string(refusalMessage(*refusal))) : std::nullopt;
}

// A launcher dpkg records but that is no longer there shows nothing; one that is there but cannot
// be read as root keeps it may be any application's.
PackageApplicationCheck::Evidence PrivilegedHelperBatch::evidenceOf(const std::string& package) const
{
    const auto found = records_.find(package);
    if (found.match != PrivilegedPackageRecords::Match::one)
        return {};
    const auto read = [this](const std::string& launcher, bool& present) {
        auto entry = programs_.entryOf(launcher);
        present = entry || programs_.reach(launcher);
        return entry;
    };
    return PackageApplicationCheck::evidence(records_.files(*found.record), records_.scriptsNameLauncherFolder(*found.record), read);
}

const char* PrivilegedHelperBatch::refusalMessage(PackageApplicationCheck::Refusal refusal)
{
    using enum PackageApplicationCheck::Refusal;
    switch (refusal) {
    case showsLauncher: return launcherNotNamedMessage;
    case listsLauncher: return anotherApplicationsMessage;
    case scriptsLauncher: return scriptLauncherMessage;
    case untold: return unknownLaunchersMessage;
    case unknownApplication: return unknownApplicationMessage;
    case unnamedApplication: return unnamedApplicationMessage;
    }
    return unknownLaunchersMessage;
}

std::optional<std::string> PrivilegedHelperBatch::applicationLauncherRefusal(const std::string& package, const std::string& launcher) const
{
    auto refusal = launcherRefusal(package, launcher);
    if (!refusal || *refusal != notOwnerMessage)
        return refusal;
    const auto inSystem = remover_.systemPath(launcher);
    const auto owners = inSystem ? ownersOf(*inSystem) : std::variant<std::vector<std::string>, QString>(QString());
    const auto* names = std::get_if<std::vector<std::string>>(&owners);
    if (!names || names->size() != 1)
        return refusal;
    const DpkgPackage* lister = installedRecord(names->front());
    const auto application = lister && lister->isBaseSystem() ? launcherApplication(names->front(), *inSystem) : std::nullopt;
    if (!application || !isPackageNamed(*application, package))
        return refusal;
    return std::nullopt;
}
