/*
 * Answers questions about a removal plan: which applications and linked programs it affects, how
 * many bytes it frees, and which files of a hand-installed application must stay. Most methods
 * work only from the plan's fields and the record passed in, and change neither;
 * partsOtherLaunchersRun is static and also looks at launchers and links on disk. The byte sums,
 * takes() and goingApplications() all read packages, so the user's choice about the program has to
 * go through keepingProgram() first, and the copy it returns is the one to ask afterwards.
 */
#include "NimbraCore/Uninstaller/Removal/AppRemovalPlan.h"

#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledAppRecord.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Follows every link through realpath, whose allocated result the unique_ptr releases with free. A
// missing path or a dangling link gives none, so callers must handle a path that does not resolve.
std::optional<QString> resolvedPath(const FileURL& url)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(url.c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get()).path()) : std::nullopt;
}

} // namespace

bool AppRemovalPlan::keeps(const FileURL& part) const
{
    return std::find(kept.begin(), kept.end(), part) != kept.end();
}

bool AppRemovalPlan::offersProgram() const
{
    return std::any_of(packagesWithProgram.begin(), packagesWithProgram.end(),
                       [](const PlannedPackage& package) { return package.program.has_value(); });
}

std::vector<PlannedPackage> AppRemovalPlan::programPackages() const
{
    std::vector<PlannedPackage> found;
    std::copy_if(packagesWithProgram.begin(), packagesWithProgram.end(), std::back_inserter(found),
                 [](const PlannedPackage& package) { return package.program.has_value(); });
    return found;
}

AppRemovalPlan AppRemovalPlan::keepingProgram(bool keep) const
{
    AppRemovalPlan chosen = *this;
    // Without a program to choose about, the two alternative lists may be empty, and copying one
    // over packages would lose what the plan takes.
    if (!offersProgram())
        return chosen;
    chosen.keepsProgram = keep;
    // Both alternatives stay in the copy, so the choice can be reversed by calling this again on
    // the result.
    chosen.packages = keep ? packagesKeepingProgram : packagesWithProgram;
    return chosen;
}

std::vector<AppRemovalPlan::GoingApplication> AppRemovalPlan::goingApplications(const QString& ownPackage) const
{
    std::vector<GoingApplication> going;
    // Merges by pathKey: an application taken by both "foo" and "foo-data" becomes one entry
    // listing both packages. The push_back may move the vector's storage, so the entry is looked
    // up again afterwards.
    const auto add = [&](const ExclusivePackage::Application& application, const QString& package) {
        auto entry = std::find_if(going.begin(), going.end(), [&](const GoingApplication& known) {
            return known.application.pathKey == application.pathKey;
        });
        if (entry == going.end()) {
            going.push_back({application, {}});
            entry = std::prev(going.end());
        }
        if (!entry->packages.contains(package))
            entry->packages.append(package);
        // Its own package going says more than a program of it going.
        entry->application.isItsPackage = entry->application.isItsPackage || application.isItsPackage;
    };
    for (const ExclusivePackage::Application& application : ownPackageApplications)
        add(application, ownPackage);
    for (const PlannedPackage& package : packages) {
        for (const ExclusivePackage::Application& application : package.applications)
            add(application, package.name);
    }
    return going;
}

std::vector<AppRemovalPlan::LinkedProgram> AppRemovalPlan::linkedProgramsStaying(const InstalledAppRecord& app) const
{
    std::vector<LinkedProgram> staying;
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage)
        return staying;
    // Packages are compared by name: apt names the system's own architecture's without it.
    const auto goes = [&](const QString& listName) {
        // Drops the architecture, so "foo:amd64" compares as "foo". The full name is tried as
        // well, because the plan may hold a package under its qualified name, such as "foo:i386".
        const QString name = listName.section(u':', 0, 0);
        return name == app.owner.name.section(u':', 0, 0) || takes(name) || takes(listName);
    };
    for (const InstalledAppRecord::StartedProgram& program : app.startedPrograms) {
        // A program a package lists is its own provider; any other is reached through a link.
        const bool linked = std::none_of(program.providers.begin(), program.providers.end(),
                                         [&](const auto& provider) { return provider.path == program.path; });
        QStringList packages;
        for (const auto& provider : program.providers) {
            if (!provider.listName.isEmpty() && !goes(provider.listName) && !packages.contains(provider.listName))
                packages.append(provider.listName);
        }
        // A program without providers counts as linked too, since none_of is true for an empty
        // list; the check on packages keeps it out of the result.
        if (linked && !packages.isEmpty())
            staying.push_back({program.path, packages});
    }
    return staying;
}

