#pragma once

#include "NimbraCore/Platform/Desktop/Shell/ShellStartupText.h"

#include <QString>
#include <QStringView>

#include <functional>
#include <optional>

// One word of a startup file expanded as its shell would (ShellStartupText): quotes, `~`, `$NAME`,
// `${NAME}` and the Bourne shells' defaults (`${NAME:-word}` and its kin, `${NAME:=word}` setting
// NAME); `$1` and the other parameters where the variables hold them (a function's call). What
// cannot be told without running something (a command's output, an unknown variable, an operator
// of its own, a glob in a value, defaults nested deeper than settings nest them) stands as one
// unknown part (SettingsValue). Each character it makes spends the budget, and a value that would
// grow past valueLimit is unknown as a whole at once, without being copied on. Pure; any thread.
class ShellWordExpander {
public:
    enum class Mode {
        value,   // a value: what cannot be told is SettingsValue::unknown
        pattern, // a glob (a loop's list): its characters that stand for themselves quoted with "\"
                 // (ShellWordList), its own "*", "?" and "[...]" kept, what cannot be told "*"
    };

    ShellWordExpander(ShellStartupText::Dialect dialect, const ShellStartupText::Variables& variables, Mode mode,
                      ShellStartupText::Budget* budget = nullptr);

    // Called for `${NAME:=word}` and `${NAME=word}` where they set NAME.
    std::function<void(const QString& name, const QString& value)> assigned;
    // The word is an assignment's value: a "~" after a ":" is the home too (PATH=$PATH:~/bin).
    bool assignment = false;

    // The word expanded; none only once the budget is spent.
    [[nodiscard]] std::optional<QString> expand(QStringView word);

private:
    bool part(QStringView word, qsizetype& i, QString& out, bool quoted);
    bool tilde(QStringView word, qsizetype& i, QString& out);
    bool singleQuoted(QStringView word, qsizetype& i, QString& out);
    bool doubleQuoted(QStringView word, qsizetype& i, QString& out);
    bool dollar(QStringView word, qsizetype& i, QString& out);
    bool named(QStringView word, qsizetype& i, QString& out);
    bool braced(QStringView inner, QString& out);
    bool defaulted(const QString& name, bool counts, QStringView rest, QString& out);
    // Text that stands for itself; in a pattern its glob characters are quoted.
    bool literal(QString& out, QStringView text);
    bool unknownPart(QString& out);
    // Spends and checks the room for `more` characters; false once the budget is spent.
    bool room(const QString& out, qsizetype more);

    ShellStartupText::Dialect dialect_;
    const ShellStartupText::Variables& variables_;
    Mode mode_;
    ShellStartupText::Budget* budget_;
    int depth_ = 0;         // the expansions being expanded around the current one
    bool overflow_ = false; // the value grew past valueLimit: it is unknown
};
