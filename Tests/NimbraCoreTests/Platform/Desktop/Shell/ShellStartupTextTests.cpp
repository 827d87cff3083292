#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include "NimbraCore/Platform/Desktop/Settings/SettingsValue.h"
#include "NimbraCore/Platform/Desktop/Shell/ShellWordList.h"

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

// A value as a test shows it: its unknown parts as "*".
QString shownValue(QString value)
{
    return value.replace(SettingsValue::unknown, u'*');
}

// The values the text gives HISTFILE (or tcsh's histfile), as every assignment to it reports it,
// joined by "|"; "" when none counts.
QString assignedHistory(const char* text, Dialect dialect)
{
    ShellStartupText::Variables variables = shellTestVariables();
    QStringList values;
    for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(QString::fromUtf8(text), dialect, variables)) {
        if (assignment.name == QLatin1String("HISTFILE") || assignment.name == QLatin1String("histfile"))
            values.append(shownValue(assignment.value));
    }
    return values.join(u'|');
}

} // namespace

// The ways dotfiles name a history count, expanded as the shell would, wherever they stand: in a
// function's body (its arguments unknown, a call's told) or an alias's value, set by printf, read,
// eval or a default; a part the reading cannot tell stands as "*", so that the value still counts
// as a pattern. What a shell would not take as the history (a comment, another variable, an echo)
// does not.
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
        {"HISTFILE=~/.h\nHISTFILE+=.$USER", Dialect::bourne, "/home/u/.h|/home/u/.h.*"},
        {"printf -v HISTFILE '%s/.cache/%s_hist' \"$HOME\" bash", Dialect::bourne, "/home/u/.cache/bash_hist"},
        {"printf -v HISTFILE '%s/%(%F)T' ~/.cache/h -1", Dialect::bourne, "/home/u/.cache/h/*"},
        {"read -r HISTFILE <<< \"$HOME/.cache/read\"\nread HISTFILE < ~/.histpath", Dialect::bourne, "/home/u/.cache/read|*"},
        {": \"${HISTFILE:=$XDG_STATE_HOME/bash/history}\"", Dialect::bourne, "/home/u/.local/state/bash/history"},
        {"eval \"export HISTFILE=~/.cache/evaluated\"", Dialect::bourne, "/home/u/.cache/evaluated"},
        // In a function's body, read where it stands, and in each call of it.
        {"repl() {\n  HISTFILE=~/.cache/repl_hist\n}\n", Dialect::bourne, "/home/u/.cache/repl_hist"},
        {"function repl {\n  local HISTFILE=~/.cache/repl_hist\n}", Dialect::bourne, "/home/u/.cache/repl_hist"},
        {"sethist() { export HISTFILE=\"$1\"; }\nsethist ~/.cache/called", Dialect::bourne, "*|/home/u/.cache/called"},
        {"pick() { HISTFILE=$HOME/.cache/$1.hist; }\npick work\npick home", Dialect::bourne,
         "/home/u/.cache/*.hist|/home/u/.cache/work.hist|/home/u/.cache/home.hist"},
        {"alias r='HISTFILE=~/.cache/alias r'", Dialect::bourne, "/home/u/.cache/alias"},
        // Not the shell's history.
        {"# HISTFILE=~/.cache/commented", Dialect::bourne, ""},
        {"HISTSIZE=1000\nHISTFILESIZE=2000\nSAVEHIST=10", Dialect::bourne, ""},
        {"echo HISTFILE=~/.cache/printed", Dialect::bourne, ""},
        // Parts nobody can tell without running something.
        {"HISTFILE=$(mktemp)", Dialect::bourne, "*"},
        {"HISTFILE=`pwd`/h", Dialect::bourne, "*/h"},
        {"HISTFILE=$UNKNOWN/h", Dialect::bourne, "*/h"},
        {"HISTFILE=${HISTFILE:h}/x", Dialect::bourne, "*/x"},
        {"HISTFILE=~other/h", Dialect::bourne, "*/h"},
        {"HISTFILE=~/.cache/*.hist", Dialect::bourne, "/home/u/.cache/*.hist"},
        {"HISTFILE=~/.cache/bash/$(hostname)_$$.hist", Dialect::bourne, "/home/u/.cache/bash/*_*.hist"},
        // tcsh and fish.
        {"set histfile = ~/.cache/tcsh/history\nset savehist = (1000 merge)", Dialect::csh, "/home/u/.cache/tcsh/history"},
        {"if ( $?prompt ) set histfile=$HOME/.cache/h", Dialect::csh, "/home/u/.cache/h"},
        {"set history = 100", Dialect::csh, ""},
        {"set -gx HISTFILE $XDG_STATE_HOME/h", Dialect::fish, "/home/u/.local/state/h"},
        {"function f\n  set -gx HISTFILE ~/.in_function\nend\nset -q HISTFILE", Dialect::fish, "/home/u/.in_function"},
        {"if status is-interactive\n  set -x HISTFILE ~/.fish_h\nend", Dialect::fish, "/home/u/.fish_h"},
        {"set -gx HISTFILE (string join / $HOME .fish_h)", Dialect::fish, "*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(assignedHistory(c.text, c.dialect), QString::fromUtf8(c.history)) << c.text;
}

