#include "NimbraCore/Platform/Desktop/Settings/HistorySettings.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsFiles.h"
#include "NimbraCore/Platform/Desktop/Settings/SettingsSearch.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

namespace {

bool listsHistory(const std::vector<std::string>& files, const std::string& path)
{
    return std::find(files.begin(), files.end(), path) != files.end();
}

} // namespace

// Each shell's startup files, the files they read in, the session's environment.d, the REPLs'
// variables and the startup files those lead to are read; the environment counts as it is, and so
// does what a function's body sets. A file read in from outside the home and /etc does not.
TEST(HistorySettings, FindsTheHistoriesTheUsersSettingsName)
{
    FixtureHome home;
    FixtureHome system;
    const std::string h = home.path().toStdString();
    system.fileWithContents("opt/elsewhere.sh", "HISTFILE=~/.cache/elsewhere\n");
    home.fileWithContents(".bashrc", "HISTFILE=~/.cache/bash/hist\n. ~/.config/shell/more.sh\n. " + system.native("opt/elsewhere.sh")
                                         + "\nghost() { HISTFILE=~/.cache/ghost; }\n");
    home.fileWithContents(".config/shell/more.sh", "export SQLITE_HISTORY=\"$XDG_CACHE_HOME/sqlite_hist\"\n");
    home.fileWithContents(".zshenv", "export ZDOTDIR=\"$HOME/.config/zsh\"\n");
    home.fileWithContents(".config/zsh/.zshrc", "HISTFILE=${XDG_STATE_HOME:-$HOME/.local/state}/zsh/hist\n");
    home.fileWithContents(".tcshrc", "set histfile = ~/.cache/tcsh_hist\n");
    home.fileWithContents(".config/fish/fish_variables", "SETUVAR fish_history:work\n");
    home.fileWithContents(".config/environment.d/10-xdg.conf", "PYTHONSTARTUP=${HOME}/.config/python/startup.py\n");
    home.fileWithContents(".config/python/startup.py",
                          "import atexit, os, readline\nh = os.path.expanduser('~/.cache/python/pyhist')\n"
                          "atexit.register(readline.write_history_file, h)\n");
    home.fileWithContents(".psqlrc", "\\set HISTFILE ~/.cache/psql_hist\n");
    home.fileWithContents(".local/share/rlwrap/sbcl_history", "(+ 1 2)\n");
    home.folder("ipy/profile_work");
    home.fileWithContents(".gdbinit", "set history filename ~/.cache/gdb_hist\n");
    system.fileWithContents("etc/bash.bashrc", "export LESSHISTFILE=/var/shared/less\n");

    QProcessEnvironment environment;
    environment.insert("NODE_REPL_HISTORY", QString::fromStdString(h + "/.cache/node_hist"));
    environment.insert("RLWRAP_HOME", QString::fromStdString(h + "/.local/share/rlwrap"));
    environment.insert("IPYTHONDIR", QString::fromStdString(h + "/ipy"));
    environment.insert("JULIA_DEPOT_PATH", QString::fromStdString(h + "/.local/share/julia:"));
    environment.insert("HISTSIZE", "1000");
    const std::vector<std::string> files = HistorySettings::read(home.url(), environment, system.url()).historyFiles;

    for (const char* named : {"/.cache/bash/hist", "/.cache/sqlite_hist", "/.local/state/zsh/hist", "/.cache/tcsh_hist",
                              "/.local/share/fish/work_history", "/.local/share/fish/fish_history", "/.cache/python/pyhist",
                              "/.cache/psql_hist", "/.cache/node_hist", "/.local/share/rlwrap/sbcl_history",
                              "/ipy/profile_work/history.sqlite", "/.local/share/julia/logs/repl_history.jl",
                              "/.cache/gdb_hist", "/.bash_history", "/.cache/ghost"})
        EXPECT_TRUE(listsHistory(files, h + named)) << named;
    EXPECT_TRUE(listsHistory(files, "/var/shared/less"));
    EXPECT_FALSE(listsHistory(files, h + "/.cache/elsewhere"));
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end()));
}

