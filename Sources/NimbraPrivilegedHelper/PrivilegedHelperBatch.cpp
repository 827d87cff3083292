#include "NimbraPrivilegedHelper/PrivilegedHelperBatch.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"

#include <algorithm>
#include <sys/stat.h>
#include <thread>

namespace {

using Action = PrivilegedUninstallManifest::Action;
using RemovalKind = PrivilegedTargetRemover::Result::Kind;
namespace Commands = PrivilegedHelperCommands;

constexpr const char* ok = PrivilegedUninstallManifest::ok;
constexpr const char* skip = PrivilegedUninstallManifest::skipped;
constexpr const char* failedMark = PrivilegedUninstallManifest::failed;

std::string ownedMessage(const std::vector<std::string>& owners)
{
    return "Owned by the package " + Commands::namesList(owners) + ": only its package manager removes it.";
}

constexpr const char* outsideConfigPlacesMessage = "Not in a place that administrator removal may change.";
constexpr const char* notAConfigItemMessage = "Not an item that administrator removal may change.";

// No empty part ("//") and no "/" at the end: as the user side writes a path.
bool isWrittenPlainly(const std::string& path)
{
    std::string plain;
    for (const std::string& piece : SafetyBlocklistRules::pathPieces(FileURL::fromNative(path)))
        plain += '/' + piece;
    return plain == path;
}

std::string exitMessage(const char* tool, const ProcessOutput& output)
{
    return std::string(tool) + " ended with status " + std::to_string(output.exitCode) + ".";
}

} // namespace

PrivilegedHelperBatch::PrivilegedHelperBatch(const PrivilegedRemovalHelper::Environment& environment,
                                             std::uint32_t userID, std::string userName, std::ostream& out,
                                             std::function<bool()> cancelRequested)
    : environment_(environment), userID_(userID), userName_(std::move(userName)), out_(out),
      cancelRequested_(std::move(cancelRequested)),
      remover_(environment.systemRoot, environment.trustedOwner,
               [this](const std::string& systemPath) { return ownersOf(systemPath); }),
      launchers_(environment.systemRoot), programs_(environment.systemRoot, environment.trustedOwner),
      programFolders_(environment.systemRoot, environment.trustedOwner), records_(environment.systemRoot)
{
}

void PrivilegedHelperBatch::run(const PrivilegedUninstallManifest& given)
{
    // Every rule, apt and dpkg read a package by the one name the helper gives it.
    PrivilegedUninstallManifest manifest = given;
    auto refusal = namesRefusal(manifest);
    collect(manifest);
    // An application's parts go together or not at all: its launcher never goes without its folder.
    // A plan that names a package never to go is no plan the user side writes: none of it is done.
    if (!refusal)
        refusal = partsRefusal(manifest);
    if (!refusal)
        refusal = packagesRefusal(manifest);
    if (refusal) {
        for (const Line& line : manifest.lines) {
            if (PrivilegedUninstallManifest::reportsOnRemoval(line.action) && !answered_.count(line.index))
                report(skip, line.index, *refusal);
        }
        return;
    }
    // The application goes first: what is left of it goes only once it went.
    std::optional<std::string> applicationStays;
    for (const Line& line : manifest.lines) {
        if (line.action != Action::removePackage)
            continue;
        if (line.fields[0] == "deb")
            removeDebianPackage(line);
        else
            removeSnap(line);
        if (!applicationStays)
            applicationStays = stayingApplication(line);
    }
    for (const Line& line : manifest.lines) {
        if (line.action != Action::remove && line.action != Action::removePart)
            continue;
        if (applicationStays)
            report(skip, line.index, *applicationStays);
        else
            removeTarget(line);
    }
    reloadUnits();
    refuseChangedPurgedFiles();
    purgePackages();
    reportDeferred();
    reportPurgedFiles();
    answerUnansweredDependencies();
}

// A package refused, or whose removal failed, leaves the application installed: what is left of it
// is still its own and stays with it, saying why.
std::optional<std::string> PrivilegedHelperBatch::stayingApplication(const Line& line) const
{
    const auto answer = answers_.find(line.index);
    if (answer == answers_.end() || answer->second.first == failedMark)
        return std::string(PrivilegedUninstallManifest::notAttemptedMessage);
    if (answer->second.first == ok)
        return std::nullopt;
    // A refusal that already says nothing was removed (a cancel, a busy package manager, what apt
    // would now do) says it for them too.
    const std::string& reason = answer->second.second;
    if (reason.starts_with("Nothing was removed: ") || reason == DpkgLock::cancelledMessage)
        return reason;
    return PrivilegedUninstallManifest::partsRefusedPrefix + line.fields[1] + ": " + reason;
}

