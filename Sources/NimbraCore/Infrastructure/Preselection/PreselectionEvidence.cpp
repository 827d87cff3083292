#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"

#include "NimbraCore/Platform/Places/PlatformLocations.h"

PreselectionEvidence PreselectionEvidence::gather(const PlatformLocations& locations, const QProcessEnvironment& environment,
                                                  const FileURL& systemRoot)
{
    (void)locations;
    (void)environment;
    (void)systemRoot;
    return {};
}
