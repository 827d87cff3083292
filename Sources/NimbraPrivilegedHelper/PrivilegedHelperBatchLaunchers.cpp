// The part of PrivilegedHelperBatch that tells whose launchers the packages of a manifest install:
// a package goes with an application for a launcher of that application, for another
// application's launcher only where the plan names that application as going too, and without a
// launcher only where it installs none.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

#include <QStringList>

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

bool isSamePackage(const DpkgPackage& one, const DpkgPackage& other)
{
    return one.name == other.name && one.architecture == other.architecture;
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
                       [](const Alongside& package) { return !package.holdsProgram && linesLauncher(package.launcher); });
}

// A forged plan that adds another application's package to the application the administrator
// approved, without naming that application or where apt would not take it along, or hides a
// package of launchers behind "none", is refused whole.
std::optional<std::string> PrivilegedHelperBatch::launchersRefusal(const PrivilegedUninstallManifest& manifest) const
{
    const auto status = approvesLauncherPackage(alongside_) ? dpkgStatus() : std::nullopt;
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
                refusal = launcherLineRefusal(line.fields[1], package, alongside_, status, another);
            if (refusal)
                return Manifest::packageRefusedPrefix + package.name + ": " + *refusal;
            if (another)
                others.push_back(package.name);
            else if (linesLauncher(package.launcher))
                asked.push_back(package.name);
        }
        if (auto refusal = notTakenAlongRefusal(asked, others, status))
            return refusal;
    }
    return std::nullopt;
}

// Another application's package goes only as apt's remove of the application takes it along.
std::optional<std::string> PrivilegedHelperBatch::notTakenAlongRefusal(const std::vector<std::string>& asked,
                                                                       const std::vector<std::string>& others,
                                                                       const std::optional<std::vector<DpkgPackage>>& status) const
{
    if (others.empty())
        return std::nullopt;
    std::string problem;
    const auto simulation = simulate(AptSimulation::removal(asked), problem);
    if (!simulation)
        return Manifest::packageRefusedPrefix + others.front() + ": " + problem;
    const std::string native = status ? AptAutoRemoval::nativeArchitectureOf(*status).toStdString() : std::string();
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
std::optional<DpkgPackage> PrivilegedHelperBatch::launcherApplication(const std::string& lister, const std::string& launcher,
                                                                      const std::optional<std::vector<DpkgPackage>>& status) const
{
    const auto id = desktopFileID(launcher);
    const auto entry = programs_.entryOf(launcher);
    const auto record = status ? installedRecord(*status, lister) : std::nullopt;
    if (!id || !entry || !record)
        return std::nullopt;
    const auto installedNamed = [&](const QString& name) -> std::optional<DpkgPackage> {
        const auto found = std::find_if(status->begin(), status->end(),
                                        [&](const DpkgPackage& package) { return package.isInstalled() && package.name == name; });
        return found == status->end() ? std::nullopt : std::optional(*found);
    };
    return LauncherApplicationPackage::of(*record, *entry, *id, installedNamed);
}

std::optional<std::string> PrivilegedHelperBatch::launcherLineRefusal(const std::string& application, const Alongside& package,
                                                                      const std::vector<Alongside>& alongside,
                                                                      const std::optional<std::vector<DpkgPackage>>& status,
                                                                      bool& another) const
{
    const auto launcher = remover_.systemPath(package.launcher);
    const auto owner = launcher ? launcherApplication(package.name, *launcher, status) : std::nullopt;
    if (!owner)
        return std::string(unknownApplicationMessage);
    if (isPackageNamed(*owner, application))
        return std::nullopt;
    another = true;
    // The applications the plan names: the one it uninstalls, and each whose launcher a line names.
    std::vector<DpkgPackage> named;
    for (const Alongside& other : alongside) {
        const auto otherLauncher = other.holdsProgram || !linesLauncher(other.launcher) ? std::nullopt : remover_.systemPath(other.launcher);
        if (const auto its = otherLauncher ? launcherApplication(other.name, *otherLauncher, status) : std::nullopt)
            named.push_back(*its);
    }
    const auto shown = shownLaunchersOf(package.name);
    if (!shown)
        return std::string(unknownLaunchersMessage);
    for (const std::string& each : *shown) {
        const auto its = launcherApplication(package.name, each, status);
        if (!its)
            return std::string(unknownApplicationMessage);
        const bool isNamed = isPackageNamed(*its, application)
            || std::any_of(named.begin(), named.end(), [&](const DpkgPackage& one) { return isSamePackage(one, *its); });
        if (!isNamed)
            return std::string(unnamedApplicationMessage);
    }
    return std::nullopt;
}

std::optional<std::string> PrivilegedHelperBatch::unnamedLauncherRefusal(const std::string& package) const
{
    const auto shown = shownLaunchersOf(package);
    if (!shown)
        return std::string(unknownLaunchersMessage);
    if (!shown->empty())
        return std::string(launcherNotNamedMessage);
    return std::nullopt;
}

// A launcher dpkg records but that is no longer there shows nothing; one that is there but cannot
// be read as root keeps it may be any application's.
std::optional<std::vector<std::string>> PrivilegedHelperBatch::shownLaunchersOf(const std::string& package) const
{
    const auto listed = launchersListedBy(package);
    if (!listed)
        return std::nullopt;
    std::vector<std::string> shown;
    for (const std::string& launcher : *listed) {
        const auto entry = programs_.entryOf(launcher);
        if (!entry && !programs_.reach(launcher))
            continue;
        if (!entry)
            return std::nullopt;
        if (entry->value(QStringLiteral("Type")) == QLatin1String("Application") && !DesktopLaunchers::isNoDisplay(*entry)
            && !DesktopLaunchers::isHidden(*entry))
            shown.push_back(launcher);
    }
    return shown;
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
    const auto status = dpkgStatus();
    const auto lister = status ? installedRecord(*status, names->front()) : std::nullopt;
    const auto application = lister && lister->isBaseSystem() ? launcherApplication(names->front(), *inSystem, status) : std::nullopt;
    if (!application || !isPackageNamed(*application, package))
        return refusal;
    return std::nullopt;
}

std::optional<std::vector<DpkgPackage>> PrivilegedHelperBatch::dpkgStatus() const
{
    QStringList warnings;
    return DpkgDatabase(environment_.systemRoot).readStatus(warnings);
}
