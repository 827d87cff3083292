#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

PreselectionEvidence PreselectionEvidence::gather(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                                  const FileURL& systemRoot, const SettingsDeadline& deadline)
{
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
    // dpkg's status is read once for every writer of the catalogue; where it cannot be read, no
    // package counts as installed.
    const QSet<QString> installed =
        DpkgDatabase(systemRoot).installedAmong(InstalledWriters::debianPackageNames()).value_or(QSet<QString>());
    evidence.installedWriters = InstalledWriters::among(
        installed, InstalledWriters::npmPackages(systemRoot),
        InstalledWriters::commandsOnPath(environment, locations.home(), systemRoot),
        InstalledWriters::filesPresent(locations.home(), systemRoot, environment, settings.variables));
    evidence.writers =
        WriterPlaces::knownAmong(locations, installed, evidence.installedWriters, environment, settings.variables,
                                 WriterSettings::read(locations, environment, settings.variables, systemRoot));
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
