#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <future>
#include <system_error>

namespace {

// What the package managers and the search path say is installed.
struct Installed {
    QSet<QString> debian;
    QSet<QString> npm;
    QSet<QString> commands;
};

Installed installedOn(const QProcessEnvironment& environment, const FileURL& home, const FileURL& systemRoot)
{
    // dpkg's status is read once for every writer of the catalogue; where it cannot be read, no
    // package counts as installed.
    return {DpkgDatabase(systemRoot).installedAmong(InstalledWriters::debianPackageNames()).value_or(QSet<QString>()),
            InstalledWriters::npmPackages(systemRoot), InstalledWriters::commandsOnPath(environment, home, systemRoot)};
}

} // namespace

PreselectionEvidence PreselectionEvidence::gather(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                                  const FileURL& systemRoot, const SettingsDeadline& deadline)
{
    // What is installed depends on no setting of the user's: it is read on a thread of its own while
    // the settings are, the scan's steps waiting for both before they judge anything.
    const auto readInstalled = [environment, home = locations.home(), systemRoot] {
        return installedOn(environment, home, systemRoot);
    };
    std::future<Installed> installing;
    try {
        installing = std::async(std::launch::async, readInstalled);
    } catch (const std::system_error&) {
        installing = std::async(std::launch::deferred, readInstalled); // no thread to be had: read when awaited
    }
    PreselectionEvidence evidence;
    HistorySettings::Found settings = HistorySettings::read(locations.home(), environment, systemRoot, deadline);
    evidence.historyFiles = std::move(settings.historyFiles);
    evidence.historyPatterns = std::move(settings.historyPatterns);
    evidence.recordFolders = std::move(settings.recordFolders);
    evidence.commands = std::move(settings.commands);
    if (settings.cutShort)
        evidence.unheard.append(QString::fromLatin1(cutShortWarning).arg(*settings.cutShort));
    if (settings.unfollowed)
        evidence.unheard.append(QString::fromLatin1(unfollowedWarning).arg(*settings.unfollowed));
    const QSet<QString> present = InstalledWriters::filesPresent(locations.home(), systemRoot, environment, settings.variables);
    const WriterSettings::Values writerSettings = WriterSettings::read(locations, environment, settings.variables, systemRoot);
    const Installed installed = installing.get();
    evidence.installedWriters = InstalledWriters::among(installed.debian, installed.npm, installed.commands, present);
    evidence.writers = WriterPlaces::knownAmong(locations, installed.debian, evidence.installedWriters, environment,
                                                settings.variables, writerSettings);
    return evidence;
}

const char* const PreselectionEvidence::failedWarning =
    "Could not gather what your settings and installed programs say of what was found, so all of it is offered with "
    "caution.";
const char* const PreselectionEvidence::unfollowedWarning =
    "Could not tell where your editor keeps its undo, swap or backup files or its history: %1 sets the place in a way "
    "Korvane cannot follow. What was found is offered with caution, as it may be kept there.";
const char* const PreselectionEvidence::cutShortWarning =
    "Could not read all of your settings: %1 reads in more than Korvane reads. What was found is offered with caution, "
    "as your settings may name a history kept in it.";
