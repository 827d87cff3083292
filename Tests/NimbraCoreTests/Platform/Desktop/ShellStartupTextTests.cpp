#include "NimbraCore/Platform/Desktop/ShellStartupText.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

using ShellStartupText::Dialect;

ShellStartupText::Variables shellTestVariables()
{
    return {{"HOME", "/home/u"},
            {"XDG_CACHE_HOME", "/home/u/.cache"},
            {"XDG_STATE_HOME", "/home/u/.local/state"},
            {"EMPTY", ""}};
}

// The value the text leaves HISTFILE (or tcsh's histfile) with, as every assignment to it reports
// it: "" when none counts.
QString assignedHistory(const char* text, Dialect dialect)
{
    ShellStartupText::Variables variables = shellTestVariables();
    QStringList values;
    for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(QString::fromUtf8(text), dialect, variables)) {
        if (assignment.name == QLatin1String("HISTFILE") || assignment.name == QLatin1String("histfile"))
            values.append(assignment.value);
    }
    return values.join(u'|');
}

} // namespace

// The plain ways dotfiles name a history count, expanded as the shell would; what a shell would
// not take as the history (a comment, another variable, a function's body, an echo) does not, and
// a value the reading cannot tell is left out rather than guessed.
TEST(ShellStartupText, ReadsTheHistoryAssignmentsAShellWouldMake)
{
    struct Case {
        const char* text;
        Dialect dialect;
        const char* history;
    };
    const Case cases[] = {
        {"HISTFILE=~/.cache/bash/hist\n", Dialect::bourne, "/home/u/.cache/bash/hist"},
        {"HISTFILE=~/.cache/bash.hist", Dialect::bourne, "/home/u/.cache/bash.hist"},
        {"export HISTFILE=\"$XDG_CACHE_HOME/zsh/hist\"", Dialect::bourne, "/home/u/.cache/zsh/hist"},
        {"export HISTFILE=\"${XDG_CACHE_HOME}\"/zsh/zshhistory", Dialect::bourne, "/home/u/.cache/zsh/zshhistory"},
        {"HISTFILE=${XDG_DATA_HOME:-$HOME/.local/share}/bash/history", Dialect::bourne, "/home/u/.local/share/bash/history"},
        {"HISTFILE=\"${EMPTY:-$HOME/x}\" ; HISTFILE2=y", Dialect::bourne, "/home/u/x"},
        {"HISTFILE=\"${EMPTY-$HOME/x}\"", Dialect::bourne, ""},
        {"typeset -gx HISTFILE='$HOME/literal'", Dialect::bourne, "$HOME/literal"},
        {"  declare -x HISTFILE=$HOME/.hist # the history\n", Dialect::bourne, "/home/u/.hist"},
        {"[ -z \"$HISTFILE\" ] && HISTFILE=$HOME/.cache/h", Dialect::bourne, "/home/u/.cache/h"},
        {"if [ -n \"$PS1\" ]; then\n  export HISTFILE=$HOME/.cache/h\nfi", Dialect::bourne, "/home/u/.cache/h"},
        {"export \\\n  HISTFILE=$HOME/.cache/continued", Dialect::bourne, "/home/u/.cache/continued"},
        {"XDG_CACHE_HOME=/data/cache\nHISTFILE=$XDG_CACHE_HOME/h", Dialect::bourne, "/data/cache/h"},
        // Not the shell's history.
        {"# HISTFILE=~/.cache/commented", Dialect::bourne, ""},
        {"HISTSIZE=1000\nHISTFILESIZE=2000\nSAVEHIST=10", Dialect::bourne, ""},
        {"echo HISTFILE=~/.cache/printed", Dialect::bourne, ""},
        {"repl() {\n  HISTFILE=~/.cache/repl_hist\n}\n", Dialect::bourne, ""},
        {"function repl {\n  local HISTFILE=~/.cache/repl_hist\n}", Dialect::bourne, ""},
        {"repl() { HISTFILE=~/.cache/repl_hist command repl; }\nHISTFILE=~/.h", Dialect::bourne, "/home/u/.h"},
        {"alias r='HISTFILE=~/.cache/alias r'", Dialect::bourne, ""},
        // Values nobody can tell without running something.
        {"HISTFILE=$(mktemp)", Dialect::bourne, ""},
        {"HISTFILE=`pwd`/h", Dialect::bourne, ""},
        {"HISTFILE=$UNKNOWN/h", Dialect::bourne, ""},
        {"HISTFILE=${HISTFILE:h}/x", Dialect::bourne, ""},
        {"HISTFILE=~other/h", Dialect::bourne, ""},
        {"HISTFILE=~/.cache/*.hist", Dialect::bourne, ""},
        // tcsh and fish.
        {"set histfile = ~/.cache/tcsh/history\nset savehist = (1000 merge)", Dialect::csh, "/home/u/.cache/tcsh/history"},
        {"if ( $?prompt ) set histfile=$HOME/.cache/h", Dialect::csh, "/home/u/.cache/h"},
        {"set history = 100", Dialect::csh, ""},
        {"set -gx HISTFILE $XDG_STATE_HOME/h", Dialect::fish, "/home/u/.local/state/h"},
        {"function f\n  set -gx HISTFILE ~/.in_function\nend\nset -q HISTFILE", Dialect::fish, ""},
        {"if status is-interactive\n  set -x HISTFILE ~/.fish_h\nend", Dialect::fish, "/home/u/.fish_h"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignedHistory(c.text, c.dialect), QString::fromUtf8(c.history)) << c.text;
}

// An assignment that only prefixes a command is reported but does not change what follows; the
// file a startup file reads in is handed over at the point it is read, with the variables of that
// point, and only when its path can be told.
TEST(ShellStartupText, UpdatesVariablesInOrderAndReportsSourcedFiles)
{
    ShellStartupText::Variables variables = shellTestVariables();
    QStringList sourced;
    const auto assignments = ShellStartupText::read(
        u"ZDOTDIR=$HOME/.config/zsh\nLANG=C make\n. \"$ZDOTDIR/aliases\"\nsource ~/.bash_aliases\n"
        u"for f in ~/.bashrc.d/*; do . \"$f\"; done\n[ -f ~/.local.sh ] && . ~/.local.sh\n",
        Dialect::bourne, variables, {.sourced = [&](const QString& path) { sourced.append(path); }});
    EXPECT_EQ(variables.value("ZDOTDIR"), "/home/u/.config/zsh");
    EXPECT_FALSE(variables.contains("LANG"));
    ASSERT_EQ(assignments.size(), 2U);
    EXPECT_EQ(assignments[1], (ShellStartupText::Assignment{"LANG", "C"}));
    EXPECT_EQ(sourced, (QStringList{"/home/u/.config/zsh/aliases", "/home/u/.bash_aliases", "/home/u/.local.sh"}));
}

// A startup file is the user's to write: words nested as deep as its size allows (expansions in
// expansions, blocks opened on one line) are read in one pass on a bounded stack, the deep value is
// left out as one the reading cannot tell, and what follows still counts.
TEST(ShellStartupText, ReadsDeepNestingOnABoundedStack)
{
    constexpr int deep = 50000;
    const auto repeated = [](const char* piece, int times) { return QString::fromLatin1(piece).repeated(times); };
    struct Case {
        QString text;
        Dialect dialect;
    };
    const Case cases[] = {
        {"HISTFILE=" + repeated("${U:-", deep) + "/deep" + repeated("}", deep) + "\nHISTFILE=/ok", Dialect::bourne},
        {"HISTFILE=\"" + repeated("${U:-\"", deep) + "/deep" + repeated("\"}", deep) + "\"\nHISTFILE=/ok", Dialect::bourne},
        {repeated("f() { ", deep) + "HISTFILE=/in_function\n" + repeated("} ", deep) + "\nHISTFILE=/ok", Dialect::bourne},
        {repeated("if ", deep) + "true\nset -gx HISTFILE /ok", Dialect::fish},
        {repeated("if ( 1 ) ", deep) + "set histfile = /ok", Dialect::csh},
    };
    for (const Case& c : cases) {
        ShellStartupText::Variables variables = shellTestVariables();
        QStringList values;
        for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(c.text, c.dialect, variables)) {
            if (assignment.name.compare(QLatin1String("HISTFILE"), Qt::CaseInsensitive) == 0)
                values.append(assignment.value);
        }
        EXPECT_EQ(values, QStringList{"/ok"}) << c.text.left(40).toStdString();
    }
}
