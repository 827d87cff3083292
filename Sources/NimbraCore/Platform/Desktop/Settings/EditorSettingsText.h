#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The places Vim's and Neovim's settings name for records of the user's that exist nowhere else:
// the history of commands, searches and marks (viminfo's "n" flag, viminfofile, shada's "n" flag,
// shadafile), undo files (undodir), swap files (directory) and backups (backupdir). Read from the
// text of a vimrc, init.vim or init.lua as the editor reads its options, without running it:
//   Vim script  set, setglobal, setlocal and their abbreviations, each option by its long or short
//               name (udir, dir, bdir, vi, vif, sd, sdf), with =, :, += and ^=, several options on
//               a line; let &option = ... and execute "set ..." of expressions made of strings,
//               "." and "..", $VARIABLES, expand(), stdpath() and variables the file set; lua
//               lines and lua << blocks; source, runtime and luafile; `for name in list` ...
//               `endfor` over a list of strings or what glob(), globpath(), readdir() and split()
//               of them make
//   Lua         an option assigned through any table (vim.opt.undodir, vim.o.shadafile, opt.dir,
//               vim.opt.backupdir:append(...)), vim.api.nvim_set_option_value(), vim.cmd("set ...")
//               and vim.cmd.set(...), of strings, "..", tables of strings, os.getenv(), vim.env,
//               vim.fn.stdpath(), vim.fn.expand(), vim.fs.joinpath(), vim.uv.os_homedir() and local
//               variables; dofile() and require()
// A part of a value that needs anything else (a function of its own, an unknown variable, a
// function's argument) is an unknown part (SettingsValue) and the value then a pattern, kept where
// its last part is told; a value longer than ShellStartupText::valueLimit is unknown as a whole.
// Both branches of a condition count, and a function's body is read where it stands. A reading
// spends a budget (ShellStartupText::Budget) on the text it reads, the values it makes, the
// commands it runs (a loop's body once for each pass) and the folders its globs list, text run
// again by `execute` and vim.cmd() included; once it is spent the reading stops and says so. Pure
// apart from the lister; any thread.
namespace EditorSettingsText {

enum class Keeps {
    history, // a file: the history of commands, searches and marks
    undo,    // a folder of undo files
    swap,    // a folder of swap files: unsaved changes
    backup,  // a folder of backups
};

struct Place {
    Keeps keeps;
    QString path; // absolute, as named (a folder's without the "//" that asks for full names)
    friend bool operator==(const Place&, const Place&) = default;
};

struct Found {
    std::vector<Place> places;
    QStringList sourced; // files read in (source, luafile, dofile), expanded; relative ones as written;
                         // a part that cannot be told, or a glob's, as an unknown part
    QStringList modules; // Lua modules required ("config.options"), maybe with unknown parts
    QStringList runtime; // files read in from the runtime path (`runtime! plugin/*.vim`), as written
    // The options set to a place the reading cannot follow (a function of the user's, a variable
    // no file sets): the records they keep could be anywhere.
    QStringList unfollowed;
};

// `environment`: the variables the editor starts with (HOME and the XDG base folders among them);
// `budget`: shared with the other files of a reading, a reading of its own when none is given;
// `folderEntries`: the names in a folder, for the globs a loop's list makes.
[[nodiscard]] Found readVimScript(QStringView text, const ShellStartupText::Variables& environment,
                                  ShellStartupText::Budget* budget = nullptr,
                                  const ShellWordList::FolderEntries& folderEntries = {});
[[nodiscard]] Found readLua(QStringView text, const ShellStartupText::Variables& environment,
                            ShellStartupText::Budget* budget = nullptr, const ShellWordList::FolderEntries& folderEntries = {});

} // namespace EditorSettingsText
