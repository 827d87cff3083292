#include "NimbraCore/Infrastructure/Processes/ProcessesInUse.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

ProcessUsageReading readingOf(std::vector<ProcessUsage> processes)
{
    return {true, std::move(processes)};
}

CleanupCandidate candidateAt(const FileURL& url)
{
    CleanupCandidate candidate;
    candidate.id = QUuid::createUuid();
    candidate.displayName = url.lastComponent();
    candidate.url = url;
    candidate.allocatedBytes = 4096;
    return candidate;
}

} // namespace

// An item is in use when what a process uses is the item or lies inside it, whether the path names it
// as the item's path does, in another case, or through the real folders behind a link above it.
TEST(ProcessesInUse, WhatAProcessUsesInsideTheItemKeepsIt)
{
    FixtureHome fixture;
    const FileURL project = fixture.folder("project");
    fixture.folder("project/venv/bin");
    fixture.folder("project/venv2");
    fixture.symlink("linked", fixture.native("project"));
    const std::string python = fixture.native("project/venv/bin/python");
    // 44 comes after 42 though its path sorts before; 45's folder only begins like the item's.
    const ProcessesInUse inUse(readingOf({{7, "bash", {fixture.native("project")}},
                                          {42, "python", {"/usr/bin/python3.11", python}},
                                          {43, "python", {python}},
                                          {44, "editor", {fixture.native("project/venv/a.txt")}},
                                          {45, "editor", {fixture.native("project/venv-old/b.txt")}}}));

    const struct {
        FileURL item;
        std::optional<pid_t> user;
    } cases[] = {
        {project.appending("venv"), 42},            // the first process that uses something inside it
        {project.appending("venv/bin/python"), 42}, // the path itself
        {project.appending("VENV"), 42},            // a variant in case
        {fixture.url("linked/venv"), 42},           // a folder above it is a link
        {project.appending("venv2"), std::nullopt}, // a name that only begins alike
        {project.appending("venv-old"), 45},
        {project.appending("venv/lib"), std::nullopt},
        {project, 7},                               // a working folder is the item itself
    };
    for (const auto& c : cases) {
        const auto user = inUse.userOf(c.item);
        EXPECT_EQ(user ? std::optional(user->pid) : std::nullopt, c.user) << c.item.native();
    }
}

// Removing a link takes the link alone: what it leads to being in use does not keep it.
TEST(ProcessesInUse, AnItemThatIsALinkIsNotFollowed)
{
    FixtureHome fixture;
    fixture.folder("target/lib");
    const FileURL link = fixture.symlink("Trash/files/link", fixture.native("target"));
    const ProcessesInUse inUse(readingOf({{9, "app", {fixture.native("target/lib/x.so")}}}));
    EXPECT_EQ(inUse.userOf(link), std::nullopt);
    EXPECT_TRUE(inUse.userOf(fixture.url("target")).has_value());
}

// The outcome names the process; a table that could not be read keeps every item, while a table
// read with nothing in the item lets it go.
TEST(ProcessesInUse, KeptOutcomeNamesTheProcessAndAnUnreadTableKeepsEverything)
{
    const FileURL cache = FileURL::fromPath(QStringLiteral("/home/u/.npm/_npx/1415"));
    const CleanupCandidate candidate = candidateAt(cache);

    const ProcessesInUse serving(readingOf({{4242, "node", {"/home/u/.npm/_npx/1415/node_modules/.bin/http-server"}}}));
    const auto kept = serving.keptOutcome(candidate);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, OutcomeStatus::skipped);
    EXPECT_EQ(kept->reclaimedBytes, 0);
    EXPECT_EQ(kept->message, QStringLiteral("In use by a running process (node, PID 4242): /home/u/.npm/_npx/1415"));

    EXPECT_EQ(ProcessesInUse(readingOf({{1, "bash", {"/home/u"}}})).keptOutcome(candidate), std::nullopt)
        << "a working folder above the item does not keep it";
    EXPECT_EQ(ProcessesInUse(readingOf({})).keptOutcome(candidate), std::nullopt);

    const auto unread = ProcessesInUse(ProcessUsageReading{}).keptOutcome(candidate);
    ASSERT_TRUE(unread.has_value());
    EXPECT_EQ(unread->status, OutcomeStatus::skipped);
    EXPECT_EQ(unread->message, QString::fromLatin1(ProcessesInUse::unreadableTableText) + cache.path());
}

