/*
 * Makes the functions that give a scan its evidence and runs them behind one guard. An absent
 * source and none() both yield default evidence, while a source that throws yields evidence
 * carrying a warning, so failure stays distinct from having nothing to hear.
 */
#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidenceSource.h"

#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QProcessEnvironment>
#include <QString>

#include <exception>

PreselectionEvidenceSource PreselectionEvidenceSources::live(const FileURL& systemRoot)
{
    return [systemRoot](const PlatformLocations& locations) {
        // A new deadline is made at each call, while systemRoot was copied in once, so the source
        // may outlive the caller's reference.
        return PreselectionEvidence::gather(locations, QProcessEnvironment::systemEnvironment(), systemRoot,
                                            SettingsDeadline(SettingsDeadline::Clock()));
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
        // What could not be gathered is said, and the judge offers nothing it would have heard of
        // as safe.
        PreselectionEvidence failed;
        failed.unheard.append(QString::fromLatin1(PreselectionEvidence::failedWarning));
        return failed;
    }
}
