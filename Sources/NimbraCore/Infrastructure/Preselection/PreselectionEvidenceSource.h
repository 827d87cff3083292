#pragma once

#include "NimbraCore/Infrastructure/Preselection/PreselectionEvidence.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <functional>

class PlatformLocations;

// How an engine comes by the evidence the judge hears (PreselectionEvidence), once at the start of
// each scan: gathered from this machine, or given by a test.
using PreselectionEvidenceSource = std::function<PreselectionEvidence(const PlatformLocations&)>;

namespace PreselectionEvidenceSources {

// This machine's, with the environment the program was started with; packages below systemRoot.
[[nodiscard]] PreselectionEvidenceSource live(const FileURL& systemRoot = FileURL::fromNative("/"));
// None: the judge decides by what it reads alone.
[[nodiscard]] PreselectionEvidenceSource none();
// The evidence a source gives; none without a source; evidence that says it could not be gathered
// (PreselectionEvidence::unheard) when the source fails.
[[nodiscard]] PreselectionEvidence gathered(const PreselectionEvidenceSource& source, const PlatformLocations& locations);

} // namespace PreselectionEvidenceSources
