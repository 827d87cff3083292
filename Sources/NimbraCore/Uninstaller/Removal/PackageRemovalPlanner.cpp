#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"

#include "NimbraCore/Platform/Processes/ProcessOutput.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Platform/Packages/AptAutoRemoval.h"
#include "NimbraCore/Platform/Packages/AptSimulation.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QHash>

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

struct Request {
    std::vector<std::string> packages;   // the application's package first
    QHash<QString, FileURL> launchers;   // by apt name: the launcher a requested package installs
};

// The application's package, and each package that installs one of its launchers.
Request requestFor(const InstalledAppRecord& app, const InstalledOwnerTable& owners, const AptNames& names)
{
    Request request;
    request.packages.push_back(app.owner.name.toStdString());
    for (const auto& [launcher, listName] : owners.launcherListings(app)) {
        const auto package = owners.package(listName);
        const QString name = package ? names.aptNameOf(*package) : listName;
        if (listName == app.owner.name || request.launchers.contains(name))
            continue;
        request.launchers.insert(name, launcher);
        request.packages.push_back(listName.toStdString());
    }
    return request;
}

// apt's answer to the request, or why there is none.
std::optional<AptSimulation::Result> simulate(const Request& request, const ProcessRunFunction& runner,
                                              std::stop_token stop, QString& problem)
{
    ProcessOutput output;
    try {
        output = runner(AptSimulation::removal(request.packages), std::move(stop));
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
    if (!simulation)
        problem = QStringLiteral("apt-get's answer could not be read.");
    return simulation;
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

} // namespace

AppRemovalPlan plan(const InstalledAppRecord& app, const InstalledOwnerTable& owners, const ProcessRunFunction& runner,
                    std::stop_token stop)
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
    const auto simulation = simulate(request, runner, std::move(stop), plan.packagesProblem);
    if (!simulation)
        return plan;
    if (!simulation->installed.empty()) {
        QStringList installed;
        for (const std::string& name : simulation->installed)
            installed << QString::fromStdString(name);
        plan.packagesProblem = QStringLiteral("Removing it would also install: ") + installed.join(QStringLiteral(", ")) + u'.';
        return plan;
    }
    const QString own = names.spelled(app.owner.name);
    for (const std::string& removed : simulation->removed) {
        const QString name = names.spelled(QString::fromStdString(removed));
        if (name == own)
            continue;
        const auto package = names.find(name);
        PlannedPackage planned{QUuid::createUuid(), name, package ? bytesOf(*package, database) : 0,
                               request.launchers.contains(name) ? std::optional(request.launchers.value(name)) : std::nullopt,
                               database.listFile(package ? package->listName() : name)};
        plan.packages.push_back(std::move(planned));
    }
    return plan;
}

} // namespace PackageRemovalPlanner
