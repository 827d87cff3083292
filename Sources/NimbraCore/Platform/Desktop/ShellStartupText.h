#pragma once

#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>
#include <optional>
#include <vector>

// The assignments a shell's startup file makes, read from its text the way the shell would read
// the plain cases, without running anything: `NAME=value`, `export NAME="$XDG_STATE_HOME/x"`,
// `typeset -x`, tcsh's `set name = value` and `setenv`, fish's `set -gx NAME value`, and the files
// it reads in with `source` or `.`. A value is expanded from the variables known at that point
// (`$NAME`, `${NAME}`, `${NAME:-word}` and its kin, `~`, quotes); one that needs anything else
// (a command substitution, a glob, an unknown variable, a parameter operator, defaults nested deeper
// than settings nest them) cannot be told and is left out. What lies inside a function's body is another program's business and never counts.
// Pure; any thread.
namespace ShellStartupText {

enum class Dialect {
    bourne, // sh, bash, zsh, ksh, mksh; also systemd's environment.d files
    csh,    // csh, tcsh
    fish,
};

using Variables = QHash<QString, QString>;

struct Assignment {
    QString name;
    QString value; // expanded
    friend bool operator==(const Assignment&, const Assignment&) = default;
};

// Reads `text` as a startup file of the dialect: each assignment outside a function whose value
// could be expanded is reported in order and updates `variables` (an assignment that only prefixes
// a command, `NAME=value command`, is reported but sets nothing, as in the shell); each file read in
// with `source`/`.` is handed to `sourced` as soon as it is met, expanded (relative paths as
// written), so that the caller may read it with the variables of that point.
[[nodiscard]] std::vector<Assignment> read(QStringView text, Dialect dialect, Variables& variables,
                                           const std::function<void(const QString&)>& sourced = {});

// One word of the dialect (quotes and all, as it stands in the text) expanded with `variables`;
// none when it needs what a reading cannot tell.
[[nodiscard]] std::optional<QString> expandWord(QStringView word, Dialect dialect, const Variables& variables);

} // namespace ShellStartupText
