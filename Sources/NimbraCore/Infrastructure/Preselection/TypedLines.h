#pragma once

#include <span>
#include <string>
#include <string_view>

// Whether the beginning of a text file reads as what a person typed at a prompt (the history a
// shell, a REPL or a database client keeps), whatever the file is called, rather than code a
// program generated or a file with a structure of its own. Pure; any thread.
//
// A history, when the text shows one of:
//  - the marks of a history: libedit's "_HiStOrY_V2_" (sqlite3, mysql, python), fish's "- cmd: ",
//    zsh's extended lines (": 1700000000:0;ls"), bash's time stamps ("#1700000000" before a command);
//  - or typed lines: at least two, at least half of the lines that are neither blank nor comments
//    (nor, beside two typed lines with arguments, a word alone that no list names),
//    where a typed line begins at its first column, after any assignments ("LANG=C sort"), with
//      a command, as the user's own system knows it, followed by a blank or the end: a program on
//      the user's search path, an alias or function of their startup files (both given), or a word
//      of the shells themselves (cd, export, for, source, test, time ...); or "./", "~/" and a path;
//      a command by its shape, whatever is installed today (what is installed may add evidence,
//      never take it away): a word shaped as a program's name ("helm", "yay", "conda") followed by
//      what a shell splits as its arguments, with quotes closed and parentheses where a shell has
//      them, and neither a table's columns (two blanks in a row, unless an option, a quote or an
//      operator shows a command line), a sentence's punctuation or capitals, a closing ";" (but
//      the shell's own after a quote: "psql -c '...';"), "= value", nor a program's "key:5";
//      not the words that begin settings and completion scripts (typeset, zstyle, complete, set
//      ...); a name with capitals ("VBoxManage", "Rscript") where what follows shows a command
//      line (an option, a path, a quote, an operator, a file's name with its extension);
//      a statement of a REPL: python's import, from ... import, print(, help(, def ... (one line);
//      JavaScript's const, let, var, await, require(, console.; a call or member call ("f(x)",
//      "os.getcwd()"); the REPLs' own commands (".help", ".tables", ".schema", "\d", "\dt", "\q");
//      a statement of SQL (SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER, WITH, PRAGMA,
//      SHOW, DESCRIBE, USE, EXPLAIN ...), in any case;
//    but not a line of prose or of a cheat sheet that only begins with such a word: with nothing a
//    command line holds (an option, a path, a variable, a quote, an operator, a closing ";"), the
//    word followed by a column's blanks or a dash and a description ("file - determine file type"),
//    or by a sentence ("Use the new build."), or by three words or more none of which is a command
//    ("test the backup before friday") unless another line of the text begins with the same command
//    and reads as typed ("git status" beside "git push origin main").
// Not a history, whatever its lines, when it shows structure: a first line "#!" (a script), a
// zsh completion function or dump ("#compdef", "#autoload", "#files: 812 #version: 5.9",
// "_comps=("), a generated file's header (a first comment that says generated, do not edit or
// dump), a first character of JSON, XML or an INI section ("{", "[", "<"), or, among the lines,
// one in four that opens or closes a block or defines a function ("_git() {", "function f",
// "def f():", "class C:", "fi", "done", "}", lines ending in "{", "(", ":", " then", " do") or one in
// three indented lines (a source file's bodies, a Makefile's recipes). A program's own log names
// no program at its first column (a time, a level, "[    25.404]").
//
//   history                                         not a history
//   bash, with and without "#1700000000" stamps     a zsh completion dump (.zcompdump)
//   zsh's extended history                          a completion function (#compdef, _git() {)
//   python's REPL history (readline or libedit)     a Python source file without its extension
//   sqlite3's, psql's, mysql's history              a JSON or INI configuration, a Makefile
//   node's REPL history                             a program's log of its own diagnostics
//                                                   notes and cheat sheets of commands' names
namespace TypedLines {

// The names the user types as commands besides the shells' own words (PreselectionEvidence::
// commands), sorted ascending: they make lines typed that their shape alone would not (a command
// alone on its line, or followed by what reads as prose), never the other way.
using Commands = std::span<const std::string>;

// `text`: a file's first bytes, already known to read as text; `truncated`: the file goes on, so
// its last line may be cut off and is not counted. `sample`, when given, is set to the first typed
// line (a view into `text`), for a note that shows what was found; left as it was for the marks.
[[nodiscard]] bool readsAsTyped(std::string_view text, bool truncated, Commands commands,
                                std::string_view* sample = nullptr);

// Whether the text has a structure of its own (the signs above): a file named as a history that
// shows one is no history.
[[nodiscard]] bool showsStructure(std::string_view text, bool truncated);

} // namespace TypedLines
