#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Applications/AppComponentCategory.h"

#include <QString>

#include <array>
#include <optional>

class PlatformLocations;

// The folders of the home that the leftover search walks, in walking order. The raw value is the
// folder's usual spelling from the home folder and doubles as the `folder` label of the items
// found there; where the folder really lies comes from PlatformLocations (XDG variables honoured).
enum class LeftoverFolder {
    data,         // ~/.local/share
    config,       // ~/.config
    cache,        // ~/.cache
    state,        // ~/.local/state
    flatpakApps,  // ~/.var/app: one sandbox folder per Flatpak id
    snaps,        // ~/snap: one folder per snap
    autostart,    // ~/.config/autostart
    userServices, // ~/.config/systemd/user
    launchers,    // ~/.local/share/applications: the user's own desktop entries
};

namespace LeftoverFolders {
inline constexpr std::array<LeftoverFolder, 9> allCases = {
    LeftoverFolder::data,        LeftoverFolder::config,    LeftoverFolder::cache,
    LeftoverFolder::state,       LeftoverFolder::flatpakApps, LeftoverFolder::snaps,
    LeftoverFolder::autostart,   LeftoverFolder::userServices, LeftoverFolder::launchers,
};
}

[[nodiscard]] QString rawValue(LeftoverFolder folder);
[[nodiscard]] std::optional<LeftoverFolder> leftoverFolderFromRawValue(const QString& raw);
[[nodiscard]] AppComponentCategory componentCategory(LeftoverFolder folder);
// The data, settings, cache and state folders: where programs keep folders named after themselves.
[[nodiscard]] bool isBaseFolder(LeftoverFolder folder);
// Where the folder lies for these locations.
[[nodiscard]] FileURL leftoverFolderURL(LeftoverFolder folder, const PlatformLocations& locations);
// Whether the path is or lies in a base folder reached through a link that the safety policy
// refuses (PlatformLocations::refusal): the searches name such a folder once and offer nothing of it.
[[nodiscard]] bool liesInRefusedBaseFolder(const FileURL& url, const PlatformLocations& locations);
