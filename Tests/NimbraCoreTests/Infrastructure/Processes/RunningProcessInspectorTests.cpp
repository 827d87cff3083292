/*
 * Checks how running processes are read from a proc-style folder tree and how the executable paths
 * found there answer whether an app or tool is running. FakeProc lays out such a tree on disk and
 * hands out an enumerator, a callable that reads the tree when it is called. Path capture, pid
 * lookup and merging take that callable, so their results do not depend on what the machine runs.
 * SeesThisProgram reads the live process table instead, and the folder and name checks get plain
 * sets of paths.
 */
#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "TestSupport/FixtureHome.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

namespace {

// A small proc tree: processes with a readable exe link, one whose binary was replaced, one only
// known by its command line, and entries that must be left out.
class FakeProc {
public:
    FakeProc()
    {
        proc_.symlink("100/exe", "/Applications/foo.app/Contents/MacOS/Foo");
        // The real id, first on the Uid line, differs from the three after it, so reading the
        // wrong column would give 4243 instead of 4242.
        proc_.fileWithContents("100/status", "Name:\tFoo\nUmask:\t0022\nUid:\t4242\t4243\t4243\t4243\nGid:\t0\t0\t0\t0\n");
        // An owner that is not a number leaves the owner empty but must not drop the process: 200
        // is still listed.
        proc_.fileWithContents("200/status", "Name:\tollama\nUid:\tnobody\n");
        // The " (deleted)" suffix has to be cut off, so this process counts as /usr/bin/ollama.
        proc_.symlink("200/exe", "/usr/bin/ollama (deleted)");
        // The explicit length keeps the NUL separators: 19 characters of path, a NUL, 6 of flag
        // and a NUL make 27. Without it the string would end at the first NUL.
        proc_.fileWithContents("300/cmdline", std::string("/opt/tool/bin/agent\0--flag\0", 27));
        // With no exe link and no absolute path in its command line, this process is left out.
        proc_.fileWithContents("400/cmdline", std::string("relative-name\0", 14));
        proc_.folder("500");
        proc_.symlink("600/exe", "/Applications/FooBar.app/Contents/MacOS/FooBar");
        // A name that is not a number is no process, even though this link leads to 100, which
        // would otherwise be found twice.
        proc_.symlink("self", "100");
        proc_.fileWithContents("meminfo", "MemTotal: 1 kB\n");
    }
    RunningProcessInspector::Enumerator enumerator() const
    {
        // The root is captured by value, so the callable does not refer back to this object.
        const FileURL root = proc_.url();
        return [root] { return ProcFsProcessTable(root).enumerate(); };
    }

private:
    FixtureHome proc_;
};

} // namespace

TEST(RunningProcessInspector, ReadsExecutablesFromTheProcTree)
{
    FakeProc proc;
    const QSet<QString> expected{"/Applications/foo.app/Contents/MacOS/Foo", "/usr/bin/ollama", "/opt/tool/bin/agent",
                                 "/Applications/FooBar.app/Contents/MacOS/FooBar"};
    EXPECT_EQ(RunningProcessInspector::captureExecutablePaths(proc.enumerator()), expected);

    using PIDs = std::vector<pid_t>;
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/Applications/Foo.app"), proc.enumerator()), PIDs{100})
        << "keys are case-folded";
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/Applications/./Foo.app/"), proc.enumerator()), PIDs{100});
    // "/Applications/Foo" is a plain string prefix of FooBar.app and, case aside, of foo.app, but
    // matching goes by whole path components.
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/Applications/Foo"), proc.enumerator()), PIDs{});
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/usr/bin/ollama"), proc.enumerator()), PIDs{})
        << "only executables strictly inside";

    // A proc folder that does not exist gives an empty result rather than a failure.
    FixtureHome missing;
    EXPECT_TRUE(RunningProcessInspector::captureExecutablePaths(
                    [&] { return ProcFsProcessTable(missing.url("none")).enumerate(); })
                    .isEmpty());
}

// Whose each process is: the real user id of its status file; none where that cannot be read.
TEST(RunningProcessInspector, ReadsEachProcessOwner)
{
    FakeProc proc;
    std::map<pid_t, std::optional<uid_t>> owners;
    for (const RunningProcessEntry& entry : proc.enumerator()())
        owners[entry.pid] = entry.owner;
    // Comparing whole maps also proves that 400, 500 and "self" gave no entry, and the order of
    // enumeration does not matter.
    const std::map<pid_t, std::optional<uid_t>> expected{
        {100, 4242}, {200, std::nullopt}, {300, std::nullopt}, {600, std::nullopt}};
    EXPECT_EQ(owners, expected);
}

TEST(RunningProcessInspector, SeesThisProgram)
{
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    ASSERT_FALSE(self.isEmpty());
    EXPECT_TRUE(RunningProcessInspector::captureExecutablePaths().contains(self));
}

