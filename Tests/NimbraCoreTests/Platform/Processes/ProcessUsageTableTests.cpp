#include "NimbraCore/Platform/Processes/ProcessUsageTable.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::string_literals;

const ProcessUsage* processOf(const ProcessUsageReading& reading, pid_t pid)
{
    const auto found = std::find_if(reading.processes.begin(), reading.processes.end(),
                                    [pid](const ProcessUsage& process) { return process.pid == pid; });
    return found == reading.processes.end() ? nullptr : &*found;
}

bool uses(const ProcessUsage* process, const std::string& path)
{
    return process && std::find(process->paths.begin(), process->paths.end(), path) != process->paths.end();
}

} // namespace

// A virtual environment's program runs as the system's python: the executable names nothing of the
// environment, the command line does, relative to the working folder, as named and as its link
// leads; an activated environment puts its folder on the process's own search path.
TEST(ProcessUsageTable, TheCommandLineNamesTheProgramAndScriptAsNamedAndResolved)
{
    FixtureHome fixture;
    fixture.file("base/bin/python3.11", 1);
    fixture.setMode("base/bin/python3.11", 0755);
    fixture.symlink("project/venv/bin/python", fixture.native("base/bin/python3.11"));
    fixture.file("project/server.py", 1);
    fixture.symlink("project/app.py", fixture.native("elsewhere/app.py"));
    fixture.file("elsewhere/app.py", 1);
    fixture.folder("proc");
    fixture.symlink("proc/101/exe", "/usr/bin/python3.11");
    fixture.symlink("proc/101/cwd", fixture.native("project"));
    fixture.fileWithContents("proc/101/comm", "python\n");
    fixture.fileWithContents("proc/101/cmdline", "venv/bin/python\0server.py\0--log=./logs/out.log\0-v\0"s);
    fixture.symlink("proc/102/cwd", fixture.native("project"));
    fixture.fileWithContents("proc/102/cmdline", "python\0app.py\0"s);
    fixture.fileWithContents("proc/102/environ", "HOME=/home/u\0PATH=bin:"s + fixture.native("project/venv/bin")
                                                     + ":/usr/bin\0"s);

    const ProcessUsageReading reading = ProcessUsageTable(fixture.url("proc"), std::nullopt).read();
    ASSERT_TRUE(reading.tableRead);
    const ProcessUsage* venv = processOf(reading, 101);
    ASSERT_NE(venv, nullptr);
    EXPECT_EQ(venv->name, "python");
    for (const std::string& path : {"/usr/bin/python3.11"s, fixture.native("project"), fixture.native("project/venv/bin/python"),
                                    fixture.native("base/bin/python3.11"), fixture.native("project/server.py"),
                                    fixture.native("project/logs/out.log")})
        EXPECT_TRUE(uses(venv, path)) << path;
    EXPECT_FALSE(uses(venv, fixture.native("project/-v")));

    const ProcessUsage* activated = processOf(reading, 102);
    ASSERT_NE(activated, nullptr);
    EXPECT_EQ(activated->name, "python") << "without comm, the program's own name";
    EXPECT_TRUE(uses(activated, fixture.native("project/venv/bin/python"))) << "found on the process's search path";
    EXPECT_TRUE(uses(activated, fixture.native("project/app.py")));
    EXPECT_TRUE(uses(activated, fixture.native("elsewhere/app.py"))) << "the script as its link leads";
}

// Open and mapped files count; sockets, anonymous maps and deleted files do not. What cannot be read
// of a process adds nothing: another user's relative arguments lack the working folder they need.
TEST(ProcessUsageTable, OpenAndMappedFilesCountAndWhatCannotBeReadAddsNothing)
{
    FixtureHome proc;
    proc.symlink("201/fd/3", "/home/u/.npm/_npx/1415/node_modules/http-server/lib/core.js");
    proc.symlink("201/fd/4", "socket:[4711]");
    proc.symlink("201/fd/5", "/home/u/old.log (deleted)");
    proc.fileWithContents("201/maps",
                          "55d0-55d1 r--p 00000000 08:02 131 /usr/bin/node\n"
                          "7f00-7f01 r-xp 00000000 08:02 99 /home/u/venv/lib/site-packages/_speedups.so\n"
                          "7f01-7f02 r--p 00001000 08:02 99 /home/u/venv/lib/site-packages/_speedups.so\n"
                          "7f02-7f03 rw-p 00000000 00:00 0 \n"
                          "7f03-7f04 rw-p 00000000 00:00 0                          [heap]\n"
                          "7f04-7f05 r--p 00000000 08:02 12 /home/u/My Files/font.ttf\n"
                          "7f05-7f06 r--p 00000000 08:02 13 /home/u/gone.so (deleted)\n");
    proc.fileWithContents("202/cmdline", "node\0relative.js\0/home/u/.npm/_npx/1415/cli.js\0"s);
    proc.folder("303"); // a process of which nothing could be read
    proc.fileWithContents("self/cmdline", "/not/a/process"s);

    const ProcessUsageReading reading = ProcessUsageTable(proc.url(), 202).read();
    ASSERT_TRUE(reading.tableRead);
    const ProcessUsage* server = processOf(reading, 201);
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->paths, (std::vector<std::string>{"/home/u/.npm/_npx/1415/node_modules/http-server/lib/core.js",
                                                        "/home/u/My Files/font.ttf",
                                                        "/home/u/venv/lib/site-packages/_speedups.so", "/usr/bin/node"}));
    EXPECT_EQ(processOf(reading, 202), nullptr) << "the process left out";
    EXPECT_EQ(processOf(reading, 303), nullptr);
    EXPECT_EQ(reading.processes.size(), 1u) << "'self' is no process";

    const ProcessUsageReading whole = ProcessUsageTable(proc.url(), std::nullopt).read();
    const ProcessUsage* other = processOf(whole, 202);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->paths, std::vector<std::string>{"/home/u/.npm/_npx/1415/cli.js"});

    EXPECT_FALSE(ProcessUsageTable(proc.url("missing"), std::nullopt).read().tableRead);
}

