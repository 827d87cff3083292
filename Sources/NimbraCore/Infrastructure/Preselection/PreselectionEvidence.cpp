#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Platform/Desktop/HistorySettings.h"
#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

PreselectionEvidence PreselectionEvidence::gather(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                                  const FileURL& systemRoot)
{
    PreselectionEvidence evidence;
    evidence.historyFiles = HistorySettings::historyFiles(locations.home(), environment, systemRoot);
    for (PackagedDataWriter& found : PackagedDataWriters::installed(locations, systemRoot)) {
        evidence.writers.push_back({std::move(found.place),
                                    found.kind == PackagedDataWriter::Kind::usersRecord ? Writer::Kind::usersRecord
                                                                                        : Writer::Kind::rebuiltIndex,
                                    std::move(found.program)});
    }
    return evidence;
}