// What a function's body sets is unknown past it, as it may or may not have run; what a call of
// it sets is what the call makes, and what it makes its own is gone.
TEST(ShellStartupText, WhatAFunctionSetsIsUnknownPastItUnlessItIsCalled)
{
    const auto valueAfter = [](const char* text) {
        ShellStartupText::Variables variables = shellTestVariables();
        QStringList values;
        for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(QString::fromUtf8(text), Dialect::bourne, variables)) {
            if (assignment.name == QLatin1String("AFTER"))
                values.append(shownValue(assignment.value));
        }
        return values.join(u'|');
    };
    EXPECT_EQ(valueAfter("work() { XDG_CACHE_HOME=/srv/cache; }\nAFTER=$XDG_CACHE_HOME/h"), "*/h");
    EXPECT_EQ(valueAfter("work() { XDG_CACHE_HOME=/srv/cache; }\nwork\nAFTER=$XDG_CACHE_HOME/h"), "/srv/cache/h");
    EXPECT_EQ(valueAfter("work() { local XDG_CACHE_HOME=/srv/cache; }\nAFTER=$XDG_CACHE_HOME/h"), "/home/u/.cache/h");
    EXPECT_EQ(valueAfter("loop() { loop; AFTER=/once; }\nloop"), "/once|/once");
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
// unknown, and what follows still counts.
TEST(ShellStartupText, ReadsDeepNestingOnABoundedStack)
{
    constexpr int deep = 50000;
    const auto repeated = [](const char* piece, int times) { return QString::fromLatin1(piece).repeated(times); };
    struct Case {
        QString text;
        Dialect dialect;
        QStringList values;
    };
    const Case cases[] = {
        {"HISTFILE=" + repeated("${U:-", deep) + "/deep" + repeated("}", deep) + "\nHISTFILE=/ok", Dialect::bourne, {"*", "/ok"}},
        {"HISTFILE=\"" + repeated("${U:-\"", deep) + "/deep" + repeated("\"}", deep) + "\"\nHISTFILE=/ok", Dialect::bourne,
         {"*", "/ok"}},
        {repeated("f() { ", deep) + "HISTFILE=/in_function\n" + repeated("} ", deep) + "\nHISTFILE=/ok", Dialect::bourne,
         {"/in_function", "/ok"}},
        {repeated("if ", deep) + "true\nset -gx HISTFILE /ok", Dialect::fish, {"/ok"}},
        {repeated("if ( 1 ) ", deep) + "set histfile = /ok", Dialect::csh, {"/ok"}},
    };
    for (const Case& c : cases) {
        ShellStartupText::Variables variables = shellTestVariables();
        QStringList values;
        for (const ShellStartupText::Assignment& assignment : ShellStartupText::read(c.text, c.dialect, variables)) {
            if (assignment.name.compare(QLatin1String("HISTFILE"), Qt::CaseInsensitive) == 0)
                values.append(shownValue(assignment.value));
        }
        EXPECT_EQ(values, c.values) << c.text.left(40).toStdString();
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
    hooks.sourced = [&](const QString& path) { reading.sourced.append(shownValue(path)); };
    hooks.folderEntries = [](const QString& folder) { return folders.value(folder); };
    hooks.defined = [&](const QString& name) { reading.defined.append(name); };
    reading.assignments = ShellStartupText::read(QString::fromUtf8(text), dialect, variables, hooks);
    return reading;
}

} // namespace

