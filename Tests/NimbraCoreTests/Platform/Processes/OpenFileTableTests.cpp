/*
 * Builds small proc trees in a fixture folder, one folder per pid with fd and cwd links and a
 * cmdline file, and checks which paths OpenFileTable takes from them. The link targets there name
 * nothing the tests create, so the expected answers are the links' own text. holdsOpen works apart
 * from those trees, on a list its caller hands in. The last test gives HeldFilesReading a counting
 * function and lets four threads ask for its result.
 */
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

TEST(OpenFileTable, ReadsThePathsProcessesHoldOpen)
{
    FixtureHome proc;
    proc.symlink("101/fd/3", "/home/u/.local/state/app/app.log");
    // Link text that is no absolute path, or that carries the kernel's mark for a removed file,
    // drops out: of the five links, fd 3 of 101 and fd 0 of 202 are left.
    proc.symlink("101/fd/4", "socket:[4711]");
    proc.symlink("101/fd/5", "/home/u/old.log (deleted)");
    proc.symlink("202/fd/0", "/dev/pts/1");
    proc.symlink("self/fd/9", "/not/a/process");
    proc.folder("303"); // no fd folder: a process of another user
    auto open = OpenFileTable(proc.url()).openFiles();
    std::sort(open.begin(), open.end());
    EXPECT_EQ(open, (std::vector<FileURL>{FileURL::fromPath("/dev/pts/1"),
                                          FileURL::fromPath("/home/u/.local/state/app/app.log")}));
}

TEST(OpenFileTable, AFolderHoldsWhatIsOpenInsideIt)
{
    FixtureHome home;
    const FileURL logs = home.folder("app/logs");
    const FileURL other = home.folder("app/logs-old");
    home.symlink("linked", "app");
    // Only the folder exists, not today.log: the answer comes from the path in this list, not from
    // a file on disk.
    const std::vector<FileURL> open{logs.appending("today.log")};
    EXPECT_TRUE(OpenFileTable::holdsOpen(logs, open));
    EXPECT_TRUE(OpenFileTable::holdsOpen(logs.appending("today.log"), open));
    EXPECT_TRUE(OpenFileTable::holdsOpen(home.url("linked/logs"), open)) << "compared with its links resolved";
    EXPECT_FALSE(OpenFileTable::holdsOpen(other, open));
    EXPECT_FALSE(OpenFileTable::holdsOpen(logs, {}));
}

// What processes are busy with adds their working folders and the absolute paths their command
// lines name; the open files alone leave both out.
TEST(OpenFileTable, HeldPathsAddWorkingFoldersAndCommandLinePaths)
{
    using namespace std::string_literals;
    FixtureHome proc;
    proc.symlink("101/fd/3", "/tmp/ccAb12.s");
    proc.symlink("101/cwd", "/home/u/project");
    proc.symlink("202/cwd", "/tmp/apt-dpkg-install-Xy (deleted)");
    proc.symlink("303/cwd", "relative");
    // Arguments end in NUL bytes, which the s suffix keeps inside the string. The two absolute
    // paths count, the two options do not.
    proc.fileWithContents("404/cmdline", "/usr/bin/dpkg\0--unpack\0--recursive\0/tmp/apt-dpkg-install-Q1\0"s);
    // The last argument has no closing NUL and must still count; the relative out.o does not.
    proc.fileWithContents("505/cmdline", "as\0-o\0out.o\0/tmp/ccAb12.s"s);
    proc.fileWithContents("self/cmdline", "/not/a/process"s);
    auto held = OpenFileTable(proc.url()).heldPaths();
    std::sort(held.begin(), held.end());
    // ccAb12.s stands twice because 101 holds it open and 505 names it: duplicates are kept.
    EXPECT_EQ(held, (std::vector<FileURL>{FileURL::fromPath("/home/u/project"), FileURL::fromPath("/tmp/apt-dpkg-install-Q1"),
                                          FileURL::fromPath("/tmp/ccAb12.s"), FileURL::fromPath("/tmp/ccAb12.s"),
                                          FileURL::fromPath("/usr/bin/dpkg")}));
    EXPECT_EQ(OpenFileTable(proc.url()).openFiles(), std::vector<FileURL>{FileURL::fromPath("/tmp/ccAb12.s")});
    // One pass gives both answers, each as its own call gives it.
    const OpenFileTable::Holdings both = OpenFileTable(proc.url()).holdings();
    EXPECT_EQ(both.openFiles, OpenFileTable(proc.url()).openFiles());
    EXPECT_EQ(both.heldPaths, OpenFileTable(proc.url()).heldPaths());
}

// The scan's shared reading reads once, however many threads ask at the same time.
TEST(HeldFilesReading, ReadsOnceForEveryCaller)
{
    std::atomic<int> reads = 0;
    const HeldFilesReading reading([&reads] {
        ++reads;
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // lets the other callers arrive meanwhile
        return OpenFileTable::Holdings{{FileURL::fromPath("/tmp/a.log")}, {FileURL::fromPath("/tmp")}};
    });
    std::vector<const OpenFileTable::Holdings*> seen(4);
    {
        // Leaving this block joins the threads, so the pointers are written before they are read
        // below.
        std::vector<std::jthread> callers;
        for (auto& answer : seen)
            callers.emplace_back([&reading, &answer] { answer = &reading.get(); });
    }
    EXPECT_EQ(reads, 1);
    for (const OpenFileTable::Holdings* answer : seen) {
        ASSERT_EQ(answer, seen.front());
        EXPECT_EQ(answer->openFiles, std::vector<FileURL>{FileURL::fromPath("/tmp/a.log")});
    }
}