// Services are stopped only for unit files this batch removes, and only once such a file passed
// its checks; purges wait until every removal is known.
void PrivilegedHelperBatch::collect(const PrivilegedUninstallManifest& manifest)
{
    for (const Line& line : manifest.lines) {
        if (line.action == Action::purgedFile) {
            if (auto refusal = configItemRefusal(line.fields[0])) {
                report(skip, line.index, *refusal);
                continue;
            }
        }
        if (line.action == Action::purgedFile || line.action == Action::remove || line.action == Action::removePart)
            namedItems_.push_back(line.fields[0]);
        const auto scope = AdministratorPlaces::unitScope(FileURL::fromNative(line.fields[0]), environment_.systemRoot);
        if (line.action == Action::stopSystemUnit && scope == AdministratorPlaces::UnitScope::system)
            systemStops_.insert(line.fields[0]);
        else if (line.action == Action::stopUserUnit && scope == AdministratorPlaces::UnitScope::user)
            userStops_.insert(line.fields[0]);
        else if (line.action == Action::purgedFile)
            purgedFiles_.push_back({line.index, line.fields[0], isConfigItemPresent(line.fields[0]),
                                    PrivilegedUninstallManifest::parseIdentityField(line.fields[1]).value_or(std::nullopt)});
        else if (line.action == Action::removeDependency)
            dependencies_.push_back({line.fields[0], {line.index, line.fields[1]}});
        else if ((line.action == Action::removeWith || line.action == Action::removeProgram) && line.fields[0] == "deb"
                 && PrivilegedUninstallManifest::isDebianPackageName(line.fields[1]))
            alongside_.push_back({line.index, line.fields[1], line.fields[2], line.action == Action::removeProgram});
        else if (line.action == Action::removeWith || line.action == Action::removeProgram)
            report(skip, line.index, ExclusivePackage::onlyWithItsApplicationMessage);
        else if (line.action == Action::purge && PrivilegedUninstallManifest::isDebianPackageName(line.fields[0])) {
            purges_.push_back(line.fields[0]);
            purgeNames_.insert(Commands::withoutArchitecture(line.fields[0]));
        }
    }
}

std::optional<std::string> PrivilegedHelperBatch::partsRefusal(const PrivilegedUninstallManifest& manifest) const
{
    for (const Line& line : manifest.lines) {
        if (line.action != Action::removePart)
            continue;
        const std::string& path = line.fields[0];
        std::optional<std::string> reason = systemLauncherRefusal(path);
        if (!reason)
            reason = programFolders_.refusal(path);
        if (!reason) {
            const auto found = remover_.check(line.fields);
            if (found && found->kind == RemovalKind::ownedByPackages)
                reason = ownedMessage(found->owners);
            else if (found && found->kind != RemovalKind::alreadyGone)
                reason = found->reason.toStdString();
        }
        if (reason)
            return PrivilegedUninstallManifest::partsRefusedPrefix + path + ": " + *reason;
    }
    return std::nullopt;
}

void PrivilegedHelperBatch::removeTarget(const Line& line)
{
    const std::string& path = line.fields[0];
    if (auto refusal = systemLauncherRefusal(path))
        return report(skip, line.index, *refusal);
    if (auto refusal = programFolders_.refusal(path))
        return report(skip, line.index, *refusal);
    const auto result = remover_.remove(line.fields, [&] { stopUnitOf(path); });
    if (result.freedBytes > 0)
        out_ << PrivilegedUninstallManifest::freedLine(line.index, result.freedBytes);
    switch (result.kind) {
    case RemovalKind::removed: {
        const auto scope = AdministratorPlaces::unitScope(FileURL::fromNative(path), environment_.systemRoot);
        reloadSystem_ = reloadSystem_ || scope == AdministratorPlaces::UnitScope::system;
        reloadUser_ = reloadUser_ || scope == AdministratorPlaces::UnitScope::user;
        return report(ok, line.index, PrivilegedUninstallManifest::removed);
    }
    case RemovalKind::alreadyGone: return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
    case RemovalKind::refused: return report(skip, line.index, result.reason.toStdString());
    case RemovalKind::failed: return report(failedMark, line.index, result.reason.toStdString());
    case RemovalKind::ownedByPackages:
        if (ownedOnlyBy(result.owners, purgeNames_))
            deferred_.push_back({line.index, path, result.owners});
        else
            report(skip, line.index, ownedMessage(result.owners));
        return;
    }
}

