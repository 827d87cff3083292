#include "NimbraCore/Platform/Desktop/Launchers/CommandWrappers.h"


namespace CommandWrappers {
namespace {

using T = OptionTakes;

constexpr Option envOptions[] = {
    {'i', "ignore-environment"}, {'0', "null"},          {'u', "unset", T::value},
    {'C', "chdir", T::folder},   {'S', "split-string", T::splitString},
    {'v', "debug"},              {'\0', "block-signal"}, {'\0', "default-signal"},
    {'\0', "ignore-signal"},     {'\0', "list-signal-handling"},
};
constexpr Option niceOptions[] = {{'n', "adjustment", T::value}};
constexpr Option setsidOptions[] = {{'c', "ctty"}, {'f', "fork"}, {'w', "wait"}, {'h', "help", T::runsNone}, {'V', "version", T::runsNone}};
constexpr Option ioniceOptions[] = {
    {'c', "class", T::value}, {'n', "classdata", T::value}, {'t', "ignore"},
    {'p', "pid", T::runsNone}, {'P', "pgid", T::runsNone}, {'u', "uid", T::runsNone},
    {'h', "help", T::runsNone}, {'V', "version", T::runsNone},
};
constexpr Option tasksetOptions[] = {{'a', "all-tasks"}, {'c', "cpu-list"}, {'p', "pid", T::runsNone},
                                     {'h', "help", T::runsNone}, {'V', "version", T::runsNone}};
constexpr Option timeoutOptions[] = {
    {'s', "signal", T::value}, {'k', "kill-after", T::value}, {'v', "verbose"},
    {'\0', "preserve-status"}, {'\0', "foreground"},
};
// "-c" before the lock file is no option of flock (it then fails): only after it (see the table).
constexpr Option flockOptions[] = {
    {'s', "shared"},  {'x', "exclusive"},     {'e', ""},       {'u', "unlock"},    {'n', "nonblock"},
    {'\0', "nb"},     {'w', "timeout", T::value}, {'\0', "wait", T::value}, {'E', "conflict-exit-code", T::value},
    {'o', "close"},   {'F', "no-fork"},       {'\0', "verbose"}, {'h', "help", T::runsNone}, {'V', "version", T::runsNone},
};
constexpr Option chrtOptions[] = {
    {'b', "batch"}, {'d', "deadline"}, {'f', "fifo"}, {'i', "idle"}, {'o', "other"}, {'r', "rr"},
    {'R', "reset-on-fork"}, {'T', "sched-runtime", T::value}, {'P', "sched-period", T::value},
    {'D', "sched-deadline", T::value}, {'a', "all-tasks"}, {'m', "max", T::runsNone}, {'p', "pid", T::runsNone},
    {'v', "verbose"}, {'h', "help", T::runsNone}, {'V', "version", T::runsNone},
};
constexpr Option stdbufOptions[] = {{'i', "input", T::value}, {'o', "output", T::value}, {'e', "error", T::value}};
// The namespace options take a file only attached (--mount=FILE); -R and --root change the root.
constexpr Option unshareOptions[] = {
    {'m', "mount"}, {'u', "uts"}, {'i', "ipc"}, {'n', "net"}, {'p', "pid"}, {'U', "user"}, {'C', "cgroup"},
    {'T', "time"}, {'f', "fork"}, {'\0', "map-user", T::value}, {'\0', "map-group", T::value},
    {'r', "map-root-user"}, {'c', "map-current-user"}, {'\0', "map-auto"}, {'\0', "map-users", T::value},
    {'\0', "map-groups", T::value}, {'\0', "kill-child"}, {'\0', "mount-proc"}, {'\0', "propagation", T::value},
    {'\0', "setgroups", T::value}, {'\0', "keep-caps"}, {'R', "root", T::runsNone}, {'w', "wd", T::folder},
    {'S', "setuid", T::value}, {'G', "setgid", T::value}, {'\0', "monotonic", T::value},
    {'\0', "boottime", T::value}, {'h', "help", T::runsNone}, {'V', "version", T::runsNone},
};
// The resources take a limit only attached (--nofile=1024, -n1024).
constexpr Option prlimitOptions[] = {
    {'c', "core"}, {'d', "data"}, {'e', "nice"}, {'f', "fsize"}, {'i', "sigpending"}, {'l', "memlock"},
    {'m', "rss"}, {'n', "nofile"}, {'q', "msgqueue"}, {'r', "rtprio"}, {'s', "stack"}, {'t', "cpu"},
    {'u', "nproc"}, {'v', "as"}, {'x', "locks"}, {'y', "rttime"}, {'p', "pid", T::runsNone},
    {'o', "output", T::value}, {'\0', "noheadings"}, {'\0', "raw"}, {'\0', "verbose"}, {'h', "help", T::runsNone}, {'V', "version", T::runsNone},
};
// A shell's own: exec [-cl] [-a NAME]; command [-p], whose -v and -V only tell what a name is.
constexpr Option execOptions[] = {{'c', ""}, {'l', ""}, {'a', "", T::value}};
constexpr Option commandOptions[] = {{'p', ""}, {'v', "", T::runsNone}, {'V', "", T::runsNone}};

constexpr Wrapper wrapperTable[] = {
    {"env", envOptions},
    {"nohup", {}},
    {"nice", niceOptions, 0, false, true},
    {"setsid", setsidOptions},
    {"ionice", ioniceOptions},
    {"taskset", tasksetOptions, 1},       // MASK, or a CPU list with -c
    {"timeout", timeoutOptions, 1},       // DURATION
    {"flock", flockOptions, 1, true},     // LOCKFILE, then a command or -c LINE
    {"chrt", chrtOptions, 1},             // PRIORITY
    {"stdbuf", stdbufOptions},
    {"unshare", unshareOptions},
    {"prlimit", prlimitOptions},
    {"exec", execOptions},
    {"command", commandOptions},
    {"builtin", {}, 0, false, false, true},
    {"chroot", {}, 0, false, false, true},
};

bool sameName(std::string_view name, QStringView text)
{
    return !name.empty() && QLatin1String(name.data(), qsizetype(name.size())) == text;
}

// A word such as "-10" or "-+5": nice's adjustment in its old form.
bool isNumberOption(const QString& word)
{
    qsizetype at = 1;
    if (at < word.size() && (word.at(at) == u'+' || word.at(at) == u'-'))
        ++at;
    if (at == word.size())
        return false;
    for (; at < word.size(); ++at) {
        if (!word.at(at).isDigit())
            return false;
    }
    return true;
}

// "--name", "--name=value" or "--name value"; an abbreviation stands for the one option it begins.
ReadOption readLong(const Wrapper& wrapper, std::span<const QString> words)
{
    const QString& word = words.front();
    const qsizetype equals = word.indexOf(u'=');
    const QStringView name = QStringView(word).mid(2, equals < 0 ? -1 : equals - 2);
    ReadOption read;
    // Every one of them prints its help or version and stops; util-linux's also take -h and -V.
    if (name == u"help" || name == u"version") {
        read.takes = T::runsNone;
        return read;
    }
    const Option* found = nullptr;
    int prefixed = 0;
    for (const Option& option : wrapper.options) {
        if (sameName(option.name, name)) {
            found = &option;
            prefixed = 1;
            break;
        }
        if (!option.name.empty() && QLatin1String(option.name.data(), qsizetype(option.name.size())).startsWith(name)) {
            found = &option;
            ++prefixed;
        }
    }
    if (!found || prefixed != 1 || found->takes == T::nothing)
        return read;
    read.takes = found->takes;
    if (equals >= 0) {
        read.value = word.mid(equals + 1);
    } else if (words.size() > 1) {
        read.value = words[1];
        read.words = 2;
    }
    return read;
}

// A cluster of letters ("-fw", "-n10", "-c", "-iu NAME"): a letter that takes a value takes the
// rest of the word, else the next word.
ReadOption readLetters(const Wrapper& wrapper, std::span<const QString> words)
{
    const QString& word = words.front();
    ReadOption read;
    for (qsizetype at = 1; at < word.size(); ++at) {
        const QChar letter = word.at(at);
        const Option* found = nullptr;
        for (const Option& option : wrapper.options) {
            if (option.letter != '\0' && letter == QLatin1Char(option.letter)) {
                found = &option;
                break;
            }
        }
        if (!found || found->takes == T::nothing)
            continue;
        read.takes = found->takes;
        if (found->takes == T::runsNone)
            return read;
        if (at + 1 < word.size()) {
            read.value = word.mid(at + 1);
        } else if (words.size() > 1) {
            read.value = words[1];
            read.words = 2;
        }
        return read;
    }
    return read;
}

} // namespace

const Wrapper* named(QStringView program)
{
    for (const Wrapper& wrapper : wrapperTable) {
        if (sameName(wrapper.program, program))
            return &wrapper;
    }
    return nullptr;
}

std::optional<ReadOption> readOption(const Wrapper& wrapper, std::span<const QString> words)
{
    if (words.empty())
        return std::nullopt;
    const QString& word = words.front();
    if (!word.startsWith(u'-') || word == QLatin1String("--"))
        return std::nullopt;
    // A lone "-" is env's -i, and nothing the others would run.
    if (word.size() == 1 || (wrapper.numberOptions && isNumberOption(word)))
        return ReadOption();
    if (word.startsWith(QLatin1String("--")))
        return readLong(wrapper, words);
    return readLetters(wrapper, words);
}

bool isShellLineOption(const Wrapper& wrapper, const QString& word)
{
    return wrapper.shellLineAfterOperands && (word == QLatin1String("-c") || word == QLatin1String("--command"));
}

} // namespace CommandWrappers