// A loop over a folder's files, a brace list or what `find` or `ls` lists reads each file it names,
// as the shell would, in every form of loop the shells have; a list that cannot be told still reads
// the body once, and a path with a part that cannot be told is handed over with it; conditions
// read both branches, a `case` its patterns' commands, a function's body its commands.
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
        {"for f in $(ls ~/.bashrc.d); do . ~/.bashrc.d/$f; done\n. ~/.after", Dialect::bourne,
         {"/home/u/.bashrc.d/history", "/home/u/.bashrc.d/redis.sh", "/home/u/.after"}},
        {"for f in $(mystery); do . \"$f\"; done\nfor f in $(mystery); do . ~/.bashrc.d/$f; done", Dialect::bourne,
         {"/home/u/.bashrc.d/*"}},
        {"for f in ~/.nowhere/*; do . \"$f\"; done", Dialect::bourne, {}},
        {"for f (~/.config/zsh/conf.d/*.zsh) source $f", Dialect::zsh,
         {"/home/u/.config/zsh/conf.d/10-node.zsh", "/home/u/.config/zsh/conf.d/20-env.zsh"}},
        {"for f in $ZDOTDIR/conf.d/*.zsh; source $f", Dialect::zsh,
         {"/home/u/.config/zsh/conf.d/10-node.zsh", "/home/u/.config/zsh/conf.d/20-env.zsh"}},
        {"for f in ~/.{x,y}; { . $f; }", Dialect::bourne, {"/home/u/.x", "/home/u/.y"}},
        {"while read -r f; do\n  . \"$f\"\ndone < <(find ~/.bashrc.d -name '*.sh' -type f)", Dialect::bourne,
         {"/home/u/.bashrc.d/redis.sh"}},
        {"find ~/.bashrc.d -type f | sort | while IFS= read -r f; do source \"$f\"; done", Dialect::bourne,
         {"/home/u/.bashrc.d/.hidden", "/home/u/.bashrc.d/history", "/home/u/.bashrc.d/redis.sh"}},
        {"for f in $(find $ZDOTDIR/conf.d -name \"*.zsh\"); do . $f; done", Dialect::bourne,
         {"/home/u/.config/zsh/conf.d/10-node.zsh", "/home/u/.config/zsh/conf.d/20-env.zsh"}},
        {"while read -r f; do . ~/.bashrc.d/$f; done < ~/.list", Dialect::bourne, {"/home/u/.bashrc.d/*"}},
        {"for f in (find ~/.config/fish/extra -name '*.fish')\n  source $f\nend", Dialect::fish,
         {"/home/u/.config/fish/extra/a.fish", "/home/u/.config/fish/extra/b.fish"}},
        {". ~/.config/zsh/conf.d/$(hostname).zsh", Dialect::zsh, {"/home/u/.config/zsh/conf.d/*.zsh"}},
        {"load() {\n  for f in ~/.bashrc.d/*; do . \"$f\"; done\n}", Dialect::bourne,
         {"/home/u/.bashrc.d/history", "/home/u/.bashrc.d/redis.sh"}},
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