// Among the packages' launchers (in the folder or its subfolders) only an application's launcher of
// its own goes by path; whether a package lists it the remover asks, as for every target.
std::optional<std::string> PrivilegedHelperBatch::systemLauncherRefusal(const std::string& path) const
{
    const auto inSystem = remover_.systemPath(path);
    const std::string folder = std::string("/") + AdministratorPlaces::systemLauncherFolder + "/";
    if (!inSystem || !inSystem->starts_with(folder))
        return std::nullopt;
    std::string entry;
    const auto verdict = launchers_.debianLauncher(path, entry);
    if (verdict == PrivilegedLauncherCheck::Verdict::launcher || verdict == PrivilegedLauncherCheck::Verdict::missing)
        return std::nullopt;
    return std::string(PrivilegedLauncherCheck::refusal(verdict));
}

void PrivilegedHelperBatch::stopUnitOf(const std::string& path)
{
    const std::string unit = FileURL::fromNative(path).lastComponentNative();
    if (systemStops_.count(path)) {
        (void)runTool(Commands::stopSystemUnit(unit));
    } else if (userStops_.count(path)) {
        (void)runTool(Commands::stopUserUnit(userName_, userID_, unit));
        (void)runTool(Commands::disableUserUnitForEveryone(unit));
    }
}

void PrivilegedHelperBatch::removeDebianPackage(const Line& line)
{
    const std::string& package = line.fields[1];
    // What apt is asked is checked against dpkg's state once no other package manager changes it.
    if (auto refusal = packageManagerRefusal())
        return refuseAlongside(line, alongside_, dependenciesOf("deb"), *refusal);
    if (!alongside_.empty())
        return removeDebianAlongside(line, alongside_, dependenciesOf("deb"));
    if (auto refusal = applicationLauncherRefusal(package, line.fields[2])) {
        // A package removed since it was chosen takes its launcher along.
        if (*refusal == PrivilegedLauncherCheck::refusal(PrivilegedLauncherCheck::Verdict::missing) && isGone(package))
            return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
        return report(skip, line.index, *refusal);
    }
    if (isGone(package))
        return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
    if (auto dependencies = dependenciesOf("deb"); !dependencies.empty())
        return removeDebianWithDependencies(line, dependencies);
    std::string problem;
    const auto simulation = simulate(Commands::simulateRemoval(package), problem);
    if (!simulation)
        return report(failedMark, line.index, problem);
    const std::vector<std::string>& removed = simulation->removed;
    if (!simulation->installed.empty())
        return report(skip, line.index, alsoInstallsMessage + Commands::namesList(simulation->installed) + ".");
    if (removed.empty())
        return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
    // apt names a package of the system's own architecture without it: one removal of this name.
    if (removed.size() != 1 || Commands::withoutArchitecture(removed.front()) != Commands::withoutArchitecture(package))
        return report(skip, line.index, alsoRemovesMessage + Commands::namesList(removed) + ".");
    if (auto refusal = packageManagerRefusal())
        return report(skip, line.index, *refusal);
    if (auto problem = aptFailure(runPackageManager(Commands::removePackage(package))))
        return report(failedMark, line.index, *problem);
    removedPackages_.insert(package);
    report(ok, line.index, PrivilegedUninstallManifest::removed);
}

// The package removes only the application the user chose: the launcher the manifest names must
// be there, be an application's launcher, and be one the package lists.
std::optional<std::string> PrivilegedHelperBatch::launcherRefusal(const std::string& package, const std::string& launcher) const
{
    if (!PrivilegedUninstallManifest::isDebianPackageName(package) || !remover_.systemPath(launcher))
        return "Not in a place that administrator removal may change.";
    std::string entry;
    if (const auto verdict = launchers_.debianLauncher(launcher, entry); verdict != PrivilegedLauncherCheck::Verdict::launcher)
        return PrivilegedLauncherCheck::refusal(verdict);
    return listingRefusal(package, entry, notOwnerMessage);
}

