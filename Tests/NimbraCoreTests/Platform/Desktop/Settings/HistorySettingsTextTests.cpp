#include "NimbraCore/Platform/Desktop/Settings/HistorySettingsText.h"

#include <gtest/gtest.h>

namespace {

using HistorySettingsText::Role;

ShellStartupText::Variables settingsTestVariables()
{
    return {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/home/u/.cache"}, {"XDG_STATE_HOME", "/home/u/.local/state"}};
}

QStringList historiesOf(const char* text, Role role)
{
    return HistorySettingsText::historiesNamedIn(QString::fromUtf8(text), role, settingsTestVariables());
}

} // namespace

// A Python startup file names its history through readline's calls or a variable named for it,
// built from strings, the environment, os.path and pathlib; a path made of what only running the
// file could tell is left out, and so are other files the startup file mentions.
TEST(HistorySettingsText, FindsTheHistoryAPythonStartupFileWrites)
{
    struct Case {
        const char* text;
        QStringList histories;
    };
    const Case cases[] = {
        {"import atexit, os, readline\n"
         "histfile = os.path.join(os.path.expanduser('~'), '.cache', 'python', 'pyhist')\n"
         "try:\n    readline.read_history_file(histfile)\nexcept OSError:\n    pass\n"
         "atexit.register(readline.write_history_file, histfile)\n",
         {"/home/u/.cache/python/pyhist", "/home/u/.cache/python/pyhist", "/home/u/.cache/python/pyhist"}},
        {"import readline\nreadline.write_history_file(os.path.expanduser(\"~/.cache/pyhist\"))\n", {"/home/u/.cache/pyhist"}},
        {"from pathlib import Path\nimport os\n"
         "state = Path(os.environ.get('XDG_STATE_HOME', Path.home() / '.local' / 'state'))\n"
         "history: Path = state / 'python_history'\n",
         {"/home/u/.local/state/python_history"}},
        {"d = os.getenv('NOT_SET') or os.path.expanduser('~/.cache')\n"
         "readline.append_history_file(new_len - old_len, f\"{d}/py_{'h'}\")\n",
         {"/home/u/.cache/py_h"}},
        {"cache = os.environ['XDG_CACHE_HOME']\nh = cache + '/x'\nreadline.write_history_file(cache + '/hist')\n",
         {"/home/u/.cache/hist"}},
        // Nothing to tell, or nothing of a history.
        {"import tempfile\nreadline.write_history_file(tempfile.mktemp())\n", {}},
        {"histfile = os.path.join(os.environ['NOT_SET'], 'h')\n", {}},
        {"# readline.write_history_file('/home/u/commented')\nconfig = '/home/u/.config/python/settings'\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(historiesOf(c.text, Role::pythonStartup), c.histories) << c.text;
}

// irb's, psql's, gdb's and mycli's settings each name the history in their own words.
TEST(HistorySettingsText, ReadsTheOtherClientsSettings)
{
    EXPECT_EQ(historiesOf("IRB.conf[:SAVE_HISTORY] = 1000\nIRB.conf[:HISTORY_FILE] = \"#{ENV['XDG_STATE_HOME']}/irb/history\"\n",
                          Role::irbStartup),
              QStringList{"/home/u/.local/state/irb/history"});
    EXPECT_EQ(historiesOf("IRB.conf[:HISTORY_FILE] = File.join(Dir.home, '.cache', 'irb_history')", Role::irbStartup),
              QStringList{"/home/u/.cache/irb_history"});
    EXPECT_EQ(historiesOf("IRB.conf[:HISTORY_FILE] = '~/.cache/irb'", Role::irbStartup), QStringList{"/home/u/.cache/irb"});
    EXPECT_EQ(historiesOf("\\set HISTFILE ~/.cache/psql_history\n\\set HISTCONTROL ignoredups\n", Role::psqlStartup),
              QStringList{"/home/u/.cache/psql_history"});
    EXPECT_EQ(historiesOf("\\set HISTFILE ~/.cache/psql_history- :DBNAME", Role::psqlStartup), QStringList{});
    EXPECT_EQ(historiesOf("set history save on\nset history filename ~/.cache/gdb_history\n", Role::gdbStartup),
              QStringList{"/home/u/.cache/gdb_history"});
    EXPECT_EQ(historiesOf("[main]\nlog_file = ~/.cache/mycli.log\nhistory_file = \"~/.cache/mycli-history\"\n",
                          Role::mycliSettings),
              QStringList{"/home/u/.cache/mycli-history"});
}

TEST(HistorySettingsText, ReadsFishUniversalVariables)
{
    const auto variables = HistorySettingsText::fishUniversalVariables(
        u"# This file contains fish universal variable definitions.\nSETUVAR __fish_initialized:3400\n"
        u"SETUVAR fish_history:work\nSETUVAR --export LESSHISTFILE:/home/u/\\x2ecache/less\\x20h\n");
    ASSERT_EQ(variables.size(), 3U);
    EXPECT_EQ(variables[1], (ShellStartupText::Assignment{"fish_history", "work"}));
    EXPECT_EQ(variables[2], (ShellStartupText::Assignment{"LESSHISTFILE", "/home/u/.cache/less h"}));
}

// A startup file is the user's to write: brackets and calls nested as deep as its size allows are
// read on a bounded stack, the deep value is left out as one the reading cannot tell, and what
// follows still counts.
TEST(HistorySettingsText, ReadsDeepNestingOnABoundedStack)
{
    constexpr int deep = 50000;
    const auto repeated = [](const char* piece, int times) { return QString::fromLatin1(piece).repeated(times); };
    const QString texts[] = {
        "histfile = " + repeated("(", deep) + "'/deep'" + repeated(")", deep) + "\nhistfile = '/ok'\n",
        "readline.write_history_file(" + repeated("str(", deep) + "'/deep'" + repeated(")", deep) + ")\nhistfile = '/ok'\n",
        repeated("print(", deep) + repeated(")", deep) + "\nhistfile = '/ok'\n",
    };
    for (const QString& text : texts) {
        EXPECT_EQ(HistorySettingsText::historiesNamedIn(text, Role::pythonStartup, settingsTestVariables()), QStringList{"/ok"})
            << text.left(40).toStdString();
    }
}
