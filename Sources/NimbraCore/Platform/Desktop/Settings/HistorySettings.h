#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Desktop/Settings/EditorSettingsText.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QString>

#include <optional>
#include <string>
#include <vector>

// What the user's own settings say of the records they keep and of the commands they type, found by
// reading (never running) the shells' startup files, the environment the program was started with
// and the settings of editors, REPLs and database clients that can name a history:
//   the environment, and systemd's environment.d files of the session (configHome/environment.d)
//   bash      /etc/profile (and the /etc/profile.d/*.sh it reads), /etc/bash.bashrc,
//             ~/.bash_profile, ~/.bash_login, ~/.profile, ~/.bashrc
//   sh, ksh   ~/.profile, the file $ENV names, ~/.kshrc, ~/.mkshrc
//   zsh       /etc/zsh/zshenv, then .zshenv, .zprofile, .zshrc and .zlogin of $ZDOTDIR (the home
//             unless a file before sets it), each after its file in /etc/zsh
//   tcsh      /etc/csh.cshrc, /etc/csh.login, ~/.tcshrc, ~/.cshrc, ~/.login
//   fish      /etc/fish/config.fish, configHome/fish/conf.d/*.fish, configHome/fish/config.fish,
//             configHome/fish/fish_variables; its histories: dataHome/fish/<session>_history
//   Vim       /etc/vim/vimrc, ~/.vimrc, ~/.vim/vimrc, configHome/vim/vimrc, and every value VIMINIT,
//             EXINIT (Ex commands) and MYVIMRC (a vimrc) are given, in the environment or in any
//             shell's files
//   Neovim    /etc/xdg/nvim/sysinit.vim, configHome/nvim/init.vim and init.lua, and the Lua
//             modules they require from configHome/nvim/lua
//   gdb       /etc/gdb/gdbinit, /etc/gdb/gdbinit.d/*, ~/.gdbinit, configHome/gdb/gdbinit
// and the files each reads in (`source`, `.`, loops over a folder's files or what find and ls
// list, Vim's source and runtime, Lua's dofile and require), where they lie in the home or below
// /etc, a few levels deep; a file is not read again while it is being read. A path with a part the
// reading cannot tell is read as a glob, that part any name, where its told folder is one of the
// home's own or /etc's. Besides, the home's own folders of the shells' and editors' settings
// (~/.bashrc.d, ~/.config/bash, ~/.zshrc.d, ~/.zsh, $ZDOTDIR, ~/.config/fish, ~/.vim,
// ~/.config/nvim and their kin) are searched for the settings that name a history or an editor's
// record place, whether or not a startup file reads them in (SettingsSearch). Any variable whose
// name says history (HistorySettingsText::namesHistory), set in those files or in the environment,
// names a history where its value is the path of a file: not the home, a base folder or a folder;
// a relative one is taken from the home, where a login shell starts, where the name says it is a
// history's file (HISTFILE, NODE_REPL_HISTORY), and one with parts the reading cannot tell names
// the files its pattern matches. The places the programs use when nothing moves them count too.
//
// Absolute paths named in the settings are read where they lie: in the home, or else below
// systemRoot (the /etc files and the folders of the search path among them). Only regular files
// are read (a link is followed), each with a cap on its size; each shell's and editor's reading
// has a cap on the files it reads, their bytes and what it makes (ShellStartupText::Budget), so
// a FIFO, a huge file or a file that doubles its values costs little; one that goes past a cap is
// said (cutShort) rather than read on, and so is a settings file larger than its cap. A file that
// cannot be read says nothing.
namespace HistorySettings {

// A folder the settings name as where the user's editor keeps files of the user's: undo files,
// swap files (unsaved changes) or backups.
struct RecordFolder {
    std::string path; // or a pattern (SettingsValue::pattern) where `pattern` says so
    EditorSettingsText::Keeps keeps = EditorSettingsText::Keeps::undo;
    bool pattern = false;
    friend bool operator==(const RecordFolder&, const RecordFolder&) = default;
};

struct Found {
    // Absolute paths, each as named (without "." and ".." parts) and, where links lead elsewhere,
    // as they resolve too; sorted, without repeats. Paths below /dev and /proc (a history switched
    // off with /dev/null) are left out.
    std::vector<std::string> historyFiles;
    // Histories named by values with parts the reading cannot tell (HISTFILE=~/.cache/$(hostname)):
    // patterns (SettingsValue::pattern, matched with SettingsValue::matches) of absolute paths, each
    // also with the links of its told folder resolved; sorted, without repeats. A value whose file
    // name is all unknown names none.
    std::vector<std::string> historyPatterns;
    // The same for folders, exact or patterns; sorted by path, without repeats.
    std::vector<RecordFolder> recordFolders;
    // What the user can type as a command, besides the shells' own words: the programs on every
    // search path the settings make (PATH as the environment and the startup files set it, fish's
    // fish_user_paths) and the aliases and functions the startup files define. Sorted, without
    // repeats.
    std::vector<std::string> commands;
    // The last value the shells' startup files, or else the environment, give each variable, where
    // it is told whole (an absolute path after $HOME and its kin are put in): what moves a program's
    // folders (GOCACHE, _ZO_DATA_DIR).
    QHash<QString, QString> variables;
    // The file whose reading went past a cap (a startup file and what it reads in, or a folder of
    // the search path) or its deadline, so that what the settings name may have been missed; none
    // when every reading ended within its caps.
    std::optional<QString> cutShort;
    // The first settings file (or $VIMINIT ...) that sets a place of the editor's records in a form
    // the reading cannot follow to its value, so that the records it keeps could be anywhere; none
    // when every one was followed. A value whose told part is a folder of its own (not the home) is
    // no such form: it is a pattern of recordFolders, the places below that folder.
    std::optional<QString> unfollowed;
};

// `deadline`: past it no further file is read and the reading is cut short; the program's reading
// passes SettingsDeadline(live clock), a test one of its own clock or none.
[[nodiscard]] Found read(const FileURL& home, const QProcessEnvironment& environment, const FileURL& systemRoot,
                         const SettingsDeadline& deadline = {});

} // namespace HistorySettings
