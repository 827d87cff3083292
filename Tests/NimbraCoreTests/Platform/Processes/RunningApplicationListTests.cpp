/*
 * Checks which records RunningApplicationList makes from a proc tree, mostly against made-up trees
 * instead of the machine's own. A test lays out programs, bundles, scripts or image folders in one
 * FixtureHome and process entries in a second one, whose links point into the first. The second
 * one's root and a user id go to read(), and find() picks the record of a pid from the result. The
 * last test alone looks at the real /proc, through isExecutableRunning().
 */
#include "NimbraCore/Platform/Processes/RunningApplicationList.h"

#include "TestSupport/AppImageSample.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

namespace {

// The name and the display name differ, so the expected "Editor Pro" shows that the display name
// wins over the name.
const char* infoPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>com.example.Editor</string>
<key>CFBundleName</key><string>Editor</string>
<key>CFBundleDisplayName</key><string>Editor Pro</string>
</dict></plist>)";

// A proc tree entry: <pid>/exe pointing at the executable and <pid>/stat in the kernel's layout.
void addProcess(FixtureHome& proc, int pid, const std::string& exe, const std::string& comm, char state = 'S', int parent = 1)
{
    // The link's target is only text here and need not exist: no file is ever made for the Editor
    // and Worker programs of the first test.
    proc.symlink(QString("%1/exe").arg(pid), exe);
    proc.fileWithContents(QString("%1/stat").arg(pid),
                          std::to_string(pid) + " (" + comm + ") " + state + " " + std::to_string(parent) + " 1 1\n");
}

// The result points into the given vector, so it holds only while that vector lives unchanged. It
// is null for a pid that was not listed, which is why the tests assert it before they use it.
const RunningApplication* find(const std::vector<RunningApplication>& apps, pid_t pid)
{
    const auto it = std::find_if(apps.begin(), apps.end(), [pid](const auto& a) { return a.pid == pid; });
    return it == apps.end() ? nullptr : &*it;
}