// A history reached through a link is listed as named and where it leads; one switched off with
// /dev/null, and one relative to wherever the program starts, are not places.
TEST(HistorySettings, ListsLinkedHistoriesBothWaysAndLeavesDevicesOut)
{
    FixtureHome home;
    FixtureHome disk;
    const std::string h = home.path().toStdString();
    home.symlink(".cache", disk.native("cache"));
    disk.folder("cache/bash");
    home.fileWithContents(".bashrc", "HISTFILE=~/.cache/bash/hist\nexport LESSHISTFILE=/dev/null\nexport MYSQL_HISTFILE=relative\n");

    const std::vector<std::string> files = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent")).historyFiles;
    EXPECT_TRUE(listsHistory(files, h + "/.cache/bash/hist"));
    EXPECT_TRUE(listsHistory(files, disk.native("cache/bash/hist")));
    EXPECT_FALSE(listsHistory(files, "/dev/null"));
    EXPECT_FALSE(listsHistory(files, "relative"));
}

// A FIFO in a startup file's place is never opened: its writer waits on, unseen, and the reading
// goes on with the other files.
TEST(HistorySettings, AFifoAsAStartupFileDoesNotBlock)
{
    FixtureHome home;
    const FileURL bashrc = home.fifo(".bashrc");
    const FileURL startup = home.fifo(".config/python/startup.py");
    home.fileWithContents(".profile", "HISTFILE=~/.cache/sh_hist\n");
    WaitingFifoWriter bashrcWriter(bashrc.native());
    WaitingFifoWriter startupWriter(startup.native());
    QProcessEnvironment environment;
    environment.insert("PYTHONSTARTUP", startup.path());

    const std::vector<std::string> files = HistorySettings::read(home.url(), environment, FileURL::fromNative("/nonexistent")).historyFiles;
    EXPECT_TRUE(listsHistory(files, home.native(".cache/sh_hist")));
    EXPECT_FALSE(bashrcWriter.release());
    EXPECT_FALSE(startupWriter.release());
}

namespace {

bool listsFolder(const std::vector<HistorySettings::RecordFolder>& folders, const std::string& path,
                 EditorSettingsText::Keeps keeps)
{
    return std::find(folders.begin(), folders.end(), HistorySettings::RecordFolder{path, keeps}) != folders.end();
}

bool listsCommand(const std::vector<std::string>& commands, const char* name)
{
    return std::binary_search(commands.begin(), commands.end(), std::string(name));
}

} // namespace

