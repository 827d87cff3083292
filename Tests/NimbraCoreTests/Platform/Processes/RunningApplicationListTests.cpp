#include "NimbraCore/Platform/Processes/RunningApplicationList.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

const char* infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Editor</string>
<key>CFBundleName</key><string>Editor</string>
<key>CFBundleDisplayName</key><string>Editor Pro</string>
</dict></plist>)";

// A proc tree entry: <pid>/exe pointing at the executable and <pid>/stat in the kernel's layout.
void addProcess(FixtureHome& proc, int pid, const std::string& exe, const std::string& comm, char state = 'S')
{
    proc.symlink(QString("%1/exe").arg(pid), exe);
    proc.fileWithContents(QString("%1/stat").arg(pid), std::to_string(pid) + " (" + comm + ") " + state + " 1 1 1\n");
}

const RunningApplication* find(const std::vector<RunningApplication>& apps, pid_t pid)
{
    const auto it = std::find_if(apps.begin(), apps.end(), [pid](const auto& a) { return a.pid == pid; });
    return it == apps.end() ? nullptr : &*it;
}

TEST(RunningApplicationListTests, ListsUserProcessesWithTheirBundles)
{
    FixtureHome home;
    home.fileWithContents("Apps/Editor.app/Contents/Info.plist", infoPlist);
    home.fileWithContents("Apps/Bare.app/Contents/MacOS/Bare", "");
    const std::string editor = home.native("Apps/Editor.app/Contents/MacOS/Editor");
    const std::string nested = home.native("Apps/Editor.app/Contents/Helpers/Worker.app/Contents/MacOS/Worker");

    FixtureHome proc;
    addProcess(proc, 10, editor + " (deleted)", "Ed) it (or");
    addProcess(proc, 11, nested, "Worker");
    addProcess(proc, 12, home.native("Apps/Bare.app/Contents/MacOS/Bare"), "Bare", 'Z');
    addProcess(proc, 13, "/usr/bin/bash", "bash");
    proc.folder("14");                       // no executable: a kernel thread
    proc.fileWithContents("self", "");       // not a process
    proc.folder("15abc");

    const auto apps = RunningApplicationList::read(proc.url(), ::getuid());
    ASSERT_EQ(apps.size(), 4u);

    const auto* app = find(apps, 10);
    ASSERT_TRUE(app);
    EXPECT_EQ(app->executableURL, FileURL::fromNative(editor));
    EXPECT_EQ(app->bundleURL, home.url("Apps/Editor.app"));
    EXPECT_EQ(app->bundleID, QString("com.example.Editor"));
    EXPECT_EQ(app->localizedName, QString("Editor Pro"));
    EXPECT_FALSE(app->isTerminated);

    const auto* worker = find(apps, 11);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->bundleURL, home.url("Apps/Editor.app/Contents/Helpers/Worker.app"));
    EXPECT_FALSE(worker->bundleID);
    EXPECT_EQ(worker->localizedName, QString("Worker"));

    const auto* bare = find(apps, 12);
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->isTerminated);
    EXPECT_EQ(bare->localizedName, QString("Bare"));

    const auto* shell = find(apps, 13);
    ASSERT_TRUE(shell);
    EXPECT_FALSE(shell->bundleURL);
    EXPECT_EQ(shell->localizedName, QString("bash"));
}

TEST(RunningApplicationListTests, LeavesOutOtherUsers)
{
    FixtureHome proc;
    addProcess(proc, 20, "/usr/bin/bash", "bash");
    EXPECT_TRUE(RunningApplicationList::read(proc.url(), ::getuid() + 1).empty());
    EXPECT_TRUE(RunningApplicationList::read(proc.url("missing"), ::getuid()).empty());
}

TEST(RunningApplicationListTests, FindsThisProcessInTheRealProcTree)
{
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_TRUE(RunningApplicationList::isExecutableRunning(FileURL::fromNative(self)));
    FixtureHome home;
    const FileURL viaLink = home.symlink("bin", FileURL::fromNative(self).deletingLastComponent().native());
    EXPECT_TRUE(RunningApplicationList::isExecutableRunning(viaLink.appendingNative(FileURL::fromNative(self).lastComponentNative())));
    EXPECT_FALSE(RunningApplicationList::isExecutableRunning(FileURL::fromPath("/nonexistent/KorvaneMenuBar")));
}

} // namespace