std::int64_t AppRemovalPlan::packageBytes() const
{
    std::int64_t bytes = 0;
    for (const PlannedPackage& package : packages)
        bytes += package.bytes;
    return bytes;
}

bool AppRemovalPlan::takes(const QString& package) const
{
    return std::any_of(packages.begin(), packages.end(), [&](const PlannedPackage& planned) { return planned.name == package; });
}

std::vector<ExclusivePackage> AppRemovalPlan::onlyItsOwn(const std::vector<ExclusivePackage>& exclusive) const
{
    std::vector<ExclusivePackage> own;
    std::copy_if(exclusive.begin(), exclusive.end(), std::back_inserter(own),
                 [&](const ExclusivePackage& package) { return !takes(package.name); });
    return own;
}

// Going through onlyItsOwn() keeps a package that is in both lists from being counted twice. With
// removedBytes 100, planned packages of 30 and two exclusive packages of 20 and 50, the second
// having applications, the result is 150.
std::int64_t AppRemovalPlan::bytesWithExclusivePackages(const InstalledAppRecord& app) const
{
    std::int64_t bytes = removedBytes + packageBytes();
    for (const ExclusivePackage& package : onlyItsOwn(app.exclusivePackages)) {
        const bool stays = std::any_of(exclusiveStaying.begin(), exclusiveStaying.end(),
                                       [&](const UnnamedApplication& staying) { return staying.name == package.name; });
        if (package.applications.empty() && !stays)
            bytes += package.bytes;
    }
    return bytes;
}

std::vector<FileURL> AppRemovalPlan::partsOtherLaunchersRun(const InstalledAppRecord& app, const PlatformLocations& locations,
                                                            const FileURL& systemRoot)
{
    return partsOtherLaunchersRun(app, [&](const std::vector<FileURL>& leftOut) {
        return LauncherTargets::read(locations, systemRoot, leftOut);
    });
}

std::vector<FileURL> AppRemovalPlan::partsOtherLaunchersRun(const InstalledAppRecord& app, const LaunchersRunning& launchers)
{
    std::vector<FileURL> shared;
    if (app.owner.kind != AppInstallOwner::Kind::userInstall || app.owner.files.empty())
        return shared;
    // The application's own launchers run its own files, so unless they are left out they would
    // make those parts look shared.
    std::vector<FileURL> ownLaunchers{app.bundleURL};
    for (const AppLauncher& launcher : app.otherLaunchers)
        ownLaunchers.push_back(launcher.url);
    // The applications whose programs its installation holds were named before anything goes:
    // their launchers keep nothing of it.
    for (const InstalledAppRecord::OtherProgram& other : app.othersTaken)
        ownLaunchers.insert(ownLaunchers.end(), other.launchers.begin(), other.launchers.end());
    const LauncherTargets others = launchers(ownLaunchers);
    std::copy_if(app.owner.files.begin(), app.owner.files.end(), std::back_inserter(shared),
                 [&](const FileURL& file) { return others.runsAtOrBelow(file); });
    if (shared.empty())
        return shared;
    // A link of the user's to a part that stays still leads somewhere: it stays too.
    QStringList staying;
    // Resolved paths are needed for comparing with resolved link targets. A part that does not
    // resolve is missing here but is still kept through shared.
    for (const FileURL& part : shared) {
        if (const auto resolved = resolvedPath(part))
            staying.append(*resolved);
    }
    // lstat looks at the link itself rather than its target. The added slash makes "/opt/foo"
    // match "/opt/foo/bin/run" but not "/opt/foobar".
    const auto leadsToStayingPart = [&](const FileURL& file) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return false;
        const auto target = resolvedPath(file);
        return target && std::any_of(staying.begin(), staying.end(), [&](const QString& part) {
                   return *target == part || target->startsWith(part + u'/');
               });
    };
    // Filtering owner.files again, rather than appending links to shared, keeps the application's
    // order and lists each entry once.
    std::vector<FileURL> kept;
    std::copy_if(app.owner.files.begin(), app.owner.files.end(), std::back_inserter(kept), [&](const FileURL& file) {
        return std::find(shared.begin(), shared.end(), file) != shared.end() || leadsToStayingPart(file);
    });
    return kept;
}