// Items that follow a reading closely share it; one that comes later than the reading's age sees a
// process started meanwhile.
TEST(ProcessesInUse, ARecentReadingServesTheItemsThatFollowItUntilItIsTooOld)
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now{};
    int readings = 0;
    ProcessesInUse::Recent recent(
        [&] {
            ++readings;
            return ProcessUsageReading{true, {{readings, "server", {"/home/u/.cache/app/socket"}}}};
        },
        1000ms, [&] { return now; });
    const FileURL cache = FileURL::fromPath(QStringLiteral("/home/u/.cache/app"));
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 1);
    now += 1000ms;
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 1) << "within its age";
    now += 1ms;
    EXPECT_EQ(recent.current()->userOf(cache)->pid, 2);
    EXPECT_EQ(readings, 2);
}

namespace {

using namespace std::string_literals;

std::string nul(std::initializer_list<std::string> arguments)
{
    std::string text;
    for (const std::string& argument : arguments)
        text += argument + '\0';
    return text;
}

std::optional<pid_t> userPid(const ProcessesInUse& inUse, const FileURL& item)
{
    const auto user = inUse.userOf(item);
    return user ? std::optional(user->pid) : std::nullopt;
}

} // namespace

// A path may sit inside one argument among other words, or in the environment: each shape a
// program is started with keeps the folder it names. A process whose working folder cannot be read
// (another user's) still names its absolute paths, and its relative ones count for any folder
// whose last names begin them.
TEST(ProcessesInUse, EveryShapeOfACommandLineAndItsSearchPathsKeepsWhatItNames)
{
    FixtureHome fixture;
    const FileURL project = fixture.folder("home/project");
    const std::string downloads = fixture.native("home/Downloads");
    fixture.folder("proc");
    const auto process = [&](int pid, const std::string& commandLine, bool withFolder) {
        const QString folder = QStringLiteral("proc/%1/").arg(pid);
        fixture.fileWithContents(folder + "cmdline", commandLine);
        if (withFolder)
            fixture.symlink(folder + "cwd", project.native());
    };
    process(301, nul({"sh", "-c", "'http-server' served -p 8080"}), true);   // how npm starts a script
    process(302, "npm exec http-server built\0\0\0\0"s, true);                 // a title rewritten
    process(303, nul({"python3", "-m", "http.server", "--directory=public"}), true);
    process(304, nul({"qemu-system-x86_64", "-m", "2048", "-drive", "file=" + downloads + "/disk.qcow2,if=virtio"}), false);
    process(305, nul({"java", "-cp", "lib/x.jar:classes", "Main"}), true);
    process(306, nul({"python3", "app.py"}), false);
    fixture.fileWithContents("proc/306/environ", "HOME=/home/u\0PYTHONPATH="s + project.native() + "/venv/lib/site-packages\0"s);
    process(307, nul({"./target/release/server", "--port", "80"}), false); // another user's, run from the project
    const ProcessesInUse inUse(ProcessUsageTable(fixture.url("proc"), std::nullopt).read());

    const struct {
        FileURL item;
        std::optional<pid_t> user;
    } cases[] = {
        {project.appending("served"), 301},
        {project.appending("built"), 302},
        {project.appending("public"), 303},
        {fixture.url("home/Downloads/disk.qcow2"), 304},
        {project.appending("lib"), 305},
        {project.appending("classes"), 305},
        {project.appending("venv"), 306},
        {project.appending("target"), 307},
        {fixture.url("home/elsewhere/target"), 307}, // where another user's process runs from is unknown
        {project.appending("unrelated"), std::nullopt},
        {project.appending("release"), std::nullopt}, // a name inside the relative path, not its beginning
        {fixture.url("home/Downloads/other.iso"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(userPid(inUse, c.item), c.user) << c.item.native();
}

// A lock (/proc/locks names the locked file by device and inode for every user's processes) held
// by a process whose open files cannot be read keeps the item that holds the file, saying so; one
// held by a process whose open files were read is told by those, and a lock elsewhere keeps nothing.
TEST(ProcessesInUse, ALockAProcessOfAnotherUserHoldsKeepsTheItemThatHoldsTheFile)
{
    FixtureHome fixture;
    const FileURL image = fixture.file("home/Downloads/vm/disk.qcow2", 4096);
    const FileURL other = fixture.file("home/Downloads/other/notes.bin", 4096);
    struct stat st {};
    ASSERT_EQ(::lstat(image.c_str(), &st), 0);
    const std::string device = QStringLiteral("%1:%2:").arg(major(st.st_dev), 2, 16, QLatin1Char('0'))
                                   .arg(minor(st.st_dev), 2, 16, QLatin1Char('0')).toStdString();
    const auto lockLine = [&](int id, int holder, ino_t inode) {
        return std::to_string(id) + ": POSIX  ADVISORY  WRITE " + std::to_string(holder) + " " + device
            + std::to_string(inode) + " 0 EOF\n";
    };
    fixture.fileWithContents("proc/1/cmdline", nul({"/sbin/init"}));
    fixture.folder("proc/5/fd"); // a process of the user's own: its open files are read
    fixture.fileWithContents("proc/locks", lockLine(1, 4242, st.st_ino) + "1: -> POSIX  ADVISORY  WRITE 77 " + device
                                               + "1 0 EOF\n" + lockLine(2, 5, st.st_ino + 1000000));

    const ProcessesInUse inUse(ProcessUsageTable(fixture.url("proc"), std::nullopt).read());
    const auto kept = inUse.keptOutcome(candidateAt(fixture.url("home/Downloads/vm")));
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->status, OutcomeStatus::skipped);
    EXPECT_EQ(kept->message, QString::fromLatin1(ProcessesInUse::lockedText) + QStringLiteral("PID 4242): ")
                                 + fixture.url("home/Downloads/vm").path());
    EXPECT_TRUE(inUse.keptOutcome(candidateAt(image)).has_value()) << "the locked file itself";
    EXPECT_FALSE(inUse.keptOutcome(candidateAt(other.deletingLastComponent())).has_value());
}

// A process that works through a bind mount names the alias; an item is kept all the same, and
// one reached through a bind mount is kept while a process holds the folder it shows.
TEST(ProcessesInUse, APathThroughAnotherMountCountsForTheFolderItShows)
{
    const std::string own = "20 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                            "31 20 8:2 /home/u/.cache/app /srv/app\\040view rw - ext4 /dev/sda2 rw\n";
    const std::string container = "60 1 0:61 / / rw - overlay overlay rw\n"
                                  "61 60 8:2 /home/u/project /app rw - ext4 /dev/sda2 rw\n";
    FixtureHome proc;
    proc.fileWithContents("self/mountinfo", own);
    proc.fileWithContents("7/mountinfo", own);
    proc.symlink("7/fd/3", "/srv/app view/socket");
    proc.fileWithContents("8/mountinfo", container);
    proc.symlink("8/cwd", "/app");
    proc.symlink("9/fd/4", "/home/u/.local/share/data/x.db");
    proc.fileWithContents("9/mountinfo", own);
    const ProcessesInUse inUse(ProcessUsageTable(proc.url(), std::nullopt).read());

    const struct {
        const char* item;
        std::optional<pid_t> user;
    } cases[] = {
        {"/home/u/.cache/app", 7},  // the process names the bind mount
        {"/home/u/project", 8},     // a container's folder
        {"/srv/app view/socket", 7},
        {"/home/u/.cache", 7},
        {"/home/u/.local/share/data", 9},
        {"/home/u/.cache/other", std::nullopt},
        {"/app", 8},                // as this process names it too, had it the same mount
    };
    for (const auto& c : cases)
        EXPECT_EQ(userPid(inUse, FileURL::fromNative(c.item)), c.user) << c.item;
}

// Korvane's own programs (its tray helper keeps the font cache mapped) never keep an item, told
// by their executable: another program of the same name still does.
TEST(ProcessesInUse, KorvanesOwnProgramsKeepNothing)
{
    FixtureHome proc;
    const std::string fonts = "/home/u/.cache/fontconfig/0a1b-le64.cache-8";
    proc.symlink("11/exe", "/opt/korvane/bin/KorvaneMenuBar");
    proc.fileWithContents("11/comm", "KorvaneMenuBar\n");
    proc.symlink("11/fd/5", fonts);
    proc.symlink("12/exe", "/home/u/bin/KorvaneMenuBar");
    proc.fileWithContents("12/comm", "KorvaneMenuBar\n");
    proc.symlink("12/fd/5", fonts);
    const FileURL cache = FileURL::fromNative("/home/u/.cache/fontconfig");

    const ProcessesInUse own(ProcessUsageTable(proc.url(), std::nullopt, {"/opt/korvane/bin/KorvaneMenuBar"}).read());
    EXPECT_EQ(userPid(own, cache), 12);
    FixtureHome::removeTree(proc.path() + QStringLiteral("/12"));
    const ProcessesInUse alone(ProcessUsageTable(proc.url(), std::nullopt, {"/opt/korvane/bin/KorvaneMenuBar"}).read());
    EXPECT_EQ(alone.keptOutcome(candidateAt(cache)), std::nullopt);
}
