#include "NimbraCore/Platform/Processes/ProcessTerminal.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include <sys/sysmacros.h>

namespace ProcessTerminal {

namespace {

// How far up a process's line of parents a walk looks: deeper is no desktop's.
constexpr int deepestAncestor = 64;
// The kernel's numbers of pseudo-terminals' terminal ends: the Unix 98 ones (/dev/pts/N, majors
// 136 to 143) and the old BSD ones (/dev/ttyp0 ...).
constexpr unsigned firstPseudoTerminalMajor = 136;
constexpr unsigned lastPseudoTerminalMajor = 143;
constexpr unsigned bsdPseudoTerminalMajor = 3;

bool isPseudoTerminal(std::int64_t terminal)
{
    if (terminal <= 0)
        return false;
    const unsigned number = major(dev_t(terminal));
    return (number >= firstPseudoTerminalMajor && number <= lastPseudoTerminalMajor) || number == bsdPseudoTerminalMajor;
}

// The first process up from `start` (itself included) that shows a window.
std::optional<pid_t> firstWithWindows(pid_t start, const std::function<bool(pid_t)>& showsWindows, const FileURL& procRoot)
{
    std::set<pid_t> seen;
    pid_t current = start;
    for (int step = 0; step < deepestAncestor && current > 1 && seen.insert(current).second; ++step) {
        if (showsWindows(current))
            return current;
        const auto read = stat(current, procRoot);
        if (!read)
            return std::nullopt;
        current = read->parent;
    }
    return std::nullopt;
}

} // namespace

std::optional<Stat> stat(pid_t pid, const FileURL& procRoot)
{
    const auto text = KernelFiles::read(procRoot.appendingNative(std::to_string(pid)).appendingNative("stat"), 4096);
    return text ? parseStat(*text) : std::nullopt;
}

std::optional<Stat> parseStat(std::string_view text)
{
    // The command's name comes first, in parentheses, and may itself hold ")" and blanks.
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos)
        return std::nullopt;
    // After the name: state, parent, process group, session, controlling terminal; a line cut
    // short after the parent tells no session and no terminal.
    const auto fields = KernelFiles::fields(text.substr(close + 1));
    const auto parent = fields.size() >= 2 ? KernelFiles::parseInteger(fields[1]) : std::nullopt;
    if (!parent || fields[0].size() != 1)
        return std::nullopt;
    const auto session = fields.size() >= 5 ? KernelFiles::parseInteger(fields[3]) : std::nullopt;
    const auto terminal = fields.size() >= 5 ? KernelFiles::parseInteger(fields[4]) : std::nullopt;
    return Stat{fields[0][0], pid_t(*parent), pid_t(session.value_or(0)), terminal && isPseudoTerminal(*terminal)};
}

std::optional<Terminal> of(pid_t pid, const std::function<bool(pid_t)>& showsWindows, const FileURL& procRoot)
{
    const auto own = stat(pid, procRoot);
    if (!own || !own->pseudoTerminal)
        return std::nullopt;
    Terminal terminal;
    terminal.shownBy = firstWithWindows(own->parent, showsWindows, procRoot);
    // Its parents may have gone (a job the shell left behind): the session's leader was started
    // by the terminal itself.
    if (!terminal.shownBy && own->session > 1 && own->session != pid) {
        if (const auto leader = stat(own->session, procRoot))
            terminal.shownBy = firstWithWindows(leader->parent, showsWindows, procRoot);
    }
    return terminal;
}

} // namespace ProcessTerminal
