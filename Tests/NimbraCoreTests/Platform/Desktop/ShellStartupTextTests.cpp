#include "NimbraCore/Platform/Desktop/ShellStartupText.h"

#include "NimbraCore/Platform/Desktop/ShellWordList.h"

#include <QHash>
#include <QStringList>

#include <vector>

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
    ShellStartupText::Hooks hooks;
    hooks.sourced = [&](const QString& path) { sourced.append(path); };
    const auto assignments = ShellStartupText::read(
        u"ZDOTDIR=$HOME/.config/zsh\nLANG=C make\n. \"$ZDOTDIR/aliases\"\nsource ~/.bash_aliases\n"
        u"for f in ~/.bashrc.d/*; do . \"$f\"; done\n[ -f ~/.local.sh ] && . ~/.local.sh\n",
        Dialect::bourne, variables, hooks);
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

namespace {

// The files a reading hands over, with the folders its loops list given by the fixture.
struct LoopReading {
    QStringList sourced;
    QStringList defined;
    std::vector<ShellStartupText::Assignment> assignments;
};

LoopReading readWithFolders(const char* text, Dialect dialect)
{
    static const QHash<QString, QStringList> folders = {
        {"/home/u/.bashrc.d", {"history", "redis.sh", ".hidden"}},
        {"/home/u/.config/zsh/conf.d", {"10-node.zsh", "20-env.zsh", "notes.txt"}},
        {"/home/u/.config/fish/extra", {"a.fish", "b.fish"}},
        {"/home/u/.tcshrc.d", {"x.csh"}},
        {"/etc/profile.d", {"bash_completion.sh", "vte.sh"}},
    };
    ShellStartupText::Variables variables = shellTestVariables();
    variables.insert("ZDOTDIR", "/home/u/.config/zsh");
    LoopReading reading;
    ShellStartupText::Hooks hooks;
    hooks.sourced = [&](const QString& path) { reading.sourced.append(path); };
    hooks.folderEntries = [](const QString& folder) { return folders.value(folder); };
    hooks.defined = [&](const QString& name) { reading.defined.append(name); };
    reading.assignments = ShellStartupText::read(QString::fromUtf8(text), dialect, variables, hooks);
    return reading;
}

} // namespace

