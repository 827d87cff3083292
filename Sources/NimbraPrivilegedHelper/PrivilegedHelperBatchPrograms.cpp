// The part of PrivilegedHelperBatch that tells which packages a manifest may hand to apt at all:
// only installed ones, as dpkg names them; never one of the base system; and as the holder of the
// application's program only the package of a program the application's launchers start.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// The lines that name a Debian package for apt's run: the application's, those approved to go
// with it and those only it needs.
bool namesPackageForApt(const PrivilegedUninstallManifest::Line& line)
{
    using enum PrivilegedUninstallManifest::Action;
    return (line.action == removePackage || line.action == removeWith || line.action == removeProgram
            || line.action == removeDependency)
        && line.fields[0] == "deb";
}

bool inPackageLauncherFolder(const std::string& path)
{
    if (!path.ends_with(".desktop"))
        return false;
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(path));
    return std::any_of(AdministratorPlaces::packageLauncherFolders.begin(), AdministratorPlaces::packageLauncherFolders.end(),
                       [&](const char* folder) {
                           const std::vector<std::string> base = SafetyBlocklistRules::pathPieces(FileURL::fromNative(std::string("/") + folder));
                           return pieces.size() > base.size() && pieces.size() <= base.size() + 1 + AdministratorPlaces::deepestLauncherFolders
                               && std::equal(base.begin(), base.end(), pieces.begin());
                       });
}

} // namespace

// A plan whose application is installed names only installed packages to go with it. Where the
// application's own package is gone (an application uninstalled before it in a batch took it),
// nothing of the plan runs for it, and each of its package lines answers whether its package is
// gone too: those names are kept as written (unresolved_).
std::optional<std::string> PrivilegedHelperBatch::namesRefusal(PrivilegedUninstallManifest& manifest)
{
    using Match = PrivilegedPackageRecords::Match;
    using enum PrivilegedUninstallManifest::Action;
    if (!records_.status()) {
        for (const Line& line : manifest.lines) {
            if (namesPackageForApt(line))
                return PrivilegedUninstallManifest::packageRefusedPrefix + line.fields[1] + ": " + unreadableStatusMessage;
        }
    }
    std::vector<std::string> applications; // the installed ones
    std::vector<std::string> missing;      // the other package lines' names that fit nothing installed
    bool goesAlong = false;
    // The application's line first: whether it is installed tells what its other lines may name.
    for (const bool applicationPass : {true, false}) {
        for (Line& line : manifest.lines) {
            const bool purging = line.action == purge;
            const bool applicationLine = line.action == removePackage && namesPackageForApt(line);
            if ((!purging && !namesPackageForApt(line)) || applicationLine != applicationPass)
                continue;
            std::string& name = line.fields[purging ? 0 : 1];
            // A purge forgets a package of which only configuration files are left.
            const auto found = records_.find(name, purging);
            if (found.match == Match::several)
                return PrivilegedUninstallManifest::packageRefusedPrefix + name + ": " + ambiguousMessage;
            if (found.match == Match::none) {
                unresolved_.insert(name);
                if (!purging && !applicationLine)
                    missing.push_back(name);
                continue;
            }
            name = records_.ownerName(*found.record);
            if (applicationLine)
                applications.push_back(name);
            goesAlong = goesAlong || line.action == removeWith || line.action == removeProgram || line.action == removeDependency;
        }
    }
    if (!applications.empty() && !missing.empty())
        return PrivilegedUninstallManifest::packageRefusedPrefix + missing.front() + ": " + notInstalledMessage;
    // Packages to go with an application go with the one Debian package a plan uninstalls.
    if (goesAlong && applications.size() > 1)
        return PrivilegedUninstallManifest::packageRefusedPrefix + applications[1] + ": " + severalApplicationsMessage;
    return std::nullopt;
}

std::optional<std::string> PrivilegedHelperBatch::packagesRefusal(const PrivilegedUninstallManifest& manifest) const
{
    if (auto refusal = baseSystemRefusal(manifest))
        return refusal;
    if (auto refusal = launchersRefusal(manifest))
        return refusal;
    if (auto refusal = dependenciesRefusal(dependenciesOf("deb")))
        return PrivilegedUninstallManifest::packageRefusedPrefix + *refusal;
    const bool namesProgram = std::any_of(alongside_.begin(), alongside_.end(), [](const Alongside& package) { return package.holdsProgram; });
    if (!namesProgram)
        return std::nullopt;
    // An application whose launcher line is refused (or that went since) takes no package along,
    // and its lines say so; the checks run again once no other package manager changes dpkg's state.
    for (const Line& line : manifest.lines) {
        if (line.action != PrivilegedUninstallManifest::Action::removePackage || line.fields[0] != "deb" || isGone(line.fields[1])
            || alongsideLauncherRefusal(line, alongside_))
            continue;
        for (const Alongside& package : alongside_) {
            if (!package.holdsProgram || isGone(package.name))
                continue;
            if (auto refusal = programRefusal(line, package.name, package.launcher))
                return PrivilegedUninstallManifest::packageRefusedPrefix + package.name + ": " + *refusal;
        }
    }
    return std::nullopt;
}