// Settings kept as real desktops and dotfiles keep them: Debian's /etc/profile.d loop, zsh's
// ZDOTDIR set in /etc/zsh/zshenv and its conf.d loop, Fedora's ~/.bashrc.d loop, a brace-list loop
// of dotfiles, both branches of a condition, gdb's sourced file, Vim's and Neovim's places of
// history, undo, swap and backup files; any variable named for a history, whatever its program.
TEST(HistorySettings, ReadsTheSettingsAsTheShellsAndToolsReadThem)
{
    FixtureHome home;
    FixtureHome system;
    const std::string h = home.path().toStdString();
    system.fileWithContents("etc/profile", "if [ -d /etc/profile.d ]; then\n  for i in /etc/profile.d/*.sh; do\n"
                                           "    if [ -r $i ]; then\n      . $i\n    fi\n  done\n  unset i\nfi\n");
    system.fileWithContents("etc/profile.d/tool.sh", "export TOOL_HISTORY=\"$HOME/.cache/tool/hist\"\n");
    system.fileWithContents("etc/zsh/zshenv", "export ZDOTDIR=\"$HOME/.config/zsh\"\n");
    home.fileWithContents(".config/zsh/.zshrc", "HISTFILE=\"$XDG_CACHE_HOME/zsh/history\"\n"
                                                "for conf in $ZDOTDIR/conf.d/*.zsh(N); do source $conf; done\n");
    home.fileWithContents(".config/zsh/conf.d/10-node.zsh", "export NODE_REPL_HISTORY=~/.cache/node/repl\n");
    home.fileWithContents(".bashrc", "if [ -d ~/.bashrc.d ]; then\n    for rc in ~/.bashrc.d/*; do\n"
                                     "        if [ -f \"$rc\" ]; then\n            . \"$rc\"\n        fi\n    done\nfi\nunset rc\n");
    home.fileWithContents(".bashrc.d/history", "HISTFILE=~/.cache/bash/hist\n");
    home.fileWithContents(".bashrc.d/redis.sh", "export REDISCLI_HISTFILE=\"$HOME/.cache/redis/cli_history\"\n");
    home.fileWithContents(".profile", "for file in ~/.{path,exports,aliases}; do\n"
                                      "  [ -r \"$file\" ] && [ -f \"$file\" ] && source \"$file\";\ndone;\nunset file;\n");
    home.fileWithContents(".exports", "if [ -n \"$WORK\" ]; then\n  export PSQL_HISTORY=~/.cache/psql/work\nelse\n"
                                      "  export PSQL_HISTORY=~/.cache/psql/home\nfi\n");
    home.fileWithContents(".config/gdb/gdbinit", "source ~/.config/gdb/history.gdb\n");
    home.fileWithContents(".config/gdb/history.gdb", "set history save on\nset history filename ~/.cache/gdb/history\n");
    home.fileWithContents(".vimrc", "set viminfo='100,<50,s10,h,n~/.cache/vim/info\nset undofile undodir=~/.cache/vimu//\n"
                                    "let &directory = expand('~/.cache/vim/swap') . '//'\n");
    home.fileWithContents(".config/nvim/init.lua", "require(\"config.options\")\n");
    home.fileWithContents(".config/nvim/lua/config/options.lua",
                          "local opt = vim.opt\nopt.shadafile = vim.fn.stdpath(\"cache\") .. \"/main.shada\"\n"
                          "opt.backupdir = { vim.fn.expand(\"~/.cache/nvim/backup//\") }\n"
                          "vim.cmd([[set undodir=~/.cache/nvim/undo]])\n");

    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), system.url());
    for (const char* named : {"/.cache/tool/hist", "/.cache/zsh/history", "/.cache/node/repl", "/.cache/bash/hist",
                              "/.cache/redis/cli_history", "/.cache/psql/work", "/.cache/psql/home", "/.cache/gdb/history",
                              "/.cache/vim/info", "/.cache/nvim/main.shada"})
        EXPECT_TRUE(listsHistory(found.historyFiles, h + named)) << named;
    using EditorSettingsText::Keeps;
    const struct {
        const char* folder;
        Keeps keeps;
    } folders[] = {{"/.cache/vimu", Keeps::undo}, {"/.cache/vim/swap", Keeps::swap}, {"/.cache/nvim/backup", Keeps::backup},
                   {"/.cache/nvim/undo", Keeps::undo}};
    for (const auto& folder : folders)
        EXPECT_TRUE(listsFolder(found.recordFolders, h + folder.folder, folder.keeps)) << folder.folder;
    EXPECT_EQ(found.cutShort, std::nullopt);
}

// A history variable names a history only where its value is the absolute path of a file: a
// number, a pattern, the home, a base folder or a folder names none.
TEST(HistorySettings, AHistoryVariableNamesAFileOnly)
{
    FixtureHome home;
    const std::string h = home.path().toStdString();
    home.folder(".cache/repl");
    home.fileWithContents(".profile", "export HISTSIZE=5000 HISTCONTROL=ignoreboth HISTTIMEFORMAT='%F %T '\n"
                                      "export A_HISTDIR=~/.cache/repl\nexport B_HISTORY=~/.cache\nexport C_HISTORY=~\n"
                                      "export D_HISTFILE=~/.cache/d/\nexport new_tool_history=~/.local/state/tool/h\n");
    QProcessEnvironment environment;
    environment.insert("E_HIST", QString::fromStdString(h + "/.cache/from_environment"));
    const std::vector<std::string> files = HistorySettings::read(home.url(), environment, FileURL::fromNative("/nonexistent")).historyFiles;
    EXPECT_TRUE(listsHistory(files, h + "/.local/state/tool/h"));
    EXPECT_TRUE(listsHistory(files, h + "/.cache/from_environment"));
    for (const std::string& path : {h + "/.cache/repl", h + "/.cache", h, h + "/.cache/d", std::string("5000")})
        EXPECT_FALSE(listsHistory(files, path)) << path;
}

