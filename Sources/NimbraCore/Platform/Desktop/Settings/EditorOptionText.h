#pragma once

#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

#include <QString>
#include <QStringView>

#include <optional>

// What the readers of Vim script and of Lua share (EditorSettingsText): the options that name a
// place, and how the editor expands a path. Pure; any thread.
namespace EditorOptionText {

// The option of that name, long or short, that names a place ("undodir", "udir", "shadafile" ...);
// none for any other.
struct Option {
    EditorSettingsText::Keeps keeps;
    QString name;       // the long name
    bool flags = false; // a list of flags of which "n" names the file (viminfo, shada)
    bool list = false;  // a list of folders separated by commas
};
[[nodiscard]] std::optional<Option> optionNamed(QStringView name);

// Adds the places an option's value names to `found`: a path with parts that cannot be told
// (SettingsValue) where its last part is told or it lies below a told folder of its own (not the
// home), a pattern; one that could be anywhere is the option's name in `found.unfollowed`.
void addPlaces(const Option& option, QStringView value, const ShellStartupText::Variables& environment,
               EditorSettingsText::Found& found);

// A path as the editor expands a file name: "~/" and $NAME or ${NAME} of the environment, an
// unknown variable as an unknown part (SettingsValue); none where the result is no absolute path
// (nor begins with an unknown part).
[[nodiscard]] std::optional<QString> expandedPath(QStringView path, const ShellStartupText::Variables& environment);

// Neovim's stdpath() for the kind ("config", "data", "state", "cache"); none for another.
[[nodiscard]] std::optional<QString> standardPath(QStringView kind, const ShellStartupText::Variables& environment);

// What a reading spends and how it lists a folder (for Vim's glob() and its kin; without a lister
// they cannot be told).
struct Reading {
    ShellStartupText::Budget& budget;
    const ShellWordList::FolderEntries& folderEntries;
};

// The readers, for settings read within others (Lua in a vimrc, a vimrc's lines in Lua's
// vim.cmd()): `depth` counts the readings around this one, and one nested deeper than
// settingsNestingLimit reads nothing. Each spends the budget on the text it is given.
inline constexpr int settingsNestingLimit = 8;
[[nodiscard]] EditorSettingsText::Found vimScriptWithin(QStringView text, const ShellStartupText::Variables& environment,
                                                       int depth, const Reading& reading);
[[nodiscard]] EditorSettingsText::Found luaWithin(QStringView text, const ShellStartupText::Variables& environment,
                                                 int depth, const Reading& reading);

// Spends characters (text read, a value made) or one command of the budget: false once it is spent,
// and the reading stops. Nesting runs text again, so without a budget a few lines could cost
// without end.
[[nodiscard]] bool spend(ShellStartupText::Budget& budget, qsizetype characters);
[[nodiscard]] bool spendCommand(ShellStartupText::Budget& budget);
// Appends `more` to a concatenation's value and spends the value's new length: false when the value
// grows past ShellStartupText::valueLimit (it is then unknown) or the budget is spent.
[[nodiscard]] bool appendWithin(QString& value, QStringView more, ShellStartupText::Budget& budget);
// The paths a glob of the editor's (its own "*", "?", "[...]", an unknown part as "*") matches, its
// folders listed through the reading's lister at a command each and their names spent; none for a
// relative one.
[[nodiscard]] QStringList globbed(const QString& pattern, const Reading& reading);
// Adds what `more` found to `found`.
void merge(EditorSettingsText::Found& found, EditorSettingsText::Found more);

} // namespace EditorOptionText