// A startup file is the user's to write: a value that would grow past valueLimit is unknown at
// once and stops growing, and a reading whose commands or characters pass its budget stops there
// and says so, whatever its loops and doublings would make: each character made, each command,
// each pass of a loop and each folder a glob lists spends it.
TEST(ShellStartupText, AReadingIsBoundedWhateverItsFileDoes)
{
    ShellStartupText::Variables variables = shellTestVariables();
    const QString doubling = QStringLiteral("A=x\n") + QStringLiteral("A=$A$A\n").repeated(24) + QStringLiteral("HISTFILE=$A/h\n");
    const std::vector<ShellStartupText::Assignment> assignments = ShellStartupText::read(doubling, Dialect::bourne, variables);
    ASSERT_EQ(assignments.size(), 26U) << "x, its doublings, then HISTFILE";
    EXPECT_EQ(assignments[16].value.size(), ShellStartupText::valueLimit);
    for (size_t i = 17; i < 25; ++i)
        EXPECT_EQ(assignments[i].value, QString(SettingsValue::unknown)) << i;
    EXPECT_EQ(shownValue(assignments.back().value), "*/h");

    ShellStartupText::Budget characters;
    characters.output = 100000;
    ShellStartupText::Hooks hooks;
    hooks.budget = &characters;
    static_cast<void>(ShellStartupText::read(doubling, Dialect::bourne, variables, hooks));
    EXPECT_TRUE(characters.exhausted) << "the doublings make more than 100000 characters before any is past the limit";

    const char* nested = "for a in 1 2 3 4 5 6 7 8; do for b in 1 2 3 4 5 6 7 8; do for c in 1 2 3 4 5 6 7 8; do\n"
                         "for d in 1 2 3 4 5 6 7 8; do for e in 1 2 3 4 5 6 7 8; do X=$a$b$c$d$e; done; done; done; done; done\n"
                         "HISTFILE=/after\n";
    ShellStartupText::Budget commands;
    commands.commands = 5000;
    hooks.budget = &commands;
    const auto looped = ShellStartupText::read(QString::fromLatin1(nested), Dialect::bourne, variables, hooks);
    EXPECT_TRUE(commands.exhausted);
    EXPECT_LT(looped.size(), 5000U);

    // The passes of a loop whose body is nothing.
    ShellStartupText::Budget passes;
    passes.commands = 100;
    hooks.budget = &passes;
    QStringList words;
    for (int i = 0; i < 300; ++i)
        words.append(QString::number(i));
    static_cast<void>(ShellStartupText::read(QStringLiteral("for a in %1\nend\n").arg(words.join(u' ')), Dialect::fish, variables, hooks));
    EXPECT_TRUE(passes.exhausted);

    // A list longer than anyone's settings make, by its glob or its braces.
    for (const char* list : {"for f in /d/*; do . \"$f\"; done",
                             "for f in {a,b}{c,d}{e,f}{g,h}{i,j}{k,l}{m,n}{o,p}{q,r}{s,t}{u,v}{w,x}{y,z}; do X=$f; done"}) {
        ShellStartupText::Budget longList;
        hooks.budget = &longList;
        hooks.folderEntries = [](const QString&) {
            QStringList names;
            for (int i = 0; i <= ShellWordList::mostWords; ++i)
                names.append(QString::number(i));
            return names;
        };
        static_cast<void>(ShellStartupText::read(QString::fromLatin1(list), Dialect::bourne, variables, hooks));
        EXPECT_TRUE(longList.exhausted) << list;
    }

    // A glob of ten levels whose folders each hold two: the folders it lists, not their names, spend it.
    ShellStartupText::Budget levels;
    levels.commands = 500;
    hooks.budget = &levels;
    hooks.folderEntries = [](const QString&) { return QStringList{"a", "b"}; };
    static_cast<void>(ShellStartupText::read(u"for f in /d/*/*/*/*/*/*/*/*/*/*.none; do . \"$f\"; done", Dialect::bourne, variables, hooks));
    EXPECT_TRUE(levels.exhausted);

    // A long word of brace lists makes its words only as the budget allows; one longer than the
    // limit is not made at all.
    ShellStartupText::Budget braces;
    hooks.budget = &braces;
    const QString longWord = QString(30000, u'x') + QStringLiteral("{a,b}").repeated(13);
    static_cast<void>(ShellStartupText::read(QStringLiteral("for f in %1; do X=$f; done").arg(longWord), Dialect::bourne, variables, hooks));
    EXPECT_TRUE(braces.exhausted);
    ShellStartupText::Budget tooLong;
    hooks.budget = &tooLong;
    const QString longerWord = QString(ShellStartupText::valueLimit, u'x') + QStringLiteral("{a,b}").repeated(13);
    QStringList histories;
    for (const auto& assignment : ShellStartupText::read(QStringLiteral("for f in %1; do HISTFILE=$f; done").arg(longerWord), Dialect::bourne,
                                                         variables, hooks))
        histories.append(shownValue(assignment.value));
    EXPECT_EQ(histories, QStringList{"*"});
    EXPECT_FALSE(tooLong.exhausted);
}

// Making a list's words spends their characters as they are made, the words a brace list makes
// and the paths a glob matches alike, and stops once they are spent; a word longer than the
// longest is not made.
TEST(ShellWordList, MakingWordsSpendsTheirCharactersAsTheyAreMade)
{
    ShellWordList::Making braces{100000, ShellStartupText::valueLimit, false};
    const QStringList words = ShellWordList::braceAlternatives(QString(30000, u'x') + QStringLiteral("{a,b}").repeated(13), braces);
    EXPECT_TRUE(braces.spent());
    EXPECT_LT(words.size(), 4);

    ShellWordList::Making longest{qsizetype(1) << 20, 100, false};
    EXPECT_EQ(ShellWordList::braceAlternatives(QString(200, u'x') + QStringLiteral("{a,b}"), longest), QStringList());
    EXPECT_TRUE(longest.tooLong);

    ShellWordList::Making paths{1000, ShellStartupText::valueLimit, false};
    const ShellWordList::FolderEntries many = [](const QString&) {
        QStringList names;
        for (int i = 0; i < 1000; ++i)
            names.append(QStringLiteral("name%1").arg(i));
        return names;
    };
    EXPECT_LT(ShellWordList::globbed(u"/d/*", many, paths).size(), 200);
    EXPECT_TRUE(paths.spent());
}
