#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Cleanup/SafetyLevel.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

// One build-artifact folder the project rules recognised. label is the folder's path relative to
// projectRoot, its components joined by "/" ("target", "android/app/build", "src/pkg/__pycache__").
// A value; equal and hashed over all six fields.
struct DiscoveredArtifact {
    enum class Ecosystem { rust, flutter, godot, node, python };

    FileURL url;
    FileURL projectRoot;
    Ecosystem ecosystem = Ecosystem::rust;
    QString label;
    SafetyLevel safety = SafetyLevel::safe;
    bool selectedByDefault = true;

    friend bool operator==(const DiscoveredArtifact&, const DiscoveredArtifact&) = default;
};

[[nodiscard]] QString rawValue(DiscoveredArtifact::Ecosystem ecosystem);
[[nodiscard]] std::optional<DiscoveredArtifact::Ecosystem> ecosystemFromRawValue(const QString& raw);

size_t qHash(const DiscoveredArtifact& artifact, size_t seed = 0) noexcept;
