#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Infrastructure/Ownership/LauncherApplicationPackage.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Uninstaller/Inventory/ProgramPackages.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace PackageRemovalPlanner {

namespace {

// The installed packages by the name apt gives them: without the architecture for the system's own
// (and architecture-independent) packages, with it for another architecture's.
class AptNames {
public:
    explicit AptNames(const InstalledOwnerTable& owners)
        : native_(AptAutoRemoval::nativeArchitectureOf(owners.dpkgStatus()))
    {
        for (const DpkgPackage& package : owners.packages())
            packages_.insert(aptNameOf(package), package);
    }

    [[nodiscard]] QString aptNameOf(const DpkgPackage& package) const
    {
        const bool own = package.architecture == native_ || package.architecture == QLatin1String("all");
        return own ? package.name : package.name + u':' + package.architecture;
    }
    [[nodiscard]] QString spelled(const QString& name) const
    {
        return QString::fromStdString(AptSimulation::aptSpelling(name.toStdString(), native_.toStdString()));
    }
    [[nodiscard]] std::optional<DpkgPackage> find(const QString& aptName) const
    {
        const auto found = packages_.constFind(spelled(aptName));
        return found == packages_.constEnd() ? std::nullopt : std::optional(*found);
    }

private:
    QString native_;
    QHash<QString, DpkgPackage> packages_;
};

// What of each package may be an application, read once a plan from dpkg's records below the
// table's root, and which application a launcher of it is: the administrator helper's own rules
// (PackageApplicationCheck, LauncherApplicationPackage) asked of the same records.
class ApplicationEvidence {
public:
    ApplicationEvidence(const InstalledOwnerTable& owners, const AptNames& names) : owners_(owners), names_(names) {}

