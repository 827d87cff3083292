/*
 * Writes each case's processes as stat files into a proc tree of its own and asks ProcessTerminal
 * about pid 602, with a set of pids answering which processes have windows. The answer has two
 * levels: no value when the program is in no pseudo-terminal, and a value with an empty shownBy
 * when it is in one but no process above it has a window.
 */
#include "NimbraCore/Platform/Processes/ProcessTerminal.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <sys/sysmacros.h>

namespace {

// The controlling terminals of the cases, as <pid>/stat numbers them.
const long long noTerminal = 0;
const long long pts3 = static_cast<long long>(makedev(136, 3));
// The device number splits a large minor: of 300, the low byte 44 stays lowest and the 256 moves
// above the major, giving 1083436.
const long long pts300 = static_cast<long long>(makedev(136, 300)); // a minor number past 255
const long long tty1 = static_cast<long long>(makedev(4, 1));        // the console's

struct Process {
    pid_t pid;
    const char* name;
    pid_t parent;
    pid_t session;
    long long terminal;
};

void addStat(FixtureHome& proc, const Process& p)
{
    // The session is written twice, as process group and as session, so the terminal lands in the
    // seventh field: xterm gives 600 (xterm) S 500 550 550 0. The name goes in unescaped, so the
    // field ends at the last closing bracket, not the first.
    proc.fileWithContents(QString::number(p.pid) + QStringLiteral("/stat"),
                          std::to_string(p.pid) + " (" + p.name + ") S " + std::to_string(p.parent) + " "
                              + std::to_string(p.session) + " " + std::to_string(p.session) + " "
                              + std::to_string(p.terminal) + " -1 4194304 0 0 0 0 0 0 0 0 20 0 1 0\n");
}

// Where a program runs, told from its place among the processes: which ones are in a terminal, and
// which process shows it, past the shell, a job left behind, tmux and a desktop started from the
// console.
TEST(ProcessTerminalTests, AProgramInAPseudoTerminalIsShownByTheFirstProcessUpWithAWindow)
{
    struct Case {
        const char* name;
        std::vector<Process> processes;
        std::set<pid_t> withWindows;
        bool inTerminal;
        std::optional<pid_t> shownBy;
    };
    const Process systemd{500, "systemd", 1, 500, noTerminal};
    const Process xterm{600, "xterm", 500, 550, noTerminal};
    const Process shell{601, "bash", 600, 601, pts3};
    // The job left behind has parent 1, so only its session 601 and its terminal still tie it to
    // the shell, whose parent 600 has the window. In the console case tty1 is non-zero too, but no
    // pseudo-terminal, so no value is expected.
    const std::vector<Case> cases = {
        {"an editor in a shell of a terminal emulator",
         {systemd, xterm, shell, {602, "vim.basic", 601, 601, pts3}}, {600}, true, 600},
        {"an editor the terminal runs itself (a launcher's Terminal=true)",
         {systemd, xterm, {602, "nano", 600, 602, pts300}}, {600}, true, 600},
        {"a job the shell left behind, its parent gone",
         {systemd, xterm, shell, {602, "mc", 1, 601, pts3}}, {600}, true, 600},
        {"an editor in tmux, whose server shows no window",
         {systemd, {700, "tmux: server", 500, 700, noTerminal}, {701, "bash", 700, 701, pts3}, {602, "vim", 701, 701, pts3}},
         {}, true, std::nullopt},
        {"a program under the name the kernel gives it, with ') (' in it",
         {systemd, xterm, shell, {602, "odd) (name", 601, 601, pts3}}, {600}, true, 600},
        {"a daemon the desktop started", {systemd, {602, "syncd", 500, 602, noTerminal}}, {500}, false, std::nullopt},
        {"a program of a desktop started from the console",
         {{400, "bash", 300, 400, tty1}, {401, "openbox", 400, 400, tty1}, {602, "syncd", 401, 400, tty1}}, {401}, false,
         std::nullopt},
        {"a process that is gone", {systemd}, {500}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixtureHome proc;
        for (const Process& p : c.processes)
            addStat(proc, p);
        const auto terminal = ProcessTerminal::of(602, [&](pid_t pid) { return c.withWindows.contains(pid); }, proc.url());
        EXPECT_EQ(terminal.has_value(), c.inTerminal);
        if (terminal)
            EXPECT_EQ(terminal->shownBy, c.shownBy);
    }
}

} // namespace