TEST(RunningApplicationListTests, ListsUserProcessesWithTheirBundles)
{
    FixtureHome home;
    home.fileWithContents("Apps/Editor.app/Contents/Info.plist", infoPlist);
    // This bundle has no Info.plist, so its name has to come from somewhere else.
    home.fileWithContents("Apps/Bare.app/Contents/MacOS/Bare", "");
    const std::string editor = home.native("Apps/Editor.app/Contents/MacOS/Editor");
    const std::string nested = home.native("Apps/Editor.app/Contents/Helpers/Worker.app/Contents/MacOS/Worker");

    FixtureHome proc;
    // The kernel adds " (deleted)" to the link of a program whose file was removed or replaced;
    // the record must hold the path without it. The command name has brackets and spaces of its
    // own: the line reads "10 (Ed) it (or) S 1", so a reader that stops at the first ")" would
    // take "it" for the state instead of "S".
    addProcess(proc, 10, editor + " (deleted)", "Ed) it (or");
    addProcess(proc, 11, nested, "Worker");
    // State Z is a zombie: the process has ended but was not yet waited for. It stays in the list,
    // marked as terminated.
    addProcess(proc, 12, home.native("Apps/Bare.app/Contents/MacOS/Bare"), "Bare", 'Z');
    addProcess(proc, 13, "/usr/bin/bash", "bash");
    proc.folder("14");                       // no executable: a kernel thread
    proc.fileWithContents("self", "");       // not a process
    proc.folder("15abc");

    const auto apps = RunningApplicationList::read(proc.url(), ::getuid());
    // The pids 10 to 13 remain. The entry "15abc" shows that a name must be a number as a whole,
    // not just begin with one.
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
    // The innermost bundle counts, not the Editor.app around it.
    EXPECT_EQ(worker->bundleURL, home.url("Apps/Editor.app/Contents/Helpers/Worker.app"));
    // Worker.app has no Info.plist, and the identifier of the enclosing Editor.app must not be
    // borrowed for it.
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

// A shell's or interpreter's process is the script its command line runs, links followed, as a
// shell in its working folder finds it; a line of "-c", code handed inline and an interactive shell
// run none. A Flatpak sandbox's process carries the sandbox's application id.
TEST(RunningApplicationListTests, TellsTheScriptAnInterpreterRunsAndTheSandboxItRunsIn)
{
    FixtureHome files;
    const FileURL differ = files.fileWithContents("usr/bin/differ", "#!/usr/bin/python3\n");
    const FileURL tool = files.fileWithContents("work/tool.sh", "#!/bin/sh\n");
    files.symlink("usr/bin/differ-link", differ.native());
    files.fileWithContents("sandbox/.flatpak-info", "[Application]\nname=org.example.Viewer\nruntime=runtime/x\n");
    // The first two fields become the process's exe link and command line; the last is the script
    // expected, with no value where none may be told.
    const struct {
        const char* name;
        std::string exe;
        std::vector<std::string> words;
        std::optional<FileURL> script;
    } cases[] = {
        {"a script as the kernel hands it", "/usr/bin/python3.11", {"/usr/bin/python3", "-u", differ.native(), "--x"}, differ},
        {"through a link", "/usr/bin/python3.11", {"python3", files.native("usr/bin/differ-link")}, differ},
        {"relative to its working folder", "/usr/bin/dash", {"/bin/sh", "./tool.sh"}, tool},
        {"a command line", "/usr/bin/dash", {"sh", "-c", differ.native() + " --x"}, std::nullopt},
        {"inline code", "/usr/bin/python3.11", {"python3", "-c", "import differ"}, std::nullopt},
        {"an interactive shell", "/usr/bin/bash", {"bash"}, std::nullopt},
        {"a script that is not there", "/usr/bin/perl", {"perl", "/nowhere/x.pl"}, std::nullopt},
        {"no interpreter", "/usr/bin/inkscape", {"inkscape", differ.native()}, std::nullopt},
    };
    FixtureHome proc;
    // Both loops count up from 30 before use, so the eight cases get the pids 31 to 38 in table
    // order. The second loop must start from the same number and keep that order, or a case would
    // be compared with another one's process.
    int pid = 30;
    for (const auto& c : cases) {
        addProcess(proc, ++pid, c.exe, "x");
        std::string cmdline;
        // The kernel ends each argument with a NUL, the last one too, so a word may hold spaces,
        // as the one after "-c" does.
        for (const std::string& word : c.words)
            cmdline += word + '\0';
        proc.fileWithContents(QString("%1/cmdline").arg(pid), cmdline);
        // Only "./tool.sh" depends on this link: it is found as work/tool.sh from here.
        proc.symlink(QString("%1/cwd").arg(pid), files.native("work"));
    }
    addProcess(proc, 50, "/app/bin/viewer", "viewer");
    // The process's root link leads to the folder with .flatpak-info, whose "name=" line gives the
    // id expected for pid 50.
    proc.symlink("50/root", files.native("sandbox"));
    const auto apps = RunningApplicationList::read(proc.url(), ::getuid());
    pid = 30;
    for (const auto& c : cases) {
        const auto* app = find(apps, ++pid);
        ASSERT_TRUE(app) << c.name;
        EXPECT_EQ(app->scriptURL, c.script) << c.name;
        EXPECT_FALSE(app->bundleID) << c.name;
    }
    const auto* viewer = find(apps, 50);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->bundleID, QString("org.example.Viewer"));
}

