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
    // The first settings file that sets a place of the editor's records in a form the reading cannot
    // follow to its value (EditorSettingsText::Found::unfollowed); none when every one was followed.
    std::optional<QString> unfollowed;
};

// `environment`: the editors' environment, with HOME and the XDG base folders; `startup`: every
// value VIMINIT and EXINIT (Ex commands the editors run at start) and MYVIMRC (a vimrc) were given,
// each read as the editors read it, besides the vimrcs in their places. Past `deadline` no further
// file is read and the reading is cut short.
[[nodiscard]] Found read(const SettingsFiles& files, const ShellStartupText::Variables& environment,
                         const std::vector<ShellStartupText::Assignment>& startup = {}, const SettingsDeadline& deadline = {});

} // namespace EditorSettingsFiles