    [[nodiscard]] const PackageApplicationCheck::Evidence& of(const QString& aptName)
    {
        auto known = read_.find(aptName);
        if (known == read_.end()) {
            const auto package = names_.find(aptName);
            known = read_.emplace(aptName, package ? PackageApplicationCheck::read(owners_.systemRoot(), package->listName())
                                                   : PackageApplicationCheck::Evidence{}).first;
        }
        return known->second;
    }
    // The package whose application the launcher (a system path) that the package lists is; none
    // when the launcher or the package cannot be read.
    [[nodiscard]] std::optional<DpkgPackage> launcherApplication(const QString& aptName, const std::string& launcher) const
    {
        const auto lister = names_.find(aptName);
        const auto id = PackageApplicationCheck::desktopFileID(launcher);
        const auto entry = DesktopEntry::read(installed(launcher));
        if (!lister || !id || !entry)
            return std::nullopt;
        return LauncherApplicationPackage::of(*lister, *entry, *id, [this](const QString& name) { return owners_.packageNamed(name); });
    }
    // The path below the table's root of a path as the system names it, and back.
    [[nodiscard]] FileURL installed(const std::string& path) const
    {
        const std::size_t start = path.find_first_not_of('/');
        const FileURL& root = owners_.systemRoot();
        return start == std::string::npos ? root : root.appendingNative(std::string_view(path).substr(start));
    }
    [[nodiscard]] std::optional<std::string> systemPath(const FileURL& url) const
    {
        const std::string root = owners_.systemRoot().native();
        const std::string path = url.native();
        if (root == "/")
            return path;
        if (!path.starts_with(root + '/'))
            return std::nullopt;
        return path.substr(root.size());
    }

private:
    const InstalledOwnerTable& owners_;
    const AptNames& names_;
    std::map<QString, PackageApplicationCheck::Evidence> read_;
};

bool isSamePackage(const DpkgPackage& one, const DpkgPackage& other)
{
    return one.name == other.name && one.architecture == other.architecture;
}

// The packages of `planned` whose line the administrator helper refuses, judged as it judges them:
// a program's package that may be an application, one named by a launcher whose every shown
// launcher is not of an application the plan names going (the application's own, or one whose
// launcher a line names), or that a script may write one; one named by no launcher that may be
// an application.
std::vector<AppRemovalPlan::UnnamedApplication> unnamedApplications(const std::vector<PlannedPackage>& planned,
                                                                    const std::optional<DpkgPackage>& own,
                                                                    ApplicationEvidence& evidence)
{
    const auto lineLauncher = [&](const PlannedPackage& package) -> std::optional<std::string> {
        const std::optional<FileURL>& launcher = package.launcher ? package.launcher : package.otherLauncher;
        if ((package.program && !package.launcher) || !launcher)
            return std::nullopt;
        return evidence.systemPath(*launcher);
    };
    std::vector<DpkgPackage> named;
    if (own)
        named.push_back(*own);
    for (const PlannedPackage& package : planned) {
        const auto launcher = lineLauncher(package);
        if (const auto its = launcher ? evidence.launcherApplication(package.name, *launcher) : std::nullopt)
            named.push_back(*its);
    }
    const auto isNamed = [&](const DpkgPackage& application) {
        return std::any_of(named.begin(), named.end(), [&](const DpkgPackage& one) { return isSamePackage(one, application); });
    };
    std::vector<AppRemovalPlan::UnnamedApplication> refused;
    for (const PlannedPackage& package : planned) {
        using namespace PackageApplicationCheck;
        const Evidence& read = evidence.of(package.name);
        std::optional<Refusal> refusal;
        if (package.program && !package.launcher) {
            refusal = programRefusal(read);
        } else if (const auto launcher = lineLauncher(package)) {
            const auto owner = evidence.launcherApplication(package.name, *launcher);
            if (!owner)
                refusal = Refusal::unknownApplication;
            else if (!own || !isSamePackage(*owner, *own))
                refusal = otherApplicationRefusal(read, [&](const std::string& shown) -> std::optional<bool> {
                    const auto its = evidence.launcherApplication(package.name, shown);
                    return its ? std::optional(isNamed(*its)) : std::nullopt;
                });
        } else {
            refusal = unnamedRefusal(read);
        }
        if (refusal)
            refused.push_back({package.name, *refusal});
    }
    return refused;
}

struct Request {
    std::vector<std::string> packages;   // the application's package first
    QHash<QString, FileURL> launchers;   // by apt name: the launcher a requested package installs
};

// The application's package, and each package that installs one of its launchers.
Request requestFor(const InstalledAppRecord& app, const InstalledOwnerTable& owners, const AptNames& names)
{
    Request request;
    request.packages.push_back(app.owner.name.toStdString());
    for (const auto& [launcher, listName] : owners.removableLauncherListings(app)) {
        const auto package = owners.package(listName);
        const QString name = package ? names.aptNameOf(*package) : listName;
        if (listName == app.owner.name || request.launchers.contains(name))
            continue;
        request.launchers.insert(name, launcher);
        request.packages.push_back(listName.toStdString());
    }
    return request;
}

// apt's answer to removing the packages, or why there is none (one that would install another
// package has none either).
std::optional<AptSimulation::Result> simulate(const std::vector<std::string>& packages, const ProcessRunFunction& runner,
                                              std::stop_token stop, QString& problem)
{
    ProcessOutput output;
    try {
        output = runner(AptSimulation::removal(packages), std::move(stop));
    } catch (const ProcessRunnerError& error) {
        problem = error.errorDescription();
        return std::nullopt;
    } catch (const std::exception& error) {
        problem = QString::fromUtf8(error.what());
        return std::nullopt;
    }
    if (output.exitCode != 0) {
        problem = output.failureMessage();
        return std::nullopt;
    }
    auto simulation = AptSimulation::parse(output.stdoutText.toStdString());
    if (!simulation) {
        problem = QStringLiteral("apt-get's answer could not be read.");
        return std::nullopt;
    }
    if (!simulation->installed.empty()) {
        QStringList installed;
        for (const std::string& name : simulation->installed)
            installed << QString::fromStdString(name);
        problem = QStringLiteral("Removing it would also install: ") + installed.join(QStringLiteral(", ")) + u'.';
        return std::nullopt;
    }
    return simulation;
}

// The packages of the base system apt would take: the administrator helper never hands apt one, so
// no run takes them, and the application goes only where apt would take nothing besides it.
QStringList baseSystemAmong(const AptSimulation::Result& simulation, const AptNames& names)
{
    QStringList base;
    for (const std::string& removed : simulation.removed) {
        const auto package = names.find(QString::fromStdString(removed));
        if (package && package->isBaseSystem())
            base.append(names.aptNameOf(*package));
    }
    return base;
}

// dpkg's record of what the package takes; one built without it (a local package made with
// dpkg-deb alone) is measured from its list of files.
std::int64_t bytesOf(const DpkgPackage& package, const DpkgDatabase& database)
{
    if (package.installedKiB > 0)
        return package.installedKiB * 1024;
    const auto files = database.fileList(package);
    return files ? database.allocatedBytes(*files) : 0;
}

QSet<QString> namesIn(const AptSimulation::Result& simulation, const AptNames& names)
{
    QSet<QString> removed;
    for (const std::string& name : simulation.removed)
        removed.insert(names.spelled(QString::fromStdString(name)));
    return removed;
}

// What apt names besides the application's own package, each with its size, its launcher and the
// program it holds where the application's records name one.
std::vector<PlannedPackage> plannedPackages(const AptSimulation::Result& simulation, const Request& request,
                                            const QHash<QString, FileURL>& programs, const QString& own,
                                            const AptNames& names, const DpkgDatabase& database)
{
    std::vector<PlannedPackage> planned;
    for (const std::string& removed : simulation.removed) {
        const QString name = names.spelled(QString::fromStdString(removed));
        if (name == own)
            continue;
        const auto package = names.find(name);
        const auto launcher = request.launchers.constFind(name);
        const auto program = programs.constFind(name);
        planned.push_back({QUuid::createUuid(), name, package ? bytesOf(*package, database) : 0,
                           launcher != request.launchers.constEnd() ? std::optional(*launcher) : std::nullopt,
                           database.listFile(package ? package->listName() : name),
                           program != programs.constEnd() ? std::optional(*program) : std::nullopt});
    }
    return planned;
}

// A package holding the program goes with the application unless removing it takes an installed
// package that is not the application's alone (one apt's autoremove would take once it is gone,
// going with no other application): then that package needs the program.
struct ProgramTrial {
    InstalledAppRecord::ProgramPackage package;
    QString aptName;
    std::optional<AptSimulation::Result> simulation;
};

QStringList outsidersOf(const AptSimulation::Result& trial, const QSet<QString>& before, const QString& aptName,
                        const InstalledAppRecord& app, const AptNames& names)
{
    QSet<QString> ownAlone;
    for (const ExclusivePackage& package : app.exclusivePackages) {
        if (package.applications.empty())
            ownAlone.insert(names.spelled(package.name));
    }
    QStringList outsiders;
    for (const QString& name : namesIn(trial, names)) {
        if (name != aptName && !before.contains(name) && !ownAlone.contains(name))
            outsiders.append(name);
    }
    outsiders.sort();
    return outsiders;
}

// What apt says of each package holding the program, asked on its own beside the application's
// request: those that may go (with apt's answer), the others into the plan's programStays. Every
// such package's program is kept in `programs`, by the name apt gives the package.
struct ProgramTrials {
    QHash<QString, FileURL> programs;
    std::vector<ProgramTrial> going;
};

ProgramTrials tryProgramPackages(AppRemovalPlan& plan, const InstalledAppRecord& app, const Request& request,
                                 const QSet<QString>& before, const InstalledOwnerTable& owners, const AptNames& names,
                                 ApplicationEvidence& evidence, const ProcessRunFunction& runner, const std::stop_token& stop)
{
    ProgramTrials trials;
    for (const InstalledAppRecord::ProgramPackage& program : app.programPackages) {
        const auto package = owners.package(program.listName);
        if (!package)
            continue;
        const QString aptName = names.aptNameOf(*package);
        trials.programs.insert(aptName, program.program);
        // A package apt removes with the application anyway holds its program already.
        if (before.contains(aptName) || stop.stop_requested())
            continue;
        // One that may be an application of its own stays with it, as the administrator helper
        // never takes it for the program.
        if (const auto refusal = PackageApplicationCheck::programRefusal(evidence.of(aptName))) {
            plan.programStays.push_back({aptName, program.program, {}, {}, AppRemovalPlan::UnnamedApplication{aptName, *refusal}});
            continue;
        }
        std::vector<std::string> asked = request.packages;
        asked.push_back(program.listName.toStdString());
        QString problem;
        auto trial = simulate(asked, runner, stop, problem);
        const QStringList outsiders = trial ? outsidersOf(*trial, before, aptName, app, names) : QStringList();
        if (!trial || !outsiders.isEmpty())
            plan.programStays.push_back({aptName, program.program, outsiders, problem});
        else
            trials.going.push_back({program, aptName, std::move(trial)});
    }
    return trials;
}

// The plan's packages as apt answered the application's request, and where packages holding its
// program may go, apt's answer with them: packagesWithProgram, with packagesKeepingProgram beside.
void addProgramPackages(AppRemovalPlan& plan, const InstalledAppRecord& app, const Request& request,
                        const AptSimulation::Result& base, const InstalledOwnerTable& owners, const AptNames& names,
                        const DpkgDatabase& database, ApplicationEvidence& evidence, const ProcessRunFunction& runner,
                        const std::stop_token& stop)
{
    const QString own = names.spelled(app.owner.name);
    ProgramTrials trials = tryProgramPackages(plan, app, request, namesIn(base, names), owners, names, evidence, runner, stop);
    plan.packages = plannedPackages(base, request, trials.programs, own, names, database);
    if (trials.going.empty())
        return;
    std::optional<AptSimulation::Result> together = std::move(trials.going.front().simulation);
    if (trials.going.size() > 1) {
        std::vector<std::string> asked = request.packages;
        for (const ProgramTrial& trial : trials.going)
            asked.push_back(trial.package.listName.toStdString());
        QString problem;
        together = simulate(asked, runner, stop, problem);
        if (!together) {
            for (const ProgramTrial& trial : trials.going)
                plan.programStays.push_back({trial.aptName, trial.package.program, {}, problem});
            return;
        }
    }
    plan.packagesKeepingProgram = plan.packages;
    plan.packagesWithProgram = plannedPackages(*together, request, trials.programs, own, names, database);
    plan.packages = plan.packagesWithProgram;
}

// The package among `going` (listNames) that holds the provider: the one named for it, else one
// whose list names its file.
std::optional<QString> goingHolderOf(const InstalledAppRecord::StartedProgram::Provider& provider, const QStringList& going,
                                     ProgramPackages::ReadLists& lists)
{
    if (!provider.listName.isEmpty())
        return going.contains(provider.listName) ? std::optional(provider.listName) : std::nullopt;
    const std::string path = provider.path.toStdString();
    for (const QString& listName : going) {
        const std::vector<std::string>& paths = lists(listName);
        if (std::find(paths.begin(), paths.end(), path) != paths.end())
            return listName;
    }
    return std::nullopt;
}

// The other application's packages among `going` that take it: its own package and those of its
// launchers (isItsPackage), else the packages holding a program of it whose every provider goes.
std::pair<QStringList, bool> packagesTakingApplication(const InstalledAppRecord& other, const QStringList& going,
                                                       const InstalledOwnerTable& owners, ProgramPackages::ReadLists& lists)
{
    QStringList own;
    if (going.contains(other.owner.name))
        own.append(other.owner.name);
    for (const auto& [launcher, listName] : owners.launcherListings(other)) {
        if (going.contains(listName) && !own.contains(listName))
            own.append(listName);
    }
    if (!own.isEmpty())
        return {own, true};
    const ProgramPackages::FileList listOf = lists.function();
    QStringList holders;
    for (const InstalledAppRecord::StartedProgram& program : other.startedPrograms) {
        if (!ProgramPackages::goesWith(program, going, listOf))
            continue;
        for (const auto& provider : program.providers) {
            const auto holder = goingHolderOf(provider, going, lists);
            if (holder && !holders.contains(*holder))
                holders.append(*holder);
        }
    }
    return {holders, false};
}

// Names, on each package of `planned` and on the application's own package, the other
// applications of the list it takes.
void nameTakenApplications(AppRemovalPlan& plan, std::vector<PlannedPackage>& planned, const InstalledAppRecord& app,
                           const std::vector<InstalledAppRecord>& listed, const InstalledOwnerTable& owners,
                           const AptNames& names, ProgramPackages::ReadLists& lists)
{
    QHash<QString, QString> listNames; // by the name apt gives the package
    QStringList going{app.owner.name};
    for (const PlannedPackage& package : planned) {
        const auto found = names.find(package.name);
        const QString listName = found ? found->listName() : package.name;
        listNames.insert(package.name, listName);
        going.append(listName);
    }
    for (const InstalledAppRecord& other : listed) {
        if (other.pathKey == app.pathKey || other.owner.kind != AppInstallOwner::Kind::debianPackage || other.owner.name.isEmpty())
            continue;
        const auto [holders, itsPackage] = packagesTakingApplication(other, going, owners, lists);
        const ExclusivePackage::Application named{other.pathKey, other.displayName, itsPackage};
        const auto otherListings = owners.launcherListings(other);
        for (PlannedPackage& package : planned) {
            if (!holders.contains(listNames.value(package.name)))
                continue;
            package.applications.push_back(named);
            const auto installed = std::find_if(otherListings.begin(), otherListings.end(), [&](const auto& listing) {
                return listing.second == listNames.value(package.name);
            });
            if (!package.launcher && !package.otherLauncher && installed != otherListings.end())
                package.otherLauncher = installed->first;
        }
        const bool ownTakes = holders.contains(app.owner.name);
        const bool known = std::any_of(plan.ownPackageApplications.begin(), plan.ownPackageApplications.end(),
                                       [&](const ExclusivePackage::Application& entry) { return entry.pathKey == other.pathKey; });
        if (ownTakes && !known)
            plan.ownPackageApplications.push_back(named);
    }
}

// What the administrator helper refuses stays, and the plan says so before anything is asked: a
// package apt takes along that may be an application the plan cannot name keeps the whole
// application (applicationsTaken); one that only removing the program takes along keeps the
// program (programStays); a package only the application needs that may be one stays
// (exclusiveStaying).
void keepUnnamedApplications(AppRemovalPlan& plan, const InstalledAppRecord& app, const InstalledOwnerTable& owners,
                             ApplicationEvidence& evidence)
{
    const auto own = owners.package(app.owner.name);
    const bool offered = plan.offersProgram();
    plan.applicationsTaken = unnamedApplications(offered ? plan.packagesKeepingProgram : plan.packages, own, evidence);
    if (!plan.applicationsTaken.empty()) {
        QStringList names;
        for (const AppRemovalPlan::UnnamedApplication& taken : plan.applicationsTaken)
            names.append(taken.name);
        plan.packagesProblem = QString::fromLatin1(applicationsTakenMessage) + names.join(QStringLiteral(", ")) + u'.';
        plan.packages.clear();
        plan.packagesWithProgram.clear();
        plan.packagesKeepingProgram.clear();
        return;
    }
    if (offered) {
        const auto withProgram = unnamedApplications(plan.packagesWithProgram, own, evidence);
        if (!withProgram.empty()) {
            for (const PlannedPackage& package : plan.programPackages())
                plan.programStays.push_back({package.name, *package.program, {}, {}, withProgram.front()});
            plan.packages = plan.packagesKeepingProgram;
            plan.packagesWithProgram.clear();
            plan.packagesKeepingProgram.clear();
        }
    }
    for (const ExclusivePackage& package : plan.onlyItsOwn(app.exclusivePackages)) {
        if (const auto refusal = PackageApplicationCheck::unnamedRefusal(evidence.of(package.name)))
            plan.exclusiveStaying.push_back({package.name, *refusal});
    }
}

} // namespace

