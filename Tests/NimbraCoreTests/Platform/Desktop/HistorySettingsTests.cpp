#include "NimbraCore/Platform/Desktop/HistorySettings.h"

#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool listsHistory(const std::vector<std::string>& files, const std::string& path)
{
    return std::find(files.begin(), files.end(), path) != files.end();
}

} // namespace

// Each shell's startup files, the files they read in, the session's environment.d, the REPLs'
// variables and the startup files those lead to are read; the environment counts as it is. What a
// function of another program sets, and a file read in from outside the home, do not.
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
                              "/.cache/gdb_hist", "/.bash_history"})
        EXPECT_TRUE(listsHistory(files, h + named)) << named;
    EXPECT_TRUE(listsHistory(files, "/var/shared/less"));
    EXPECT_FALSE(listsHistory(files, h + "/.cache/ghost"));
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