// A loop over a folder's files or a brace list reads each file it names, as the shell would; a
// list that cannot be told still reads the body once; conditions read both branches, a `case` its
// patterns' commands.
TEST(ShellStartupText, ReadsTheFilesALoopReadsIn)
{
    const struct {
        const char* text;
        Dialect dialect;
        QStringList sourced;
    } cases[] = {
        {"if [ -d ~/.bashrc.d ]; then\n  for rc in ~/.bashrc.d/*; do\n    if [ -f \"$rc\" ]; then\n      . \"$rc\"\n"
         "    fi\n  done\nfi\nunset rc\n",
         Dialect::bourne, {"/home/u/.bashrc.d/history", "/home/u/.bashrc.d/redis.sh"}},
        {"for file in ~/.{path,exports,aliases}; do\n  [ -r \"$file\" ] && [ -f \"$file\" ] && source \"$file\";\ndone;",
         Dialect::bourne, {"/home/u/.path", "/home/u/.exports", "/home/u/.aliases"}},
        {"for i in /etc/profile.d/*.sh; do if [ -r $i ]; then . $i; fi; done", Dialect::bourne,
         {"/etc/profile.d/bash_completion.sh", "/etc/profile.d/vte.sh"}},
        {"for conf in $ZDOTDIR/conf.d/*.zsh(N); do source $conf; done", Dialect::zsh,
         {"/home/u/.config/zsh/conf.d/10-node.zsh", "/home/u/.config/zsh/conf.d/20-env.zsh"}},
        {"for conf (\"$ZDOTDIR\"/conf.d/*.zsh(N)); do\n  source \"$conf\"\ndone", Dialect::zsh,
         {"/home/u/.config/zsh/conf.d/10-node.zsh", "/home/u/.config/zsh/conf.d/20-env.zsh"}},
        {"for f in ~/.config/fish/extra/*.fish\n  source $f\nend", Dialect::fish,
         {"/home/u/.config/fish/extra/a.fish", "/home/u/.config/fish/extra/b.fish"}},
        {"foreach f ( ~/.tcshrc.d/*.csh )\n  source $f\nend", Dialect::csh, {"/home/u/.tcshrc.d/x.csh"}},
        {"for f in a b; do for g in ~/.{x,y}; do . \"$g.$f\"; done; done", Dialect::bourne,
         {"/home/u/.x.a", "/home/u/.y.a", "/home/u/.x.b", "/home/u/.y.b"}},
        {"for f in $(ls ~/.bashrc.d); do . \"$f\"; done\n. ~/.after", Dialect::bourne, {"/home/u/.after"}},
        {"for f in ~/.nowhere/*; do . \"$f\"; done", Dialect::bourne, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readWithFolders(c.text, c.dialect).sourced, c.sourced) << c.text;

    const struct {
        const char* text;
        Dialect dialect;
        QStringList histories;
    } assigned[] = {
        {"if [ -n \"$WORK\" ]; then\n  HISTFILE=~/.cache/work\nelse\n  HISTFILE=~/.cache/home\nfi", Dialect::bourne,
         {"/home/u/.cache/work", "/home/u/.cache/home"}},
        {"for d in $(ls); do HISTFILE=~/.cache/in_loop; done", Dialect::bourne, {"/home/u/.cache/in_loop"}},
        {"case $- in\n  *i*) HISTFILE=~/.cache/interactive ;;\n  *) ;;\nesac", Dialect::bourne, {"/home/u/.cache/interactive"}},
        {"case \"$TERM\" in xterm|screen) HISTFILE=~/.cache/term;; esac", Dialect::bourne, {"/home/u/.cache/term"}},
    };
    for (const auto& c : assigned) {
        QStringList histories;
        for (const ShellStartupText::Assignment& assignment : readWithFolders(c.text, c.dialect).assignments) {
            if (assignment.name == QLatin1String("HISTFILE"))
                histories.append(assignment.value);
        }
        EXPECT_EQ(histories, c.histories) << c.text;
    }
}

// The aliases and functions a startup file defines are commands its user types; those a function
// defines when it runs are not counted.
TEST(ShellStartupText, ReportsTheAliasesAndFunctionsDefined)
{
    EXPECT_EQ(readWithFolders("alias ll='ls -l' gs=\"git status\"\nalias -g G='| grep'\nalias ll\nmkcd() { mkdir -p \"$1\"; }\n"
                              "function work {\n  alias inner=true\n}\nfunction up() { cd ..; }\n",
                              Dialect::bourne)
                  .defined,
              (QStringList{"ll", "gs", "G", "mkcd", "work", "up"}));
    EXPECT_EQ(readWithFolders("alias g git\nalias --save gp='git push'\nfunction fish_title\n  alias inner true\nend\n",
                              Dialect::fish)
                  .defined,
              (QStringList{"g", "gp", "fish_title"}));
    EXPECT_EQ(readWithFolders("alias ll 'ls -l'\n", Dialect::csh).defined, QStringList{"ll"});
}

// A startup file is the user's to write: a value that grows past valueLimit is left out as one the
// reading cannot tell, and a reading whose commands or output pass its budget stops there and says
// so, whatever its loops and doublings would make.
TEST(ShellStartupText, AReadingIsBoundedWhateverItsFileDoes)
{
    ShellStartupText::Variables variables = shellTestVariables();
    const QString doubling = QStringLiteral("A=x\n") + QStringLiteral("A=$A$A\n").repeated(24) + QStringLiteral("HISTFILE=/ok\n");
    const std::vector<ShellStartupText::Assignment> assignments = ShellStartupText::read(doubling, Dialect::bourne, variables);
    ASSERT_EQ(assignments.size(), 18U) << "x and its doublings up to the limit, then HISTFILE";
    EXPECT_EQ(assignments[16].value.size(), ShellStartupText::valueLimit);
    EXPECT_EQ(assignments.back(), (ShellStartupText::Assignment{"HISTFILE", "/ok"}));

    const char* nested = "for a in 1 2 3 4 5 6 7 8; do for b in 1 2 3 4 5 6 7 8; do for c in 1 2 3 4 5 6 7 8; do\n"
                         "for d in 1 2 3 4 5 6 7 8; do for e in 1 2 3 4 5 6 7 8; do X=$a$b$c$d$e; done; done; done; done; done\n"
                         "HISTFILE=/after\n";
    ShellStartupText::Budget commands;
    commands.commands = 5000;
    ShellStartupText::Hooks hooks;
    hooks.budget = &commands;
    const auto looped = ShellStartupText::read(QString::fromLatin1(nested), Dialect::bourne, variables, hooks);
    EXPECT_TRUE(commands.exhausted);
    EXPECT_LT(looped.size(), 5000U);

    ShellStartupText::Budget output;
    output.output = 1000;
    hooks.budget = &output;
    const auto grown = ShellStartupText::read(doubling, Dialect::bourne, variables, hooks);
    EXPECT_TRUE(output.exhausted);
    EXPECT_EQ(grown.size(), 9U) << "x and its first eight doublings fit in 1000 characters with their names, the next does not";

    // A list longer than anyone's settings make, by its glob or its braces.
    for (const char* list : {"for f in /d/*; do . \"$f\"; done",
                             "for f in {a,b}{c,d}{e,f}{g,h}{i,j}{k,l}{m,n}{o,p}{q,r}{s,t}{u,v}{w,x}{y,z}; do X=$f; done"}) {
        ShellStartupText::Budget words;
        hooks.budget = &words;
        hooks.folderEntries = [](const QString&) {
            QStringList names;
            for (int i = 0; i <= ShellWordList::mostWords; ++i)
                names.append(QString::number(i));
            return names;
        };
        static_cast<void>(ShellStartupText::read(QString::fromLatin1(list), Dialect::bourne, variables, hooks));
        EXPECT_TRUE(words.exhausted) << list;
    }

    // A loop of a long list whose passes each read a folder's long list again, in a body of nothing.
    ShellStartupText::Budget passes;
    hooks.budget = &passes;
    hooks.folderEntries = [](const QString&) {
        QStringList names;
        for (int i = 0; i < ShellWordList::mostWords / 2; ++i)
            names.append(QString::number(i));
        return names;
    };
    static_cast<void>(ShellStartupText::read(u"for a in /d/*\n  for b in /d/*\n  end\nend\n", Dialect::fish, variables, hooks));
    EXPECT_TRUE(passes.exhausted);

    // A glob of two levels whose first lists thousands of folders, each listed in turn.
    ShellStartupText::Budget levels;
    levels.output = 100000;
    hooks.budget = &levels;
    static_cast<void>(ShellStartupText::read(u"for f in /d/*/*.none; do . \"$f\"; done", Dialect::bourne, variables, hooks));
    EXPECT_TRUE(levels.exhausted);
}
