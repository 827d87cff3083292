#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "TestSupport/FixtureHome.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A small proc tree: processes with a readable exe link, one whose binary was replaced, one only
// known by its command line, and entries that must be left out.
class FakeProc {
public:
    FakeProc()
    {
        proc_.symlink("100/exe", "/Applications/foo.app/Contents/MacOS/Foo");
        proc_.symlink("200/exe", "/usr/bin/ollama (deleted)");
        proc_.fileWithContents("300/cmdline", std::string("/opt/tool/bin/agent\0--flag\0", 27));
        proc_.fileWithContents("400/cmdline", std::string("relative-name\0", 14));
        proc_.folder("500");
        proc_.symlink("600/exe", "/Applications/FooBar.app/Contents/MacOS/FooBar");
        proc_.symlink("self", "100");
        proc_.fileWithContents("meminfo", "MemTotal: 1 kB\n");
    }
    RunningProcessInspector::Enumerator enumerator() const
    {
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
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/Applications/Foo"), proc.enumerator()), PIDs{});
    EXPECT_EQ(RunningProcessInspector::runningPIDs(FileURL::fromPath("/usr/bin/ollama"), proc.enumerator()), PIDs{})
        << "only executables strictly inside";

    FixtureHome missing;
    EXPECT_TRUE(RunningProcessInspector::captureExecutablePaths(
                    [&] { return ProcFsProcessTable(missing.url("none")).enumerate(); })
                    .isEmpty());
}

TEST(RunningProcessInspector, SeesThisProgram)
{
    const QString self = QFileInfo("/proc/self/exe").symLinkTarget();
    ASSERT_FALSE(self.isEmpty());
    EXPECT_TRUE(RunningProcessInspector::captureExecutablePaths().contains(self));
}

TEST(RunningProcessInspector, RunningExecutableInsideAFolder)
{
    const QSet<QString> running{"/applications/foo.app/Contents/MacOS/Foo", "/Applications/FooBar.app/Contents/MacOS/FooBar"};
    struct Case {
        const char* folder;
        QSet<QString> paths;
        bool expected;
    };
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
    EXPECT_TRUE(RunningProcessInspector::isRunning(QString::fromUtf8("Caf\xC3\xA9"), {QString::fromUtf8("/x/Cafe\xCC\x81")}))
        << "canonically equivalent names match";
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
    EXPECT_EQ(merged.executablePaths.size(), 5);
}