// A proc folder that lists no process at all (one where no proc file system is mounted) is no
// reading: nothing may go for want of a user. One that lists only the reading process is a table.
TEST(ProcessUsageTable, AFolderWithoutAnyProcessIsNoTable)
{
    FixtureHome proc;
    proc.folder("empty");
    proc.fileWithContents("unmounted/self", "");
    proc.fileWithContents("alone/77/cmdline", "korvane\0"s);
    const struct {
        const char* folder;
        bool read;
    } cases[] = {{"empty", false}, {"unmounted", false}, {"alone", true}};
    for (const auto& c : cases) {
        const ProcessUsageReading reading = ProcessUsageTable(proc.url(c.folder), 77).read();
        EXPECT_EQ(reading.tableRead, c.read) << c.folder;
        EXPECT_TRUE(reading.processes.empty()) << c.folder;
    }
}

// Processes read on several threads at once make the reading one thread makes, in the table's
// order whichever is read first: the first process that uses an item is the one a kept item names.
// Programs named without a folder and scripts behind links share one lookup among the threads.
TEST(ProcessUsageTable, ProcessesReadOnSeveralThreadsKeepTheTablesOrder)
{
    FixtureHome fixture;
    fixture.file("bin/tool", 1);
    fixture.setMode("bin/tool", 0755);
    fixture.symlink("project/run.py", fixture.native("elsewhere/run.py"));
    fixture.file("elsewhere/run.py", 1);
    constexpr int processes = 48;
    for (int k = 0; k < processes; ++k) {
        const QString pid = QStringLiteral("proc/%1").arg(100 + k);
        fixture.symlink(pid + "/cwd", fixture.native("project"));
        fixture.symlink(pid + "/fd/3", fixture.native(QStringLiteral("project/open%1").arg(k)));
        fixture.fileWithContents(pid + "/cmdline", "tool\0run.py\0"s);
        fixture.fileWithContents(pid + "/environ", "PATH="s + fixture.native("bin") + "\0"s);
    }
    const ProcessUsageTable table(fixture.url("proc"), std::nullopt);
    const ProcessUsageReading one = table.read();
    ASSERT_EQ(one.processes.size(), std::size_t(processes));

    // The last index first, on four threads.
    const ProcessUsageReading several = table.read([](std::size_t count, const std::function<void(std::size_t)>& work) {
        std::atomic<std::size_t> left{count};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (std::size_t k = left--; k > 0 && k <= count; k = left--)
                    work(k - 1);
            });
        for (std::thread& thread : threads)
            thread.join();
    });
    ASSERT_TRUE(several.tableRead);
    ASSERT_EQ(several.processes.size(), one.processes.size());
    for (std::size_t k = 0; k < one.processes.size(); ++k) {
        EXPECT_EQ(several.processes[k].pid, one.processes[k].pid) << k;
        EXPECT_EQ(several.processes[k].paths, one.processes[k].paths) << k;
    }
    EXPECT_TRUE(uses(&several.processes.front(), fixture.native("bin/tool")));
    EXPECT_TRUE(uses(&several.processes.back(), fixture.native("elsewhere/run.py")));
}

TEST(ProcessUsageTable, PathsAreMadeAbsoluteAsText)
{
    const std::optional<std::string> folder = "/home/u/project";
    const struct {
        const char* path;
        std::optional<std::string> folder;
        std::optional<std::string> expected;
    } cases[] = {
        {"venv/bin/python", folder, "/home/u/project/venv/bin/python"},
        {"./server.py", folder, "/home/u/project/server.py"},
        {"../other/./x", folder, "/home/u/other/x"},
        {"/abs//path/", folder, "/abs/path"},
        {"../../../..", folder, "/"},
        {"relative", std::nullopt, std::nullopt},
        {"/abs", std::nullopt, "/abs"},
        {"", folder, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcessUsageTable::absolutePath(c.path, c.folder), c.expected) << c.path;
    EXPECT_EQ(ProcessUsageTable::searchPath("A=1\0PATH=/a:/b\0"s), std::optional<std::string>("/a:/b"));
    EXPECT_EQ(ProcessUsageTable::searchPath("MYPATH=/a\0"s), std::nullopt);
}