std::optional<std::string> PrivilegedHelperBatch::listingRefusal(const std::string& package, const std::string& systemPath,
                                                                 const char* notListedMessage) const
{
    auto owners = ownersOf(systemPath);
    if (auto* problem = std::get_if<QString>(&owners))
        return "Cannot tell whether a package owns it: " + problem->toStdString();
    // Owners are named as dpkg names them, with the architecture where the name alone would be
    // ambiguous: the package is compared in that same spelling, so another architecture's package
    // of the same name never passes for the path's owner.
    const auto& names = std::get<std::vector<std::string>>(owners);
    const auto wanted = ownerNameOf(package);
    if (!wanted || std::find(names.begin(), names.end(), *wanted) == names.end())
        return std::string(notListedMessage);
    return std::nullopt;
}

std::optional<std::string> PrivilegedHelperBatch::ownerNameOf(const std::string& package) const
{
    const auto found = records_.find(package, true);
    if (found.match != PrivilegedPackageRecords::Match::one)
        return std::nullopt;
    return records_.ownerName(*found.record);
}

// A package dpkg's status cannot tell of counts as present, and so does a name that fits no record
// while a package of that name is installed for any architecture.
bool PrivilegedHelperBatch::isGone(const std::string& package) const
{
    if (!records_.status() || records_.find(package).match != PrivilegedPackageRecords::Match::none)
        return false;
    if (!unresolved_.count(package))
        return true;
    const auto records = records_.named(QString::fromStdString(Commands::withoutArchitecture(package)));
    return std::none_of(records.begin(), records.end(), [](const DpkgPackage* record) { return record->isUnpacked(); });
}

void PrivilegedHelperBatch::removeSnap(const Line& line)
{
    const std::string& snap = line.fields[1];
    if (line.fields[0] != "snap" || !PrivilegedUninstallManifest::isSnapName(snap))
        return report(skip, line.index, "Not this snap's launcher.");
    const auto verdict = launchers_.snapLauncher(snap, line.fields[2]);
    struct stat st {};
    const FileURL mount = environment_.systemRoot.appendingNative(AdministratorPlaces::snapMounts).appendingNative(snap);
    const bool installed = ::lstat(mount.c_str(), &st) == 0;
    if (verdict == PrivilegedLauncherCheck::Verdict::missing && !installed)
        return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
    if (verdict != PrivilegedLauncherCheck::Verdict::launcher)
        return report(skip, line.index, PrivilegedLauncherCheck::refusal(verdict));
    if (!installed)
        return report(ok, line.index, PrivilegedUninstallManifest::alreadyGone);
    // snap is a package manager too: after a cancel it does not start.
    if (isCancelled())
        return refuseWith(line, dependenciesOf("snap"), DpkgLock::cancelledMessage);
    if (auto dependencies = dependenciesOf("snap"); !dependencies.empty())
        return removeSnapWithDependencies(line, dependencies);
    if (auto problem = toolFailure(runPackageManager(Commands::removeSnap(snap)), "snap"))
        return report(failedMark, line.index, *problem);
    report(ok, line.index, PrivilegedUninstallManifest::removed);
}

void PrivilegedHelperBatch::reloadUnits()
{
    if (reloadSystem_)
        (void)runTool(Commands::reloadSystemUnits());
    if (reloadUser_)
        (void)runTool(Commands::reloadUserUnits(userName_, userID_));
}

void PrivilegedHelperBatch::refuseChangedPurgedFiles()
{
    for (const PurgedFile& item : purgedFiles_) {
        if (item.identity && remover_.checkIdentity(item.path, *item.identity) == GuardedRemoval::IdentityCheck::changed)
            report(skip, item.index, changedSinceScanText);
    }
}

// A package's records are forgotten only once everything of this batch is gone: then the only
// files it still has are the configuration files the purge removes.
void PrivilegedHelperBatch::purgePackages()
{
    if (!allWentThrough_ || purges_.empty())
        return;
    purgeRefusal_ = packageManagerRefusal();
    if (purgeRefusal_)
        return;
    for (const std::string& package : purges_) {
        const auto found = records_.find(package, true);
        const bool configFilesLeft = found.match == PrivilegedPackageRecords::Match::one
            && found.record->state == QLatin1String("config-files");
        if (!configFilesLeft || !isBoundPurge(package))
            continue;
        const ToolResult purge = runPackageManager(Commands::purgePackage(package));
        if (const auto* done = std::get_if<ProcessOutput>(&purge); done && done->exitCode == 0)
            purged_.insert(Commands::withoutArchitecture(package));
    }
}

