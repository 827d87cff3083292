#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The assignments a shell's startup file makes, read from its text the way the shell would read
// it, without running anything: `NAME=value`, `NAME+=value`, `export NAME="$XDG_STATE_HOME/x"`,
// `typeset -x`, `printf -v NAME`, `read NAME`, `: ${NAME:=word}`, `eval`'s words, tcsh's
// `set name = value` and `setenv`, fish's `set -gx NAME value`, the files it reads in with `source`
// or `.`, and the aliases and functions it defines. A value is expanded from the variables known at
// that point (`$NAME`, `${NAME}`, `${NAME:-word}` and its kin, `~`, quotes); a part of it that
// needs anything else (a command's output, an unknown variable, an operator of its own, a glob)
// stands as an unknown part (SettingsValue), and a value that would grow past valueLimit is
// unknown as a whole. A setting counts wherever it stands: in both branches of a condition, in an
// alias's value, and in a function's body, read where it stands with its arguments unknown; what
// the body sets is unknown past it, and a call of a function of the same file runs its body again
// with the call's arguments. A loop over a list (`for rc in ~/.bashrc.d/*; do . "$rc"; done`,
// `for f in ~/.{path,aliases}`, zsh's `for f (~/.zsh/*.zsh(N)) source $f`, fish's `for`, tcsh's
// `foreach`, `for f in $(find ~/x -name '*.sh')`, `while read -r f; do ...; done < <(find ...)`) is
// read once for each word its list makes (ShellWordList; `find` and `ls` list the folders they
// name), and once with its variable unknown where a word of its list cannot be told or none is
// made. Pure apart from the hooks; any thread.
namespace ShellStartupText {

enum class Dialect {
    bourne, // sh, bash, ksh, mksh; also systemd's environment.d files
    zsh,    // as bourne, with zsh's `for name (list)`, glob qualifiers and unsplit variables
    csh,    // csh, tcsh
    fish,
};

// A value longer than this is no one's setting: it is left out as one the reading cannot tell.
inline constexpr qsizetype valueLimit = qsizetype(64) << 10;

// What one reading may still spend, shared by a file and every file read in from it: the
// characters it makes, as it makes them (values, the words of lists, the paths of globs, the names
// of the folders they list), and the commands it reads (a loop's body counts once for each pass,
// and so does the pass itself; a folder a glob lists counts as one). Once either is spent the
// reading stops where it is and `exhausted` says so.
struct Budget {
    qsizetype output = qsizetype(8) << 20;
    qsizetype commands = 200000;
    bool exhausted = false;
};

// What a reading hands out besides its assignments, each called as it is met; all optional.
struct Hooks {
    // A file read in with `source`/`.`, expanded (relative paths as written, the parts that cannot
    // be told as SettingsValue's unknown ones; never a path of nothing but those), so that the
    // caller may read it with the variables of that point.
    std::function<void(const QString& path)> sourced;
    // The names in a folder (an absolute path), for a loop's globs; without it a glob cannot be told.
    std::function<QStringList(const QString& folder)> folderEntries;
    // The name of an alias or a function the file defines outside a function.
    std::function<void(const QString& name)> defined;
    // Shared with the files read in; a reading of its own when none is given.
    Budget* budget = nullptr;
};

using Variables = QHash<QString, QString>;

struct Assignment {
    QString name;
    QString value; // expanded
    friend bool operator==(const Assignment&, const Assignment&) = default;
};

// Reads `text` as a startup file of the dialect: each assignment is reported in order and updates
// `variables` (an assignment that only prefixes a command, `NAME=value command`, is reported but
// sets nothing, as in the shell); its value may hold unknown parts.
[[nodiscard]] std::vector<Assignment> read(QStringView text, Dialect dialect, Variables& variables, const Hooks& hooks = {});

// One word of the dialect (quotes and all, as it stands in the text) expanded with `variables`;
// none when a part of it cannot be told.
[[nodiscard]] std::optional<QString> expandWord(QStringView word, Dialect dialect, const Variables& variables);

} // namespace ShellStartupText
