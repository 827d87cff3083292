#pragma once

#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The home's own folders of the shells' and editors' settings (~/.bashrc.d, ~/.zsh, ~/.config/fish,
// ~/.vim with its plugins, ~/.config/nvim with its Lua modules ...) searched, never followed, for
// the settings that name a history or a place of the editor's records: every file of theirs that a
// shell or an editor could read is read on its own, with the environment the programs start with,
// whether or not a startup file can be shown to read it in, so that a setting the reading of the
// startup files cannot follow to still counts. A file that names none of those settings' names is
// not read further than that look (a shell's file that says nothing of a history, an editor's that
// names none of the options). Links are followed, each folder once; version control's folders and
// an editor's own record folders are left out. The search has caps of its own, wide enough for the
// plugin trees of real editors and shell frameworks; past one (or a file too large to read that may
// say something) it is cut short and says so. Any thread.
namespace SettingsSearch {

enum class Kind {
    shell,  // files in a shell's dialect: by their extension, else the folder's
    editor, // Vim script (*.vim, vimrc), Lua (*.lua) and Emacs Lisp (*.el, .emacs)
};

// A folder, or a file of its own (~/.bash_completion).
struct Folder {
    QString path; // absolute
    Kind kind = Kind::shell;
    ShellStartupText::Dialect dialect = ShellStartupText::Dialect::bourne; // of a shell's file without an extension of its own
};

struct Found {
    std::vector<ShellStartupText::Assignment> assignments; // those `wanted`, in the order found
    std::vector<EditorSettingsText::Place> places;
    std::optional<QString> cutShort; // the folder whose search went past a cap
    // The first file that sets a place of the editor's records in a form the reading cannot follow
    // to its value (EditorSettingsText::Found::unfollowed).
    std::optional<QString> unfollowed;
};

// The caps of one search, and what the reading of its files may spend together
// (ShellStartupText::Budget), so that many files that each do what no one's settings do still cost
// a bounded search.
inline constexpr qint64 outputLimit = qint64(32) << 20;
inline constexpr qint64 commandsLimit = 500000;
inline constexpr int foldersLimit = 20000;
inline constexpr int entriesLimit = 500000;
inline constexpr int filesLimit = 40000;
inline constexpr qint64 bytesLimit = qint64(256) << 20;
inline constexpr qint64 fileLimit = qint64(4) << 20;
inline constexpr int depthLimit = 16;

// `wanted`: whether a shell's assignment of that name is kept (a history variable, ...);
// `shellWords`: what a shell's file must hold, in any case, to be read (what such a name holds).
// A search whose deadline passes stops where it is and is cut short; so is one that goes past a
// cap, and the folders after the one cut short are not searched.
[[nodiscard]] Found search(const std::vector<Folder>& folders, const ShellStartupText::Variables& environment,
                           const std::function<bool(QStringView name)>& wanted, const QStringList& shellWords,
                           const SettingsDeadline& deadline = {});

} // namespace SettingsSearch
