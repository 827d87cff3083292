/*
 * Converts an ecosystem to and from its text name through one shared table, and hashes an artifact
 * for Qt's hash containers.
 */
#include "NimbraCore/Scanners/Developer/Projects/DiscoveredArtifact.h"

#include <array>

namespace {

using Ecosystem = DiscoveredArtifact::Ecosystem;

constexpr std::array<std::pair<Ecosystem, const char*>, 5> ecosystemNames{{
    {Ecosystem::rust, "rust"},
    {Ecosystem::flutter, "flutter"},
    {Ecosystem::godot, "godot"},
    {Ecosystem::node, "node"},
    {Ecosystem::python, "python"},
}};

} // namespace

QString rawValue(DiscoveredArtifact::Ecosystem ecosystem)
{
    for (const auto& [value, name] : ecosystemNames) {
        if (value == ecosystem)
            return QString::fromLatin1(name);
    }
    // Reached only by a value with no table entry.
    return {};
}

std::optional<DiscoveredArtifact::Ecosystem> ecosystemFromRawValue(const QString& raw)
{
    for (const auto& [value, name] : ecosystemNames) {
        // The match is exact, so "Rust" gives no value.
        if (raw == QLatin1String(name))
            return value;
    }
    return std::nullopt;
}

size_t qHash(const DiscoveredArtifact& artifact, size_t seed) noexcept
{
    // Artifacts that compare equal must hash equal, so no field may be hashed that equality
    // ignores.
    return qHashMulti(seed, artifact.url, artifact.projectRoot, rawValue(artifact.ecosystem), artifact.label,
                      rawValue(artifact.safety), artifact.selectedByDefault);
}