AppRemovalPlan plan(const InstalledAppRecord& app, const InstalledOwnerTable& owners, const ProcessRunFunction& runner,
                    std::stop_token stop, const std::vector<InstalledAppRecord>& listed)
{
    AppRemovalPlan plan;
    plan.removedBytes = app.allocatedBytes;
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage || app.owner.name.isEmpty())
        return plan;
    const AptNames names(owners);
    const DpkgDatabase database(owners.systemRoot());
    // apt's figure for a removal is what dpkg records of each package it takes: the application's
    // own package counts the same way, so that the plan's total is apt's.
    if (const auto own = owners.package(app.owner.name))
        plan.removedBytes = bytesOf(*own, database);
    const Request request = requestFor(app, owners, names);
    const auto simulation = simulate(request.packages, runner, stop, plan.packagesProblem);
    if (!simulation)
        return plan;
    if (const QStringList base = baseSystemAmong(*simulation, names); !base.isEmpty()) {
        plan.packagesProblem = QString::fromLatin1(baseSystemTakenMessage) + base.join(QStringLiteral(", ")) + u'.';
        plan.baseSystemTaken = base;
        return plan;
    }
    ApplicationEvidence evidence(owners, names);
    addProgramPackages(plan, app, request, *simulation, owners, names, database, evidence, runner, stop);
    ProgramPackages::ReadLists lists(owners.systemRoot());
    for (std::vector<PlannedPackage>* planned : {&plan.packages, &plan.packagesWithProgram, &plan.packagesKeepingProgram})
        nameTakenApplications(plan, *planned, app, listed, owners, names, lists);
    keepUnnamedApplications(plan, app, owners, evidence);
    return plan;
}

} // namespace PackageRemovalPlanner
