// The part of PrivilegedHelperBatch that tells whose launchers the packages of a manifest install:
// a package goes with an application for a launcher of that application, for another
// application's launcher only where the plan names that application as going too, and without a
// launcher only where it installs none.
#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopLaunchers.h"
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
    const auto id = desktopFileID(launcher);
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
    const auto shown = shownLaunchersOf(package.name);
    if (!shown)
        return std::string(unknownLaunchersMessage);
    for (const std::string& each : *shown) {
        const auto its = launcherApplication(package.name, each);
        if (!its)
            return std::string(unknownApplicationMessage);
        const bool isNamed = isPackageNamed(*its, application)
            || std::any_of(named.begin(), named.end(), [&](const DpkgPackage& one) { return isSamePackage(one, *its); });
        if (!isNamed)
            return std::string(unnamedApplicationMessage);
    }
    // What its scripts write may be the launcher of an application the plan does not name.
    return ownLaunchersRefusal(package.name, nullptr, scriptLauncherMessage);
}

std::optional<std::string> PrivilegedHelperBatch::unnamedLauncherRefusal(const std::string& package) const
{
    const auto shown = shownLaunchersOf(package);
    if (!shown)
        return std::string(unknownLaunchersMessage);
    if (!shown->empty())
        return std::string(launcherNotNamedMessage);
    return ownLaunchersRefusal(package, nullptr, scriptLauncherMessage);
}

std::optional<std::string> PrivilegedHelperBatch::ownLaunchersRefusal(const std::string& package, const char* listed,
                                                                      const char* scripted) const
{
    const auto found = records_.find(package);
    const DpkgPackage* record = found.match == PrivilegedPackageRecords::Match::one ? found.record : nullptr;
    const std::vector<std::string>* files = record ? records_.files(*record) : nullptr;
    if (!files)
        return std::string(unknownLaunchersMessage);
    if (listed && std::any_of(files->begin(), files->end(), PrivilegedPackageRecords::isApplicationsEntry))
        return std::string(listed);
    const auto scripts = records_.scriptsNameLauncherFolder(*record);
    if (!scripts)
        return std::string(unknownLaunchersMessage);
    if (*scripts)
        return std::string(scripted);
    return std::nullopt;
}

// A launcher dpkg records but that is no longer there shows nothing; one that is there but cannot
// be read as root keeps it may be any application's. GLib's menus find a launcher at any depth
// below a folder of launchers, so every depth counts.
std::optional<std::vector<std::string>> PrivilegedHelperBatch::shownLaunchersOf(const std::string& package) const
{
    const auto found = records_.find(package);
    const std::vector<std::string>* files = found.match == PrivilegedPackageRecords::Match::one ? records_.files(*found.record) : nullptr;
    if (!files)
        return std::nullopt;
    std::vector<std::string> shown;
    for (const std::string& launcher : *files) {
        if (!PrivilegedPackageRecords::isApplicationsEntry(launcher))
            continue;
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
    const DpkgPackage* lister = installedRecord(names->front());
    const auto application = lister && lister->isBaseSystem() ? launcherApplication(names->front(), *inSystem) : std::nullopt;
    if (!application || !isPackageNamed(*application, package))
        return refusal;
    return std::nullopt;
}