TEST(RunningProcessInspector, RunningExecutableInsideAFolder)
{
    // The lower-case "foo.app" matches only if case is folded, while FooBar.app must not count as
    // inside Foo.
    const QSet<QString> running{"/applications/foo.app/Contents/MacOS/Foo", "/Applications/FooBar.app/Contents/MacOS/FooBar"};
    struct Case {
        const char* folder;
        QSet<QString> paths;
        bool expected;
    };
    // Unlike runningPIDs, a path equal to the folder itself counts here. The root holds every
    // absolute path, yet an empty set still answers false.
    const std::vector<Case> cases{
        {"/Applications/Foo.app", running, true},
        {"/Applications/./Foo.app/", running, true},
        {"/Applications/Sub/../Foo.app", running, true},
        {"/Applications/Foo", running, false},
        {"/Applications/Foo.app", {"/Applications/Foo.app"}, true},
        {"/", running, true},
        {"/Applications/Foo.app", {}, false},
        {"/", {}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunningProcessInspector::hasRunningExecutable(FileURL::fromPath(c.folder), c.paths), c.expected) << c.folder;
}

TEST(RunningProcessInspector, RunningExecutableByName)
{
    const QSet<QString> lower{"/Applications/Foo.app/Contents/MacOS/foo"};
    EXPECT_FALSE(RunningProcessInspector::isRunning("Foo", lower)) << "names compare case-sensitively";
    EXPECT_TRUE(RunningProcessInspector::isRunning("Foo", {"/Applications/Foo.app/Contents/MacOS/Foo"}));
    // The name has é as one code point, the path has e followed by a combining accent, so a
    // bytewise comparison would fail.
    EXPECT_TRUE(RunningProcessInspector::isRunning(QString::fromUtf8("Caf\xC3\xA9"), {QString::fromUtf8("/x/Cafe\xCC\x81")}))
        << "canonically equivalent names match";
    // The name must equal the whole last path component; a shared beginning is not enough.
    EXPECT_FALSE(RunningProcessInspector::isRunning("ollama", {"/usr/bin/ollama-runner"}));
    EXPECT_FALSE(RunningProcessInspector::isRunning("Foo", {}));
}

TEST(RunningProcessInspector, MergeKeepsAppsAndAddsPaths)
{
    FakeProc proc;
    RunningAppsSnapshot snapshot;
    snapshot.apps.push_back({QString("com.example.app"), "App", std::nullopt, std::nullopt});
    snapshot.executablePaths = {"/already/there"};
    const RunningAppsSnapshot merged = RunningProcessInspector::merged(snapshot, proc.enumerator());
    EXPECT_EQ(merged.apps, snapshot.apps);
    EXPECT_TRUE(merged.executablePaths.contains("/already/there"));
    EXPECT_TRUE(merged.executablePaths.contains("/usr/bin/ollama"));
    // Four paths from the tree and the one already held make five.
    EXPECT_EQ(merged.executablePaths.size(), 5);
}

// The merged snapshot keeps every user's executables (an uninstall asks about all of them) and
// notes those that only other users run: the user's own view leaves just those out. A path the
// user runs too, one of an owner that could not be read, and one the snapshot already held stay
// the user's.
TEST(RunningProcessInspector, MergeNotesWhatOnlyOtherUsersRun)
{
    // Passing the user id in keeps the outcome independent of the account running the tests.
    const uid_t self = 1000;
    const uid_t other = 1001;
    // bash is listed with the user first and vlc with the other user first, so the result must not
    // depend on the order of entries.
    const std::vector<RunningProcessEntry> table{{1, "/usr/lib/firefox-esr/firefox-esr", other},
                                                 {2, "/usr/bin/bash", self},
                                                 {3, "/usr/bin/bash", other},
                                                 {4, "/usr/bin/vlc", other},
                                                 {5, "/usr/bin/vlc", self},
                                                 {6, "/usr/sbin/unknown-owner", std::nullopt},
                                                 {7, "/opt/given/tool", other}};
    RunningAppsSnapshot snapshot;
    snapshot.executablePaths = {"/opt/given/tool"};
    const RunningAppsSnapshot merged = RunningProcessInspector::merged(snapshot, [&] { return table; }, self);
    // Seven entries hold five distinct paths, as bash and vlc appear twice; the given path is
    // already among them.
    EXPECT_EQ(merged.executablePaths.size(), 5);
    EXPECT_EQ(merged.othersOnlyExecutablePaths, QSet<QString>{"/usr/lib/firefox-esr/firefox-esr"});
    const RunningAppsSnapshot own = merged.usersOwn();
    EXPECT_EQ(own.executablePaths, (QSet<QString>{"/usr/bin/bash", "/usr/bin/vlc", "/usr/sbin/unknown-owner", "/opt/given/tool"}));
    EXPECT_TRUE(own.othersOnlyExecutablePaths.isEmpty());
}