// A purge is part of what the user chose only when this batch removed the package, or when an
// item of the batch is a configuration file dpkg records for the package, or the package's own
// folder of them (the configuration items of an orphaned package's record): a purge line alone
// forgets nothing, and neither does one beside a folder that holds other packages' files too.
bool PrivilegedHelperBatch::isBoundPurge(const std::string& package) const
{
    if (removedPackages_.count(package))
        return true;
    const auto found = records_.find(package, true);
    if (found.match != PrivilegedPackageRecords::Match::one)
        return false;
    const std::vector<std::string>& conffiles = found.record->conffiles;
    return std::any_of(namedItems_.begin(), namedItems_.end(), [&](const std::string& item) {
        const auto inSystem = remover_.systemPath(item);
        if (!inSystem || configItemRefusal(item))
            return false;
        if (std::find(conffiles.begin(), conffiles.end(), *inSystem) != conffiles.end())
            return true;
        const bool holdsOne = std::any_of(conffiles.begin(), conffiles.end(), [&](const std::string& conffile) {
            return conffile.starts_with(*inSystem + "/");
        });
        return holdsOne && isOwnConfigFolder(package, *inSystem);
    });
}

bool PrivilegedHelperBatch::isOwnConfigFolder(const std::string& package, const std::string& folder) const
{
    const auto owner = ownerNameOf(package);
    const auto* status = records_.status();
    if (!owner || !status)
        return false;
    bool holdsOne = false;
    for (const DpkgPackage& record : *status) {
        if (record.state == QLatin1String("not-installed"))
            continue;
        for (const std::string& conffile : record.conffiles) {
            if (!conffile.starts_with(folder + "/"))
                continue;
            if (records_.ownerName(record) != *owner)
                return false;
            holdsOne = true;
        }
    }
    return holdsOne;
}

std::optional<std::string> PrivilegedHelperBatch::configItemRefusal(const std::string& path) const
{
    const auto inSystem = remover_.systemPath(path);
    if (!inSystem || !inSystem->starts_with("/etc/"))
        return std::string(outsideConfigPlacesMessage);
    if (!isWrittenPlainly(path))
        return std::string(notAConfigItemMessage);
    QStringList lower;
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(FileURL::fromNative(*inSystem));
    for (auto piece = pieces.begin() + 1; piece != pieces.end(); ++piece) {
        if (piece->starts_with('.'))
            return std::string(notAConfigItemMessage);
        lower.append(QString::fromStdString(*piece).toLower());
    }
    if (!SystemLocations::etcItemLength(lower))
        return std::string(notAConfigItemMessage);
    return std::nullopt;
}

void PrivilegedHelperBatch::reportDeferred()
{
    for (const Deferred& item : deferred_) {
        if (!ownedOnlyBy(item.owners, purged_))
            report(skip, item.index, ownedMessage(item.owners));
        else if (remover_.isPresent(item.path))
            report(failedMark, item.index, "Kept by the package manager.");
        else
            report(ok, item.index, PrivilegedUninstallManifest::removed);
    }
}

// Configuration items go only with their package's purge: each is answered by whether it is gone
// once the purges ran, and nothing here touches it. A folder that outlives a purge that went through
// holds what the package did not install (files added later, or another package's): dpkg keeps
// those on purpose, so that is no failure.
void PrivilegedHelperBatch::reportPurgedFiles()
{
    const bool everyPurgeWent = !purged_.empty() && purged_ == purgeNames_;
    for (const PurgedFile& item : purgedFiles_) {
        if (answered_.count(item.index))
            continue;
        if (!item.presentAtStart)
            report(ok, item.index, PrivilegedUninstallManifest::alreadyGone);
        else if (purgeRefusal_)
            report(skip, item.index, *purgeRefusal_);
        else if (purged_.empty())
            report(failedMark, item.index, "Kept by the package manager.");
        else if (!isConfigItemPresent(item.path))
            report(ok, item.index, PrivilegedUninstallManifest::removed);
        else if (everyPurgeWent)
            report(skip, item.index, "Its package was purged; what is left here was not installed by it.");
        else
            report(failedMark, item.index, "Kept by the package manager.");
    }
}

