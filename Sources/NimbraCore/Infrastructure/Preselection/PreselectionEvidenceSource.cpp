#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"

#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QProcessEnvironment>

#include <exception>

PreselectionEvidenceSource PreselectionEvidenceSources::live(const FileURL& systemRoot)
{
    return [systemRoot](const PlatformLocations& locations) {
        return PreselectionEvidence::gather(locations, QProcessEnvironment::systemEnvironment(), systemRoot);
    };
}

PreselectionEvidenceSource PreselectionEvidenceSources::none()
{
    return [](const PlatformLocations&) { return PreselectionEvidence{}; };
}

PreselectionEvidence PreselectionEvidenceSources::gathered(const PreselectionEvidenceSource& source,
                                                           const PlatformLocations& locations)
{
    if (!source)
        return {};
    try {
        return source(locations);
    } catch (const std::exception&) {
        // What cannot be gathered says nothing: the judge then decides by what it reads.
        return {};
    }
}