// A file that reads itself in again, doubling a value each time, as bash stops it with its include
// guard: read once where it is being read, its values bounded, its history still heard, and nothing
// said to be missed.
TEST(HistorySettings, AFileReadingItselfInIsReadOnceAndStillCounts)
{
    FixtureHome home;
    home.fileWithContents(".bashrc", "[ -n \"$G\" ] && return\nG=1\nA=${A:-x}\nA=$A$A\nHISTFILE=~/.cache/doubling/hist\n"
                                     ". ~/.bashrc\n. ~/.bashrc\n. ~/.bashrc\n");
    home.fileWithContents(".profile", ". ~/.bashrc\n. ~/.bashrc\n");
    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    EXPECT_TRUE(listsHistory(found.historyFiles, home.native(".cache/doubling/hist")));
    EXPECT_EQ(found.cutShort, std::nullopt);
}

// A reading that goes past its caps says which file it was reading, so that what it missed is not
// taken for nothing.
TEST(HistorySettings, AReadingPastItsCapsIsSaid)
{
    FixtureHome home;
    for (int i = 0; i < SettingsReadingCaps::filesLimit; ++i)
        home.fileWithContents(QStringLiteral(".bashrc.d/%1").arg(i), "X=1\n");
    home.fileWithContents(".bashrc", "for f in ~/.bashrc.d/*; do . \"$f\"; done\n");
    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    ASSERT_TRUE(found.cutShort.has_value());
    EXPECT_EQ(*found.cutShort, home.path() + QStringLiteral("/.bashrc"));

    // A settings file too large to read, whoever reads it.
    for (const char* name : {".bashrc", ".gdbinit", ".vimrc"}) {
        FixtureHome large;
        large.fileWithContents(name, std::string(SettingsFiles::fileLimit + 1, '\n'));
        EXPECT_EQ(HistorySettings::read(large.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent")).cutShort,
                  large.path() + u'/' + QLatin1String(name));
    }

    // The session's environment.d: every file read, and a folder of more than the caps said.
    FixtureHome session;
    for (int i = 10; i < 50; ++i)
        session.fileWithContents(QStringLiteral(".config/environment.d/%1-x.conf").arg(i), "X=1\n");
    session.fileWithContents(".config/environment.d/90-tool.conf", "TOOL_HISTFILE=${HOME}/.cache/tool/hist\n");
    const HistorySettings::Found heard = HistorySettings::read(session.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    EXPECT_TRUE(listsHistory(heard.historyFiles, session.native(".cache/tool/hist")));
    EXPECT_EQ(heard.cutShort, std::nullopt);
    for (int i = 100; i < 100 + SettingsReadingCaps::filesLimit; ++i)
        session.fileWithContents(QStringLiteral(".config/environment.d/%1-x.conf").arg(i), "X=1\n");
    EXPECT_EQ(HistorySettings::read(session.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent")).cutShort,
              session.path() + QStringLiteral("/.config/environment.d"));

    // A vimrc whose `execute` runs thousands of `execute`s again spends its reading's budget.
    FixtureHome editing;
    std::string vimrc = "let a = 'exe a|'\n";
    for (int i = 0; i < 12; ++i)
        vimrc += "let a = a . a\n";
    editing.fileWithContents(".vimrc", vimrc + "exe a\n");
    const HistorySettings::Found editors = HistorySettings::read(editing.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    EXPECT_EQ(editors.cutShort, editing.path() + QStringLiteral("/.vimrc"));
}

// What the user types as a command: the programs of every search path the settings make, read
// below the system root for the system's folders, and the aliases and functions they define.
TEST(HistorySettings, ListsTheCommandsOfTheUsersSearchPathAliasesAndFunctions)
{
    FixtureHome home;
    FixtureHome system;
    system.fileWithContents("usr/bin/ffmpeg", "");
    system.setMode("usr/bin/ffmpeg", 0755);
    system.folder("usr/bin/helpers");
    system.symlink("usr/bin/pandoc", system.native("usr/lib/pandoc/pandoc"));
    system.fileWithContents("usr/lib/pandoc/pandoc", "");
    system.setMode("usr/lib/pandoc/pandoc", 0755);
    system.fileWithContents("opt/tf/bin/terraform", "");
    system.setMode("opt/tf/bin/terraform", 0755);
    home.fileWithContents(".local/bin/mytool", "");
    home.setMode(".local/bin/mytool", 0700);
    home.fileWithContents(".profile", "if [ -d \"$HOME/.local/bin\" ] ; then\n    PATH=\"$HOME/.local/bin:$PATH\"\nfi\n");
    home.fileWithContents(".bashrc", "alias gst='git status'\nmkcd() { mkdir -p \"$1\" && cd \"$1\"; }\n");
    home.fileWithContents(".config/fish/config.fish", "fish_add_path /opt/tf/bin\n");
    QProcessEnvironment environment;
    environment.insert("PATH", "/usr/bin:/bin");

    const std::vector<std::string> commands = HistorySettings::read(home.url(), environment, system.url()).commands;
    EXPECT_TRUE(std::is_sorted(commands.begin(), commands.end()));
    for (const char* name : {"ffmpeg", "pandoc", "terraform", "mytool", "gst", "mkcd"})
        EXPECT_TRUE(listsCommand(commands, name)) << name;
    EXPECT_FALSE(listsCommand(commands, "helpers")) << "a folder";
}

// A setting counts wherever it stands in a file the shells may read, whatever reads that file in:
// a function called or not, printf -v, a zsh short loop, a `while read` loop fed by find; a value
// with parts that cannot be told names the files its pattern matches, a relative HISTFILE is taken
// from the home, and the home's own settings folders are searched whether or not anything can be
// shown to read them in.
TEST(HistorySettings, ASettingCountsWhereverItStands)
{
    FixtureHome home;
    const std::string h = home.path().toStdString();
    home.fileWithContents(".bashrc", "sethist() {\n  export HISTFILE=~/.cache/bash/from_function\n}\nsethist\n"
                                     "printf -v REDISCLI_HISTFILE '%s/.cache/redis/%s' \"$HOME\" history\n"
                                     "while read -r f; do . \"$f\"; done < <(find ~/dotfiles/bash -name '*.sh')\n"
                                     "export SQLITE_HISTORY=~/.cache/sqlite/$(hostname).hist\nexport PSQL_HISTORY=.psql_relative\n"
                                     ". ~/dotfiles/host/$(hostname).sh\n");
    home.fileWithContents("dotfiles/host/laptop.sh", "export MYSQL_HISTFILE=~/.cache/mysql/hist\n");
    home.fileWithContents("dotfiles/bash/node.sh", "export NODE_REPL_HISTORY=~/.cache/node/repl\n");
    home.fileWithContents(".zshrc", "for f (~/dotfiles/zsh/*.zsh) source $f\n");
    home.fileWithContents("dotfiles/zsh/history.zsh", "HISTFILE=~/.cache/zsh/from_loop\n");
    // Read in by nothing the reading can follow, or by nothing at all.
    home.fileWithContents(".profile", "eval \"$(cat ~/.config/shell/list)\"\n");
    home.fileWithContents(".config/shell/history.sh", "export HISTFILE=\"$XDG_STATE_HOME/bash/searched\"\n");
    home.fileWithContents(".zsh/plugins/hist/hist.plugin.zsh", "[[ -z $HISTFILE ]] && HISTFILE=~/.cache/zsh/plugin_hist\n");
    home.fileWithContents(".config/fish/functions/work.fish", "function work\n  set -gx fish_history work\nend\n");
    // The editors: a Vim loop over a glob, Lua modules required by a loop over a folder's names.
    home.fileWithContents(".vimrc", "for f in split(glob('~/dotvim/conf/*.vim'), '\\n') | exe 'source' f | endfor\n");
    home.fileWithContents("dotvim/conf/history.vim", "set viminfo+=n~/.cache/vim/viminfo_from_loop\n");
    home.fileWithContents(".config/nvim/init.lua", "for _, name in ipairs(vim.fn.readdir(vim.fn.expand('~/dotnvim'))) do\n"
                                                   "  dofile(vim.fn.expand('~/dotnvim/') .. name)\nend\n");
    home.fileWithContents("dotnvim/undo.lua", "vim.opt.undodir = vim.fn.expand('~/.cache/nvim/undo_from_loop')\n");
    home.fileWithContents(".vim/plugin/undo.vim", "let &undodir = expand('~/.cache/vim/') . g:host\n");

    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    for (const char* named : {"/.cache/bash/from_function", "/.cache/redis/history", "/.cache/node/repl", "/.cache/zsh/from_loop",
                              "/.psql_relative", "/.local/state/bash/searched", "/.cache/zsh/plugin_hist",
                              "/.local/share/fish/work_history", "/.cache/vim/viminfo_from_loop", "/.cache/mysql/hist"})
        EXPECT_TRUE(listsHistory(found.historyFiles, h + named)) << named;
    EXPECT_TRUE(listsHistory(found.historyPatterns, h + "/.cache/sqlite/*.hist"));
    EXPECT_TRUE(std::find(found.recordFolders.begin(), found.recordFolders.end(),
                          HistorySettings::RecordFolder{h + "/.cache/nvim/undo_from_loop", EditorSettingsText::Keeps::undo})
                != found.recordFolders.end());
    EXPECT_EQ(found.cutShort, std::nullopt);    EXPECT_TRUE(std::find(found.recordFolders.begin(), found.recordFolders.end(),
                          HistorySettings::RecordFolder{h + "/.cache/vim/*", EditorSettingsText::Keeps::undo, true})
                != found.recordFolders.end());
    EXPECT_EQ(found.unfollowed, std::nullopt);
}

// The search of the settings folders reads real plugin trees whole, leaves the editor's record
// folders and a large history kept among the settings alone, and says so where it goes past a cap:
// a large file that may say something, or more files than any tree holds.
TEST(HistorySettings, TheSettingsFoldersSearchIsBoundedAndSaysWhereItStops)
{
    FixtureHome home;
    for (int plugin = 0; plugin < 40; ++plugin) {
        for (int file = 0; file < 25; ++file)
            home.fileWithContents(QStringLiteral(".vim/pack/plugins/start/p%1/autoload/f%2.vim").arg(plugin).arg(file),
                                  "let s:dir = expand('<sfile>:p:h')\nfunction! s:go()\n  return s:dir\nendfunction\n");
    }
    home.fileWithContents(".vim/pack/plugins/start/p7/plugin/undo.vim", "set undodir=~/.cache/vim/plugin-undo\n");
    for (int i = 0; i < 3000; ++i)
        home.file(QStringLiteral(".vim/undo/%%home%%u%%file%1").arg(i), 10);
    home.file(".config/zsh/.zsh_history", SettingsSearch::fileLimit + 1, 'h');
    home.fileWithContents(".zshenv", "ZDOTDIR=~/.config/zsh\n");
    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    EXPECT_EQ(found.cutShort, std::nullopt);
    EXPECT_TRUE(std::find(found.recordFolders.begin(), found.recordFolders.end(),
                          HistorySettings::RecordFolder{home.native(".cache/vim/plugin-undo"), EditorSettingsText::Keeps::undo})
                != found.recordFolders.end());

    home.file(".config/zsh/aliases.zsh", SettingsSearch::fileLimit + 1, 'x');
    EXPECT_EQ(HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent")).cutShort,
              home.path() + "/.config/zsh");
}

// A startup file whose reading spends its budget (words of thousands of characters made by brace
// lists in a loop) is said to be cut short, as what it would have gone on to read is missed.
TEST(HistorySettings, AReadingThatSpendsItsBudgetIsSaid)
{
    FixtureHome home;
    const std::string word = std::string(20000, 'x') + "{a,b}{c,d}{e,f}{g,h}{i,j}{k,l}{m,n}{o,p}{q,r}";
    home.fileWithContents(".bashrc", "for f in " + word + "; do :; done\nHISTFILE=~/.cache/after\n");
    EXPECT_EQ(HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent")).cutShort,
              home.path() + "/.bashrc");
}

namespace {

bool listsRecordFolder(const HistorySettings::Found& found, const std::string& path, EditorSettingsText::Keeps keeps)
{
    return std::find(found.recordFolders.begin(), found.recordFolders.end(), HistorySettings::RecordFolder{path, keeps})
        != found.recordFolders.end();
}

} // namespace

// What the editors read at start is named in the shells' files as often as in the session's
// environment: VIMINIT and EXINIT (Ex commands, which may name the environment the shells export)
// and MYVIMRC (a vimrc), set in a login shell's file, an interactive one's or a searched folder's.
TEST(HistorySettings, TheEditorsStartupVariablesCountWhereverTheShellsSetThem)
{
    FixtureHome home;
    const std::string h = home.path().toStdString();
    home.fileWithContents(".profile", "export VIMINIT='source ~/dotfiles/vim/vimrc'\n");
    home.fileWithContents("dotfiles/vim/vimrc", "set undofile undodir=~/.cache/vim/vimundo\n");
    home.fileWithContents(".zshrc", "export DOTFILES=~/df\nexport VIMINIT='source $DOTFILES/editor.vim'\n"
                                    "export MYVIMRC=~/df/nvim/init.vim\n");
    home.fileWithContents("df/editor.vim", "set directory=~/.cache/vim/swap//\n");
    home.fileWithContents("df/nvim/init.vim", "set backupdir=~/.cache/nvim/backup\n");
    home.fileWithContents(".bashrc.d/ex.sh", "export EXINIT='set undodir=~/.cache/ex/undo'\n");

    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    using EditorSettingsText::Keeps;
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/vim/vimundo", Keeps::undo));
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/vim/swap", Keeps::swap));
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/nvim/backup", Keeps::backup));
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/ex/undo", Keeps::undo));
    EXPECT_EQ(found.cutShort, std::nullopt);
}

// The search of the settings folders reads what the following of the startup files cannot reach:
// Neovim's Lua files that a plugin manager loads by folder, the folder ZDOTDIR names wherever it
// lies, and a shell's file whatever it is called (history.cfg); a startup file read in by a name
// with a part that cannot be told (`. ~/.bashrc_$(hostname)`) is every file of the home it matches.
TEST(HistorySettings, TheSettingsFoldersSearchReadsWhatNothingCanBeShownToReadIn)
{
    FixtureHome home;
    const std::string h = home.path().toStdString();
    home.fileWithContents(".config/nvim/init.lua", "require('lazy').setup('plugins')\n");
    home.fileWithContents(".config/nvim/lua/plugins/undo.lua",
                          "return { 'mbbill/undotree', init = function() vim.opt.undodir = vim.fn.expand('~/.cache/nvim/lazy-undo') end }\n");
    home.fileWithContents(".zshenv", "export ZDOTDIR=~/dotfiles/zdot\n");
    home.fileWithContents("dotfiles/zdot/.zshrc", "source ~/dotfiles/zdot/aliases.zsh\n");
    home.fileWithContents("dotfiles/zdot/lib/history.zsh", "HISTFILE=~/.cache/zsh/from_zdotdir\n");
    home.fileWithContents(".bashrc.d/history.cfg", "HISTFILE=~/.cache/bash/from_cfg\n");
    home.fileWithContents(".bashrc", ". ~/.bashrc_$(hostname)\n");
    home.fileWithContents(".bashrc_laptop", "export LESSHISTFILE=~/.cache/less/from_host\n");
    home.fileWithContents(".bashrc.d/notes.py", "HISTFILE=\"" + h + "/.cache/not/a/shell\"\n");

    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    for (const char* named : {"/.cache/zsh/from_zdotdir", "/.cache/bash/from_cfg", "/.cache/less/from_host"})
        EXPECT_TRUE(listsHistory(found.historyFiles, h + named)) << named;
    EXPECT_FALSE(listsHistory(found.historyFiles, h + "/.cache/not/a/shell")) << "a Python file is no shell's";
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/nvim/lazy-undo", EditorSettingsText::Keeps::undo));
    EXPECT_EQ(found.cutShort, std::nullopt);
}

// The reading ends at its deadline, whatever the settings folders hold, and says where it stopped;
// on a clock that does not move it reads them whole.
TEST(HistorySettings, AReadingEndsAtItsDeadlineAndSaysWhereItStopped)
{
    FixtureHome home;
    for (int i = 0; i < 1000; ++i)
        home.fileWithContents(QStringLiteral(".bashrc.d/%1.sh").arg(i), "alias a='b'\n");
    home.fileWithContents(".bashrc.d/zz-history.sh", "HISTFILE=~/.cache/bash/last\n");
    const FileURL none = FileURL::fromNative("/nonexistent");

    auto still = std::chrono::steady_clock::time_point();
    const HistorySettings::Found whole = HistorySettings::read(home.url(), QProcessEnvironment(), none,
                                                               SettingsDeadline([&] { return still; }));
    EXPECT_TRUE(listsHistory(whole.historyFiles, home.native(".cache/bash/last")));
    EXPECT_EQ(whole.cutShort, std::nullopt);

    // A millisecond each time the reading looks: it passes while the search is in the folder.
    auto ticking = std::chrono::steady_clock::time_point();
    const HistorySettings::Found ended = HistorySettings::read(home.url(), QProcessEnvironment(), none, SettingsDeadline([&] {
        ticking += std::chrono::milliseconds(1);
        return ticking;
    }));
    EXPECT_EQ(ended.cutShort, home.path() + QStringLiteral("/.bashrc.d"));

    // Past it before the first file: the startup file it would have read is named.
    home.fileWithContents(".bashrc", "HISTFILE=~/.cache/bash/hist\n");
    auto late = std::chrono::steady_clock::time_point();
    const SettingsDeadline passed([&] { return late; });
    late += std::chrono::hours(1);
    EXPECT_EQ(HistorySettings::read(home.url(), QProcessEnvironment(), none, passed).cutShort, home.path() + QStringLiteral("/.bashrc"));
}

// Each settings file is read in the language of the program that reads it: Emacs's Lisp (an init
// file and a module of the user's that only Emacs loads), GNU screen's commands (its logfile, with
// its escapes), and a shell's file for the variable that moves xonsh's histories.
TEST(HistorySettings, EachSettingsFileIsReadInItsProgramsOwnLanguage)
{
    FixtureHome home;
    const std::string h = home.path().toStdString();
    home.fileWithContents(".emacs.d/init.el", "(setq savehist-file \"~/.cache/emacs/savehist\")\n(load \"~/.emacs.d/lisp/backups\")\n");
    home.fileWithContents(".emacs.d/lisp/backups.el", "(setq backup-directory-alist '((\".\" . \"~/.cache/emacs/backups\")))\n");
    home.fileWithContents(".emacs.d/modules/undo.el", "(with-eval-after-load 'undo-tree\n"
                                                     "  (setq undo-tree-history-directory-alist '((\".\" . \"~/.cache/emacs/undo\"))))\n");
    home.fileWithContents(".screenrc", "deflog on\nlogfile $HOME/.cache/screen/screenlog.%n\n");
    home.fileWithContents(".profile", "export XONSH_DATA_DIR=\"$HOME/.cache/xonsh\"\n");

    const HistorySettings::Found found = HistorySettings::read(home.url(), QProcessEnvironment(), FileURL::fromNative("/nonexistent"));
    EXPECT_TRUE(listsHistory(found.historyFiles, h + "/.cache/emacs/savehist"));
    EXPECT_TRUE(listsHistory(found.historyFiles, h + "/.cache/xonsh/xonsh-history.sqlite"));
    EXPECT_TRUE(listsHistory(found.historyPatterns, h + "/.cache/xonsh/history_json/xonsh-*.json"));
    EXPECT_TRUE(listsHistory(found.historyPatterns, h + "/.cache/screen/screenlog.*"));
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/emacs/backups", EditorSettingsText::Keeps::backup));
    EXPECT_TRUE(listsRecordFolder(found, h + "/.cache/emacs/undo", EditorSettingsText::Keeps::undo));
    EXPECT_EQ(found.cutShort, std::nullopt);
    EXPECT_EQ(found.unfollowed, std::nullopt);
}