bool PrivilegedHelperBatch::isConfigItemPresent(const std::string& path) const
{
    const auto inSystem = remover_.systemPath(path);
    struct stat st {};
    return inSystem && inSystem->rfind("/etc/", 0) == 0 && ::lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> PrivilegedHelperBatch::packageManagerRefusal()
{
    using namespace std::chrono_literals;
    constexpr std::chrono::milliseconds interval = 500ms;
    const auto cancelled = [this] { return isCancelled(); };
    const auto holder = [this] {
        return environment_.packageManagerHolder ? environment_.packageManagerHolder() : std::nullopt;
    };
    if (cancelled())
        return std::string(DpkgLock::cancelledMessage);
    std::optional<DpkgLock::Holder> held = holder();
    // A package manager that ran since dpkg's records were read changed them.
    if (!held && records_.refresh())
        forgetRecords();
    if (!held)
        return std::nullopt;
    std::optional<DpkgLock::Holder> told;
    std::chrono::milliseconds waited{0};
    std::optional<std::string> refusal;
    while (held) {
        if (held != told) {
            out_ << PrivilegedUninstallManifest::busyLine(*held) << std::flush;
            told = held;
        }
        if (cancelled()) {
            refusal = DpkgLock::cancelledMessage;
            break;
        }
        if (waited >= environment_.packageManagerWait) {
            refusal = DpkgLock::busyMessageFor(*held);
            break;
        }
        if (environment_.pause)
            environment_.pause(interval);
        else
            std::this_thread::sleep_for(interval);
        waited += interval;
        held = holder();
    }
    out_ << PrivilegedUninstallManifest::readyLine() << std::flush;
    // Whoever held the lock may have changed every record the checks read.
    forgetRecords();
    // The user may have cancelled in the moment the lock came free.
    if (!refusal && cancelled())
        refusal = DpkgLock::cancelledMessage;
    return refusal;
}

bool PrivilegedHelperBatch::isCancelled() const
{
    return cancelRequested_ && cancelRequested_();
}

std::optional<std::string> PrivilegedHelperBatch::aptFailure(const ToolResult& result)
{
    if (const auto* output = std::get_if<ProcessOutput>(&result); output && output->exitCode != 0) {
        if (const auto holder = DpkgLock::holderInAptText(output->stderrText.toStdString()))
            return DpkgLock::busyMessageFor(*holder);
    }
    return toolFailure(result, "apt-get");
}

void PrivilegedHelperBatch::report(const char* status, int index, std::string_view detail)
{
    answered_.insert(index);
    answers_[index] = {status, std::string(detail)};
    allWentThrough_ = allWentThrough_ && std::string_view(status) == ok;
    out_ << PrivilegedUninstallManifest::resultLine(status, index, detail) << std::flush;
}

PrivilegedHelperBatch::ToolResult PrivilegedHelperBatch::runTool(const ProcessRunOptions& options) const
{
    try {
        return environment_.runner(options, std::stop_token());
    } catch (const ProcessRunnerError& error) {
        return error.errorDescription();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

std::variant<std::vector<std::string>, QString> PrivilegedHelperBatch::ownersOf(const std::string& systemPath) const
{
    return records_.owners(systemPath);
}

PrivilegedHelperBatch::ToolResult PrivilegedHelperBatch::runPackageManager(const ProcessRunOptions& options)
{
    ToolResult result = runTool(options);
    forgetRecords();
    return result;
}

void PrivilegedHelperBatch::forgetRecords()
{
    records_.forget();
    namedApplications_.reset();
    launcherApplications_.clear();
    startedPrograms_.clear();
}

std::optional<std::string> PrivilegedHelperBatch::toolFailure(const ToolResult& result, const char* tool)
{
    if (const auto* problem = std::get_if<QString>(&result))
        return problem->toStdString();
    const ProcessOutput& output = std::get<ProcessOutput>(result);
    if (output.exitCode == 0)
        return std::nullopt;
    return Commands::errorSummary(output.stderrText.toStdString(), exitMessage(tool, output));
}

bool PrivilegedHelperBatch::ownedOnlyBy(const std::vector<std::string>& owners, const std::set<std::string>& packages) const
{
    if (owners.empty())
        return false;
    for (const std::string& owner : owners) {
        if (!packages.count(Commands::withoutArchitecture(owner)))
            return false;
    }
    return true;
}