// A program of an AppImage runs from the image's mount (or the folder it was extracted to), never
// from the image: it is told as the image's by the runtime's environment, where the program (or the
// script an interpreter runs) lies in the folder APPDIR names, or by its parent, the runtime that
// waits for it. Another program that inherited that environment is not the image's, and a program
// in a runtime's folder whose image cannot be told is marked as such.
TEST(RunningApplicationListTests, TellsTheAppImageAProgramRunsFrom)
{
    FixtureHome files;
    const FileURL image = files.fileWithContents("Applications/Tool.AppImage", appImageBytes());
    const std::string mount = files.native("tmp/.mount_ToolAb12");
    const FileURL program = files.fileWithContents("tmp/.mount_ToolAb12/usr/bin/tool", "");
    const FileURL appRun = files.fileWithContents("tmp/.mount_ToolAb12/AppRun", "#!/bin/sh\n");
    const FileURL extracted = files.fileWithContents("tmp/appimage_extracted_0f3a/usr/bin/tool", "");
    const FileURL untold = files.fileWithContents("tmp/.mount_OtherX9/usr/bin/other", "");
    const FileURL plain = files.fileWithContents("bin/plain", "");
    using namespace std::string_literals;
    // The s suffix keeps the NULs that part the variables; as a plain C string the first literal
    // would end after HOME.
    const std::string environment = "HOME=/home/u\0APPIMAGE="s + image.native() + "\0APPDIR="s + mount + "\0OWD=/home/u\0"s;
    struct Case {
        const char* name;
        int pid;
        std::string exe;
        // Without a value no environ file is written at all, which differs from a file that lacks
        // the image's variables.
        std::optional<std::string> environ;
        int parent;
        std::optional<FileURL> appImage;
        bool untold;
    };
    // The parents matter: 63 has no image variables but is a child of 60, which runs the image
    // file itself, so it gets the image. 65 is a child of 61, a program from the image and not its
    // runtime, so it gets none. 62 has the variables, yet bin/plain lies outside the mount.
    const Case cases[] = {
        {"the runtime itself", 60, image.native(), std::nullopt, 1, std::nullopt, false},
        {"its program, told by the environment", 61, program.native(), environment, 1, image, false},
        {"a terminal it started, outside its folder", 62, plain.native(), environment, 61, std::nullopt, false},
        {"its program the runtime waits for", 63, extracted.native(), "HOME=/home/u\0"s, 60, image, false},
        {"a program of an image that cannot be told", 64, untold.native(), std::nullopt, 1, std::nullopt, true},
        {"a program started by another", 65, plain.native(), std::nullopt, 61, std::nullopt, false},
    };
    FixtureHome proc;
    for (const Case& c : cases) {
        addProcess(proc, c.pid, c.exe, "x", 'S', c.parent);
        if (c.environ)
            proc.fileWithContents(QString("%1/environ").arg(c.pid), *c.environ);
    }
    // The runtime's start script, run by a shell of the system.
    addProcess(proc, 66, "/usr/bin/dash", "AppRun");
    // The length 8 takes in the NUL after the seven characters of "/bin/sh"; without it the
    // constructor would stop before that NUL and the two words would run together.
    proc.fileWithContents("66/cmdline", std::string("/bin/sh\0", 8) + appRun.native() + '\0');
    proc.fileWithContents("66/environ", environment);

    const auto apps = RunningApplicationList::read(proc.url(), ::getuid());
    for (const Case& c : cases) {
        const auto* app = find(apps, c.pid);
        ASSERT_TRUE(app) << c.name;
        EXPECT_EQ(app->appImageURL, c.appImage) << c.name;
        EXPECT_EQ(app->inUntoldAppImage, c.untold) << c.name;
        EXPECT_EQ(app->parentPID, c.parent) << c.name;
    }
    const auto* script = find(apps, 66);
    ASSERT_TRUE(script);
    // Its parent is 1 and its program is /usr/bin/dash, so only the script's place inside APPDIR
    // can lead to the image.
    EXPECT_EQ(script->appImageURL, image) << "the script it runs lies in the image's folder";
}

TEST(RunningApplicationListTests, ReadsOneVariableOfAProcesssEnvironment)
{
    FixtureHome proc;
    proc.folder("40");
    // The neighbours catch loose matching: a search for the bare text would find XDISPLAY and give
    // ":9", and a match by prefix could take DISPLAY_EXTRA.
    const char environ[] = "XDISPLAY=:9\0DISPLAY=:3.0\0DISPLAY_EXTRA=x\0";
    // The size less one drops the NUL the compiler adds but keeps the one written after the last
    // variable.
    proc.fileWithContents("40/environ", std::string(environ, sizeof environ - 1));
    EXPECT_EQ(RunningApplicationList::environmentValue(40, "DISPLAY", proc.url()), QByteArray(":3.0"));
    EXPECT_FALSE(RunningApplicationList::environmentValue(40, "WAYLAND_DISPLAY", proc.url()));
    // There is no folder for pid 41: a missing process gives no value, just as a missing variable
    // does.
    EXPECT_FALSE(RunningApplicationList::environmentValue(41, "DISPLAY", proc.url()));
}

TEST(RunningApplicationListTests, LeavesOutOtherUsers)
{
    FixtureHome proc;
    addProcess(proc, 20, "/usr/bin/bash", "bash");
    // The fixture's entries belong to the user running the test, so the next user id matches none
    // of them.
    EXPECT_TRUE(RunningApplicationList::read(proc.url(), ::getuid() + 1).empty());
    // A proc root that does not exist gives an empty list.
    EXPECT_TRUE(RunningApplicationList::read(proc.url("missing"), ::getuid()).empty());
}

TEST(RunningApplicationListTests, FindsThisProcessInTheRealProcTree)
{
    char self[4096] = {};
    // readlink() writes no end mark, so the buffer is zeroed and one byte is held back for it.
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
    EXPECT_TRUE(RunningApplicationList::isExecutableRunning(FileURL::fromNative(self)));
    FixtureHome home;
    // A link to the program's folder gives the same file a second path, which must be recognised
    // as running too.
    const FileURL viaLink = home.symlink("bin", FileURL::fromNative(self).deletingLastComponent().native());
    EXPECT_TRUE(RunningApplicationList::isExecutableRunning(viaLink.appendingNative(FileURL::fromNative(self).lastComponentNative())));
    EXPECT_FALSE(RunningApplicationList::isExecutableRunning(FileURL::fromPath("/nonexistent/KorvaneMenuBar")));
}

} // namespace
