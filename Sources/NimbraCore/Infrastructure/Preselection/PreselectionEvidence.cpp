#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Platform/Desktop/HistorySettings.h"
#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

PreselectionEvidence PreselectionEvidence::gather(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                                  const FileURL& systemRoot)
{
    PreselectionEvidence evidence;
    evidence.historyFiles = HistorySettings::historyFiles(locations.home(), environment, systemRoot);
    evidence.writers = PackagedDataWriters::known(locations, systemRoot);
    return evidence;
}