// Read from dpkg's status, as dpkg keeps it: any architecture of the name counts, and for a purge
// also a record of which only the configuration files are left (they are the base system's).
std::optional<std::string> PrivilegedHelperBatch::baseSystemRefusal(const PrivilegedUninstallManifest& manifest) const
{
    std::vector<std::pair<std::string, bool>> named; // without architecture; whether for a purge
    for (const Line& line : manifest.lines) {
        const bool purge = line.action == PrivilegedUninstallManifest::Action::purge;
        if (purge || namesPackageForApt(line))
            named.emplace_back(PrivilegedHelperCommands::withoutArchitecture(line.fields[purge ? 0 : 1]), purge);
    }
    if (named.empty())
        return std::nullopt;
    if (!records_.status())
        return PrivilegedUninstallManifest::packageRefusedPrefix + named.front().first + ": " + unknownBaseSystemMessage;
    for (const auto& [name, forPurge] : named) {
        const auto records = records_.named(QString::fromStdString(name));
        const bool purge = forPurge;
        const bool base = std::any_of(records.begin(), records.end(), [&](const DpkgPackage* package) {
            const bool present = package->isUnpacked() || (purge && package->state == QLatin1String("config-files"));
            return present && package->isBaseSystem();
        });
        if (base)
            return PrivilegedUninstallManifest::packageRefusedPrefix + name + ": " + baseSystemMessage;
    }
    return std::nullopt;
}

std::optional<std::string> PrivilegedHelperBatch::programRefusal(const Line& line, const std::string& package,
                                                                 const std::string& program) const
{
    const auto inSystem = remover_.systemPath(program);
    if (!PrivilegedUninstallManifest::isDebianPackageName(package) || !inSystem)
        return "Not in a place that administrator removal may change.";
    if (!startedPrograms(line).count(*inSystem))
        return std::string(notStartedMessage);
    if (auto refusal = listingRefusal(package, *inSystem, notProgramHolderMessage))
        return refusal;
    const auto refusal = PackageApplicationCheck::programRefusal(evidenceOf(package));
    return refusal ? std::optional(std::string(refusalMessage(*refusal))) : std::nullopt;
}

// The application's launchers are the one its line names, those named by the packages approved
// to go with it for their launchers of the application, and every launcher those packages and its
// own install.
const std::set<std::string>& PrivilegedHelperBatch::startedPrograms(const Line& line) const
{
    if (const auto known = startedPrograms_.find(line.index); known != startedPrograms_.end())
        return known->second;
    std::set<std::string>& started = startedPrograms_[line.index];
    std::vector<std::string> ownPackages{line.fields[1]};
    std::vector<std::string> launchers;
    if (const auto launcher = remover_.systemPath(line.fields[2]))
        launchers.push_back(*launcher);
    for (const Alongside& package : alongside_) {
        bool another = false;
        if (package.holdsProgram || package.launcher == PrivilegedUninstallManifest::noLauncher
            || launcherLineRefusal(line.fields[1], package, another) || another)
            continue;
        ownPackages.push_back(package.name);
        if (const auto launcher = remover_.systemPath(package.launcher))
            launchers.push_back(*launcher);
    }
    for (const std::string& package : ownPackages) {
        for (const std::string& launcher : launchersListedBy(package).value_or(std::vector<std::string>())) {
            if (std::find(launchers.begin(), launchers.end(), launcher) == launchers.end())
                launchers.push_back(launcher);
        }
    }
    for (const std::string& launcher : launchers) {
        const auto found = programs_.of(launcher);
        if (!found || startsAnotherProgram(*found, ownPackages))
            continue;
        for (const std::string& path : found->chain) {
            started.insert(path);
            if (!isRecordedByAPackage(path))
                break;
        }
    }
    return started;
}

// A path of a program's chain leads on to the next only as a package installed it: a link that no
// package records (one of Debian's alternatives, which update-alternatives makes, or a link the
// administrator made in /usr/local/bin) is a choice the system made for the launcher, and what it
// leads to is not the application's program. So is whatever lies past a path dpkg cannot tell of.
bool PrivilegedHelperBatch::isRecordedByAPackage(const std::string& systemPath) const
{
    const auto owners = ownersOf(systemPath);
    const auto* names = std::get_if<std::vector<std::string>>(&owners);
    return names && !names->empty();
}

// As the user side tells the application's program: a file of the application's own packages
// handed to the program is what runs (a game to its engine), and a program in /opt that no package
// holds, handed on, is the application's program (one installed by hand, run under firejail).
// Anything handed that lies where others can change it, or whose package cannot be told, leaves
// the program untold.
bool PrivilegedHelperBatch::startsAnotherProgram(const PrivilegedLauncherProgram::Found& found,
                                                 const std::vector<std::string>& ownPackages) const
{
    const auto isOwn = [&](const std::string& owner) {
        return std::any_of(ownPackages.begin(), ownPackages.end(), [&](const std::string& own) {
            return PrivilegedHelperCommands::withoutArchitecture(own) == PrivilegedHelperCommands::withoutArchitecture(owner);
        });
    };
    for (const PrivilegedLauncherProgram::Reached& handed : found.handed) {
        if (!handed.trusted)
            return true;
        for (const std::string& path : handed.chain) {
            const auto owners = ownersOf(path);
            const auto* names = std::get_if<std::vector<std::string>>(&owners);
            if (!names || std::any_of(names->begin(), names->end(), isOwn))
                return true;
            if (path == handed.chain.back() && names->empty() && handed.runnable && path.starts_with("/opt/"))
                return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> PrivilegedHelperBatch::launchersListedBy(const std::string& package) const
{
    const auto found = records_.find(package);
    const std::vector<std::string>* files = found.match == PrivilegedPackageRecords::Match::one ? records_.files(*found.record) : nullptr;
    if (!files)
        return std::nullopt;
    std::vector<std::string> launchers;
    std::copy_if(files->begin(), files->end(), std::back_inserter(launchers), inPackageLauncherFolder);
    return launchers;
}
