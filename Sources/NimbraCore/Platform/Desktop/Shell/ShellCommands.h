#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// A startup file's text as the simple commands its shell runs, and the loops among them
// (ShellStartupText reads them). Pure; any thread.
namespace ShellCommands {

using Words = std::vector<QString>;

inline constexpr std::size_t noCommand = std::size_t(-1);

// A command of its own between two commands a pipe joins.
inline const QString pipe = QStringLiteral("|");

// The simple commands of the text, each as its words with their quotes: "(" and ")" of the Bourne
// and C shells stand as words of their own (a function's header, a subshell), a pipe between two
// commands as a command `pipe`, and in the Bourne shells a reserved word that begins a command
// ("then", "do", "{") as a command of its own.
[[nodiscard]] std::vector<Words> lex(QStringView text, ShellStartupText::Dialect dialect);

// For each command that opens a loop's block (`do`, fish's and tcsh's openers), the index of the
// one that closes it; noCommand for none.
[[nodiscard]] std::vector<std::size_t> closing(const std::vector<Words>& commands, ShellStartupText::Dialect dialect);

[[nodiscard]] bool isBourneLeadingWord(const QString& word);
[[nodiscard]] bool isShellName(const QString& word);

// A loop the reading runs once for each word of its list.
struct Loop {
    QString name;
    Words list;             // its words as written
    bool listed = true;     // false: the list cannot be told (`for name` alone, a `while read`
                            // whose input is no listing)
    bool fromListing = false; // the list is the words of `listing`, a command (find, ls)
    Words listing;
    std::size_t bodyBegin = 0; // its body: commands [bodyBegin, bodyEnd)
    std::size_t bodyEnd = 0;
    Words inlineBody;        // zsh's `for name (words) command`: the body is these words
    std::size_t last = 0;    // the last command the loop takes in
};

// `for name in words` and zsh's `for name (words)`, with a body of `do ... done`, `{ ... }` or,
// in zsh, one command; fish's `for name in words ... end`; tcsh's `foreach name (words) ... end`;
// a Bourne shell's `while read name; do ... done` fed by `< <(command)` or `command |`.
[[nodiscard]] std::optional<Loop> loopAt(const std::vector<Words>& commands, const std::vector<std::size_t>& closing,
                                         std::size_t at, ShellStartupText::Dialect dialect);

// The text of the command whose output the word is (`$(ls ~/x)`, "`ls`", fish's `(ls)`, quoted or
// not); none for any other word.
[[nodiscard]] std::optional<QString> substitutedCommand(const QString& word, ShellStartupText::Dialect dialect);

// NAME=value or NAME+=value as a word at a command's start: the name, the value as written, and
// whether it appends.
struct AssignmentWord {
    QString name;
    QString value;
    bool appends = false;
};
[[nodiscard]] std::optional<AssignmentWord> assignmentWord(const QString& word);

// The options of `read` that take an argument, so that its names are found past them.
[[nodiscard]] std::size_t readNamesStart(const Words& words, std::size_t at);

} // namespace ShellCommands
