#pragma once

#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"

#include <optional>
#include <vector>

// The places Vim's and Neovim's settings files name (EditorSettingsText), read where the editors
// read them (HistorySettings lists them) with the files they read in: `source`, luafile, dofile
// and the Lua modules they require from Neovim's lua folder, where they lie in the home or below
// /etc. Any thread.
namespace EditorSettingsFiles {

struct Found {
    std::vector<EditorSettingsText::Place> places;
    std::optional<QString> cutShort; // the settings file whose reading went past its caps or its budget
};

// `environment`: the editors' environment, with HOME and the XDG base folders.
[[nodiscard]] Found read(const SettingsFiles& files, const ShellStartupText::Variables& environment);

} // namespace EditorSettingsFiles
