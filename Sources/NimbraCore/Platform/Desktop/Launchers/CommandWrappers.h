#pragma once

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

// The programs a launcher's command line puts before the program it is for, which only run the
// command given after their own options and operands (coreutils' env, nohup, nice, timeout,
// stdbuf; util-linux's setsid, ionice, taskset, flock, chrt, unshare, prlimit; a shell's exec and
// command), with each one's option grammar as its manual gives it. Those that run no program of
// the line (chroot changes the root the command is found in, a shell's builtin runs one of its
// own) are listed as running none; sudo and pkexec are no wrappers here: they are the program.
//
// Every one of them stops reading options at its first word that is no option ("--" ends them
// too), as getopt does for a program that runs a command. Pure; any thread.
namespace CommandWrappers {

// What an option takes, and what it does to the command that follows.
enum class OptionTakes : unsigned char {
    nothing,     // a flag (also an option whose value may only be attached: --mount=FILE)
    value,       // a value: the rest of the word, the next word, or for a long option after "="
    folder,      // a value: the folder the command runs in (env -C, unshare -w)
    splitString, // a value split at blanks into words before the rest (env -S)
    runsNone,    // the wrapper runs no command then: it acts on a running process, prints or changes the root
};

struct Option {
    char letter;           // '\0' when it has only a long name
    std::string_view name; // the long name without "--"; empty when it has none
    OptionTakes takes = OptionTakes::nothing;
};

struct Wrapper {
    std::string_view program;
    std::span<const Option> options;
    // Words between the options and the command: a priority, a mask, a duration, a lock file.
    unsigned char operands = 0;
    // "-c LINE" or "--command LINE" after the operands runs LINE through a shell (flock).
    bool shellLineAfterOperands = false;
    // "-N" is an option (nice's old form of an adjustment).
    bool numberOptions = false;
    // Runs no program of the line whatever follows (chroot, builtin).
    bool runsNone = false;
};

// The wrapper of that program name (the last part of its path); none for any other program.
[[nodiscard]] const Wrapper* named(QStringView program);

// One option read from the front of `words`.
struct ReadOption {
    OptionTakes takes = OptionTakes::nothing;
    QString value;         // of value, folder and splitString
    std::size_t words = 1; // the words it took, its value's word too
};

// The option at the front of `words` (a cluster of letters, or a long option, abbreviated as
// getopt allows); none when the front word is no option: "--", a word without "-", an empty list.
// An unknown option is taken as a flag. A cluster with a letter that runs none runs none.
[[nodiscard]] std::optional<ReadOption> readOption(const Wrapper& wrapper, std::span<const QString> words);

// Whether `word` is the option that hands a shell line to the wrapper after its operands.
[[nodiscard]] bool isShellLineOption(const Wrapper& wrapper, const QString& word);

} // namespace CommandWrappers
