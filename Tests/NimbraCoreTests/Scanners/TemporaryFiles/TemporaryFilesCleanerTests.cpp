/*
 * Runs the temporary files cleaner against a throwaway tree in which `sys` plays the system root
 * and `sys/tmp` the scanned folder, and checks what a scan offers and what a clean then removes,
 * skips or refuses. Running programs come from two fakes: a process list and a `proc` folder of
 * links and command lines. Most tests lay out entries first, then build a cleaner, scan, and
 * compare names, sizes and messages; several hand the same items to a clean, which has to reach
 * the same verdict by itself. The default trash function only records what it is given, so an item
 * "moved" in these tests still lies on disk afterwards.
 */
#include "NimbraCore/Scanners/TemporaryFiles/TemporaryFilesCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Processes/HeldFilesReading.h"
#include "NimbraCore/Platform/Processes/OpenFileTable.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace CleanerTests;

namespace {

// The limit is inclusive: an item of exactly 8192 bytes is offered, one of 4096 is not.
constexpr std::int64_t minimum = 8192;
constexpr uid_t someoneElse = 65534;

// Members are initialised in the order they are declared, so `fixture` has to stay above the
// folders made from it. A cleaner built here refers back to the test object through its lambdas
// and must not outlive it.
class TemporaryFilesCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running at all. It is needed because the
        // fixture is placed beside the test program, so the program's own location decides whether
        // the cleaner's rules on system folders would get in the way.
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // An empty `scanned` stands for having no temporary folder. `owner` is a parameter because a
    // test that drops its privileges has to pass the user who made the files, not the one in force
    // at that moment. The open file table is read from `proc` when the lambda is called, so links
    // added or removed between two calls count.
    TemporaryFilesCleaner cleaner(std::optional<FileURL> scanned, std::uint32_t owner = ::geteuid())
    {
        return TemporaryFilesCleaner(home, std::move(scanned), system, owner, minimum, fakeTrash, true,
                                     processes.enumerator(), [this] { return OpenFileTable(proc).heldPaths(); });
    }
    TemporaryFilesCleaner cleaner() { return cleaner(root); }

    // The default of 16 KiB is twice the minimum, so an entry made without a size is large enough
    // to be offered and its absence has another cause.
    FileURL temp(const QString& relative, std::int64_t size = 16 * 1024)
    {
        return fixture.file("sys/tmp/" + relative, size);
    }

    // Gives an entry to another user; false when this process may not.
    bool giveAway(const FileURL& url) { return ::lchown(url.c_str(), someoneElse, someoneElse) == 0; }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FileURL system = fixture.folder("sys");
    FileURL root = fixture.folder("sys/tmp");
    FakeProcesses processes;
    // The processes' open files and working folders, as <pid>/fd/<n> and <pid>/cwd links.
    FileURL proc = fixture.folder("proc");
    std::vector<FileURL> trashedURLs;
    // Records the address and leaves the file where it is; it reports no failure, so the cleaner
    // counts the move as done.
    TrashFunction fakeTrash = [this](const FileURL& url) { trashedURLs.push_back(url); };
};

} // namespace

TEST_F(TemporaryFilesCleanerTest, OnlyOwnLargePlainItemsWithoutLiveContentsAreOffered)
{
    temp("big.bin");
    temp("build/out.o");
    // Together with the next line this pins the limit from both sides: 8192 passes, 8192 - 4096 =
    // 4096 does not.
    temp("exact", minimum);
    temp("small", minimum - 4096);
    temp(".hidden");
    temp("ssh-agent.1/data");
    temp("server.LOCK");
    // The link itself is not offered, while the folder `target` it leads into is an ordinary item
    // and appears in the result.
    fixture.symlink("sys/tmp/link", temp("target/x").native());
    fixture.socket("sys/tmp/agent");
    fixture.fifo("sys/tmp/pipe");
    // Below the item, `a` is level one, `b` two, `c` three and `live` four, which is still within
    // the levels that protect. The next pair puts its socket one folder further down, at level
    // five, and so `sockdeeper` is offered.
    temp("sockdeep/a/b/c/x");
    fixture.socket("sys/tmp/sockdeep/a/b/c/live");
    temp("sockdeeper/a/b/c/d/x");
    fixture.socket("sys/tmp/sockdeeper/a/b/c/d/live");
    temp("locked/x");
    // Ten bytes are enough: a protecting entry counts by its name, whatever its size, and the case
    // of its letters does not matter.
    temp("locked/sub/Build.Lock", 10);
    temp("pidded/x");
    temp("pidded/daemon.PID", 10);
    temp("piped/x");
    fixture.fifo("sys/tmp/piped/a/b/fifo");
    const FileURL program = temp("running/bin/tool");
    // The program lies two levels below the item, so the whole folder `running` has to be withheld
    // because of a file inside it.
    processes.entries = {{5, program.path()}};
    // Entries of another user, at the top and four levels down, where this process may make them.
    if (giveAway(temp("theirs"))) {
        // This file alone would make `mixed` large enough; only the foreign entry at level four
        // keeps it out of the result.
        temp("mixed/big");
        EXPECT_TRUE(giveAway(temp("mixed/a/b/c/foreign", 10)));
    } else {
        ::unlink(root.appending("theirs").c_str());
    }

    // No running apps are passed in, so what is known of running programs comes from the two fakes
    // given to the cleaner.
    const auto summary = cleaner().scan({});

    // `sockdeeper` leads because it holds five folders beside its 16 KiB file. `build` and
    // `target` hold one file in one folder each and tie, so their names decide; `big.bin` has the
    // same file size but no folder around it.
    EXPECT_EQ(namesOf(summary), (QStringList{"sockdeeper", "build", "target", "big.bin", "exact"}))
        << "largest first, folders with their own blocks; equal sizes in name order";
    EXPECT_TRUE(summary.warnings.isEmpty());
    EXPECT_EQ(summary.kind, CleanupCategoryKind::temporaryFiles);
    EXPECT_EQ(summary.title, "Temporary Files");
    const CleanupCandidate& first = named(summary, "big.bin");
    EXPECT_EQ(first.url, root.appending("big.bin"));
    EXPECT_EQ(first.subtitle, root.path());
    EXPECT_EQ(first.allocatedBytes, blocksOf(root.appending("big.bin")));
    EXPECT_EQ(first.safety, SafetyLevel::caution);
    EXPECT_EQ(first.deletionMethod, DeletionMethod::trash);
    EXPECT_FALSE(first.isSelectedByDefault);
    EXPECT_EQ(first.warningNote,
              QStringLiteral("Temporary item created by tools or builds. Make sure no active build is using it."));
    EXPECT_TRUE(first.modifiedAt);

    // The enumerator belongs to the fixture's process list, so emptying the list is enough for the
    // next cleaner to see no program.
    processes.entries.clear();
    EXPECT_TRUE(namesOf(cleaner().scan({})).contains("running")) << "offered once the program quits";
}

// What running programs are busy with: a compiler's assembler output it holds open, a package
// installation's folder of archive links that dpkg is given on its command line (it holds open only
// the archives the links lead to), a build folder a shell works in, an object file open deep inside
// a folder. None is offered, and a clean asks again and leaves each alone. The temporary folder
// being a working folder holds nothing in it, and a name that only begins like a held one is not held.
TEST_F(TemporaryFilesCleanerTest, EntriesARunningProgramIsBusyWithAreLeftAlone)
{
    using namespace std::string_literals;
    const FileURL assembly = temp("ccXq3Rz1.s");
    const FileURL archive = fixture.file("archives/tool_1.0_amd64.deb", 16 * 1024);
    // The archive lies outside the temporary folder and only a link to it lies inside. The link's
    // parent is the item the test is about.
    const FileURL install =
        fixture.symlink("sys/tmp/apt-dpkg-install-Ab12Cd/000-tool_1.0_amd64.deb", archive.native()).deletingLastComponent();
    // A link alone would not reach the minimum size. With these 16 KiB the folder would be offered
    // if no program were using it.
    temp("apt-dpkg-install-Ab12Cd/padding");
    const FileURL build = temp("build-7/out.bin").deletingLastComponent();
    const FileURL objects = temp("objects/a/b/out.o").deletingLastComponent().deletingLastComponent().deletingLastComponent();
    // These two names begin like the held ones, so a comparison by bare text prefix instead of
    // whole path components would wrongly withhold them.
    temp("ccXq3Rz1.s.old");
    temp("apt-dpkg-install-Ab12Cd-done/x");
    // Links under /proc name paths with their own links already followed, so the fake ones are
    // written in the same form.
    const auto resolved = [](const FileURL& url) { return OpenFileTable::resolvedPath(url); };
    fixture.symlink("proc/4101/fd/3", resolved(assembly));
    // The arguments of a command line are separated by null bytes. The `s` suffix keeps them,
    // where a plain literal would end at the first one.
    fixture.fileWithContents("proc/4102/cmdline", "/usr/bin/dpkg\0--unpack\0--recursive\0"s + resolved(install) + "\0"s);
    // This open file points to the archive outside, so it says nothing about the installation
    // folder; only the command line above ties the two together.
    fixture.symlink("proc/4102/fd/5", resolved(archive));
    fixture.symlink("proc/4103/cwd", resolved(build));
    fixture.symlink("proc/4104/fd/7", resolved(objects) + "/a/b/out.o");
    // A shell standing in the scanned folder itself must not protect its entries, or the scan
    // would offer nothing at all.
    fixture.symlink("proc/4105/cwd", resolved(root));

    QStringList offered = namesOf(cleaner().scan({}));
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"apt-dpkg-install-Ab12Cd-done", "ccXq3Rz1.s.old"}));
    // A scan's shared reading of the table answers in place of the cleaner's own reading.
    RunningAppsSnapshot shared;
    shared.heldFiles = std::make_shared<const HeldFilesReading>([this] { return OpenFileTable(proc).holdings(); });
    // This cleaner's own reading finds nothing held, so the same result as before can only come
    // from the reading shared through the snapshot.
    TemporaryFilesCleaner unaware(home, root, system, ::geteuid(), minimum, fakeTrash, true, processes.enumerator(),
                                  [] { return std::vector<FileURL>{}; });
    offered = namesOf(unaware.scan(shared));
    offered.sort();
    EXPECT_EQ(offered, (QStringList{"apt-dpkg-install-Ab12Cd-done", "ccXq3Rz1.s.old"}));

    const std::vector<CleanupCandidate> items = {
        itemAt(assembly, CleanupCategoryKind::temporaryFiles), itemAt(install, CleanupCategoryKind::temporaryFiles),
        itemAt(build, CleanupCategoryKind::temporaryFiles), itemAt(objects, CleanupCategoryKind::temporaryFiles)};
    // Both ways of removal have to refuse, since the items are handed over directly and no scan
    // has filtered them.
    for (const bool permanently : {true, false}) {
        const auto outcomes = cleaner().clean(items, permanently, {});
        ASSERT_EQ(outcomes.size(), items.size());
        for (const CleanupItemOutcome& outcome : outcomes) {
            EXPECT_EQ(outcome.status, OutcomeStatus::skipped);
            EXPECT_EQ(outcome.message, QStringLiteral("Protected or in use by a running app."));
        }
    }
    EXPECT_TRUE(trashedURLs.empty());
    for (const CleanupCandidate& item : items)
        EXPECT_TRUE(exists(item.url)) << item.displayName.toStdString();

    // Removes the links themselves, not what they lead to; one of them points at the scanned
    // folder. With every fake process gone, nothing is held any more.
    ASSERT_TRUE(QDir(proc.path()).removeRecursively());
    offered = namesOf(cleaner().scan({}));
    for (const CleanupCandidate& item : items)
        EXPECT_TRUE(offered.contains(item.displayName)) << "offered once the programs end: " << item.displayName.toStdString();
    for (const CleanupItemOutcome& outcome : cleaner().clean(items, false, {}))
        EXPECT_EQ(outcome.status, OutcomeStatus::succeeded) << outcome.message.value_or("").toStdString();
    // One call for each item, and none left over from the refused rounds, after which the list was
    // still empty.
    EXPECT_EQ(trashedURLs.size(), items.size());
}

// Each kind of protecting entry placed one to five levels below an item: the first four protect it,
// from the scan and again from the removal.
TEST_F(TemporaryFilesCleanerTest, ProtectingEntriesCountDownToFourLevelsBelowAnItem)
{
    // `make` receives a path without an ending and adds what its kind needs, so the same path can
    // serve each kind at each depth.
    struct Kind {
        QString item;
        std::function<void(const QString& relative)> make;
        bool protects;
    };
    // The first three protect by file type or by ending, in any letter case. The last shows that
    // the ending has to match as a whole: `.lockfile` goes on after `.lock` and protects nothing.
    const std::vector<Kind> kinds = {
        {"fifo", [this](const QString& path) { fixture.fifo(path); }, true},
        {"pid", [this](const QString& path) { fixture.file(path + ".Pid", 10); }, true},
        // The Kelvin sign lower-cases to "k".
        {"kelvin", [this](const QString& path) { fixture.file(path + QStringLiteral("-\u00e9t\u00e9.LOC\u212A"), 10); }, true},
        {"lockfile", [this](const QString& path) { fixture.file(path + ".lockfile", 10); }, false},
    };
    QStringList expected;
    std::vector<CleanupCandidate> items;
    for (const Kind& kind : kinds) {
        for (int depth = 1; depth <= 5; ++depth) {
            const QString item = QStringLiteral("%1-%2").arg(kind.item).arg(depth);
            items.push_back(itemAt(root.appending(item), CleanupCategoryKind::temporaryFiles));
            temp(item + "/big");
            QString path = "sys/tmp/" + item;
            // Adds depth - 1 folders, so the entry itself lies at `depth`. For depth 3 the path
            // becomes `d1/d2/entry`, three levels below the item.
            for (int level = 1; level < depth; ++level)
                path += QStringLiteral("/d%1").arg(level);
            kind.make(path + "/entry");
            // Eight of the twenty items are expected: the three protecting kinds at level five,
            // and `.lockfile` at all five levels.
            if (!kind.protects || depth == 5)
                expected << item;
        }
    }

    QStringList offered = namesOf(cleaner().scan({}));
    // The scan puts the largest first, and deeper items hold more folders, so both lists are
    // sorted to compare the names alone.
    offered.sort();
    expected.sort();
    EXPECT_EQ(offered, expected);

    // The remover's own rules (it removes no FIFO, say) come after: only the walk's refusal counts here.
    const auto outcomes = cleaner().clean(items, true, {});
    ASSERT_EQ(outcomes.size(), items.size());
    QStringList passed;
    // Outcomes are matched to items by position, which is why the sizes are asserted equal first.
    for (size_t i = 0; i < items.size(); ++i) {
        if (outcomes[i].message != QStringLiteral("Contains an active socket, protected entry, or unreadable file."))
            passed << items[i].displayName;
    }
    passed.sort();
    EXPECT_EQ(passed, expected);
}

// A hard link counts once within an item that holds all its names, and nowhere while one lies
// outside (a link of it alone frees nothing and is not offered); links are not followed; files
// deeper than the judged levels count; the times are those of the items.
TEST_F(TemporaryFilesCleanerTest, SizesAreThoseOfTheAllocatedSizeWalk)
{
    temp("tree/shared", 40000);
    // This name and the next lead to the same file as `shared`, the second of them below the four
    // judged levels. Its blocks must still be counted once.
    fixture.hardLink("sys/tmp/tree/a/again", "sys/tmp/tree/shared");
    fixture.hardLink("sys/tmp/tree/a/b/c/d/e/deepAgain", "sys/tmp/tree/shared");
    temp("tree/a/b/c/d/e/f/deep", 30000);
    temp("tree/a/b/plain", 20000);
    // Following this link would add 90000 bytes to `tree`. The file it leads to is an item of its
    // own and is listed separately.
    fixture.symlink("sys/tmp/tree/a/toOutside", temp("outside", 90000).native());
    temp("tree/a/held", 16000);
    // Gives `held` a second name outside the tree. Removing either item alone would free nothing
    // of it, so `tree` leaves it out and `twin` is not offered.
    fixture.hardLink("sys/tmp/twin", "sys/tmp/tree/a/held");
    // Has to come after the last entry is made, because adding an entry to a folder changes that
    // folder's modification time.
    fixture.setModified("sys/tmp/tree", 1'600'000'000);

    const auto summary = cleaner().scan({});

    // With 4 KiB blocks, `tree` holds 40960 + 32768 + 20480 = 94208 bytes in files, plus its
    // folders, against 90112 for `outside`, hence the order.
    ASSERT_EQ(namesOf(summary), (QStringList{"tree", "outside"}));
    for (const CleanupCandidate& candidate : summary.candidates)
        EXPECT_EQ(candidate.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(candidate.url))
            << candidate.displayName.toStdString();
    // The plain tree total includes `held`, and `twin` is the same file, so subtracting its blocks
    // takes out exactly the part that would not be freed.
    EXPECT_EQ(summary.candidates[0].allocatedBytes, treeBytesOf(root.appending("tree")) - blocksOf(root.appending("twin")));
    EXPECT_GT(summary.candidates[0].allocatedBytes, blocksOf(root.appending("tree/shared"))
                                                        + blocksOf(root.appending("tree/a/b/c/d/e/f/deep"))
                                                        + blocksOf(root.appending("tree/a/b/plain")))
        << "its folders count too";
    EXPECT_EQ(summary.candidates[0].modifiedAt, QDateTime::fromSecsSinceEpoch(1'600'000'000));
}

TEST_F(TemporaryFilesCleanerTest, ProgressNamesTheSystemFolder)
{
    temp("one");
    ProgressLog log;
    (void)cleaner().scan({}, log.handler());
    const auto updates = log.updates();
    ASSERT_EQ(updates.size(), 2u);
    // One update comes before anything is measured and one after the single item. The text says
    // /tmp although the folder scanned is the fixture's `sys/tmp`.
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning /tmp", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_TRUE(sameUpdate(updates[1], {"Scanning /tmp", "one", 1, 1, blocksOf(root.appending("one")), 0.98}));
}

TEST_F(TemporaryFilesCleanerTest, StoppedWhileItemsAreMeasuredNothingIsOffered)
{
    // Several items, so that some may still be waiting or under way when the first is reported.
    for (int i = 0; i < 6; ++i)
        temp(QStringLiteral("item%1/a/b/x").arg(i));
    std::stop_source stop;
    std::atomic<int> measured{0}; // reported from measuring threads
    const ScanProgressHandler onProgress = [&](const ScanProgressUpdate& update) {
        // The opening update reports no completed items and must not trigger the stop, or the scan
        // would end before measuring anything.
        if (update.completedItems > 0) {
            ++measured;
            stop.request_stop();
        }
    };
    const auto summary = cleaner().scan({}, onProgress, stop.get_token());
    // Only a lower bound can be checked: other threads may finish their item after the stop was
    // requested. Items already measured are dropped too, so a stopped scan never looks like a
    // complete one.
    EXPECT_GE(measured, 1);
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty());
}

TEST_F(TemporaryFilesCleanerTest, WithoutAUsableRootNothingIsOfferedOrRemoved)
{
    const FileURL item = temp("big.bin");
    // A link to a perfectly good folder; as the scanned root it is refused all the same, and
    // `big.bin` behind it is not offered.
    const FileURL linked = fixture.symlink("sys/linked", root.native());
    for (const auto& scanned : {std::optional<FileURL>(), std::optional<FileURL>(linked),
                                std::optional<FileURL>(system.appending("missing"))}) {
        const auto summary = cleaner(scanned).scan({});
        EXPECT_TRUE(summary.candidates.empty());
        EXPECT_TRUE(summary.warnings.isEmpty());
        EXPECT_EQ(summary.title, "Temporary Files");
    }

    int provided = 0;
    // The same item is given twice to show one outcome per entry of the list, even when nothing
    // can be tried.
    const auto outcomes = cleaner(std::nullopt).clean(
        {itemAt(item, CleanupCategoryKind::temporaryFiles), itemAt(item, CleanupCategoryKind::temporaryFiles)}, true,
        [&] {
            ++provided;
            return RunningAppsSnapshot{};
        });
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.message, QStringLiteral("Temporary folder is unavailable."));
    // The missing folder is settled before the running programs are asked for, so the provider is
    // not called.
    EXPECT_EQ(provided, 0);
    EXPECT_TRUE(exists(item));
}

TEST_F(TemporaryFilesCleanerTest, EntriesTheSafetyPolicyRefusesBecomeWarnings)
{
    // Lies beside `sys` instead of inside it. The file is large enough to be offered, so it
    // reaches the safety policy, whose refusal turns into a warning naming the file.
    const FileURL elsewhere = fixture.folder("other/tmp");
    const FileURL item = fixture.file("other/tmp/big.bin", 16 * 1024);
    const auto summary = cleaner(elsewhere).scan({});
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_EQ(summary.warnings,
              QStringList{"Skipped " + item.path() + ": " + SafetyViolationError::protectedSystemPath(item).errorDescription()});
}

TEST_F(TemporaryFilesCleanerTest, UnreadableRootOrSubfoldersAreReportedOrProtected)
{
    temp("readable/x");
    temp("hidden-inside/big");
    temp("hidden-inside/a/b/x");
    // The mode is taken away only after the file inside exists. Folder `b` is at level two, so its
    // unseen contents would lie within the judged levels and the item is withheld.
    fixture.setMode("sys/tmp/hidden-inside/a/b", 0);
    temp("hidden-at-limit/big");
    temp("hidden-at-limit/a/b/c/x");
    // The last folder that matters: `c` is at level three and its contents at level four.
    fixture.setMode("sys/tmp/hidden-at-limit/a/b/c", 0);
    const FileURL counted = temp("hidden-below/x");
    temp("hidden-below/a/b/c/d/x");
    // `d` is at level four and its contents at level five, beyond the judged levels, so failing to
    // read it does not protect the item.
    fixture.setMode("sys/tmp/hidden-below/a/b/c/d", 0);
    // Taken before privileges are dropped, because the files belong to this user; read inside the
    // scope it could name another user, and the entries would count as foreign.
    const std::uint32_t owner = ::geteuid();
    {
        // Mode bits do not stop root from reading, so without dropping privileges the closed
        // folders would be readable.
        const UnprivilegedScope unprivileged(fixture);
        if (!unprivileged.active())
            GTEST_SKIP() << "cannot drop privileges";
        const auto summary = cleaner(root, owner).scan({});
        EXPECT_EQ(namesOf(summary), (QStringList{"hidden-below", "readable"}));
        if (!summary.candidates.empty()) {
            // Measured inside the same scope, so this walk is kept out of the closed folder just
            // as the scan was.
            EXPECT_EQ(summary.candidates[0].allocatedBytes, treeBytesOf(counted.deletingLastComponent()))
                << "the unreadable folder counts its own blocks alone";
        }
    }
    fixture.setMode("sys/tmp", 0);
    CleanupCategorySummary summary;
    {
        const UnprivilegedScope unprivileged(fixture);
        summary = cleaner(root, owner).scan({});
    }
    // The scope has ended by now, so the mode is restored with the original rights, and before the
    // checks, so a failed one cannot leave the folder closed.
    fixture.setMode("sys/tmp", 0755);
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_EQ(summary.warnings, QStringList{"Cannot read " + root.path() + ": Permission denied"});
}

TEST_F(TemporaryFilesCleanerTest, CleanRepeatsTheDecisiveTestsBeforeEachRemoval)
{
    const FileURL locked = temp("locked/x").deletingLastComponent();
    temp("locked/deep/new.lock", 10);
    // Never created, standing for an item that went away between the scan and the clean.
    const FileURL gone = root.appending("vanished");
    const FileURL running = temp("running/tool").deletingLastComponent();
    const FileURL blocked = temp("tmux-1000/x").deletingLastComponent();
    const FileURL removed = temp("removed/x").deletingLastComponent();
    const FileURL moved = temp("moved.bin");
    int provided = 0;
    // Counts its calls. It reports the tool as running only here, as the fixture's own process
    // list stays empty.
    const RunningAppsProvider provider = [&] {
        ++provided;
        return appsRunning({}, {running.appending("tool").path()});
    };
    // The size of the last item is made up on purpose, to show later which figure the outcome
    // reports.
    const std::vector<CleanupCandidate> items = {
        itemAt(locked, CleanupCategoryKind::temporaryFiles), itemAt(gone, CleanupCategoryKind::temporaryFiles),
        itemAt(running, CleanupCategoryKind::temporaryFiles), itemAt(blocked, CleanupCategoryKind::temporaryFiles),
        itemAt(removed, CleanupCategoryKind::temporaryFiles, 12345)};

    const auto outcomes = cleaner().clean(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    // Asked once for each item, the vanished one included, so a program started during a long
    // clean is still noticed.
    EXPECT_EQ(provided, 5);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Contains an active socket, protected entry, or unreadable file."));
    EXPECT_EQ(outcomes[1].message, QStringLiteral("Already removed."));
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::skipped);
    EXPECT_TRUE(outcomes[2].message->contains(running.path())) << outcomes[2].message->toStdString();
    EXPECT_EQ(outcomes[3].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[4].status, OutcomeStatus::succeeded);
    // The freed size is the one the candidate carried, not a new measurement of the folder.
    EXPECT_EQ(outcomes[4].reclaimedBytes, 12345);
    EXPECT_TRUE(exists(locked));
    EXPECT_TRUE(exists(running));
    EXPECT_TRUE(exists(blocked));
    EXPECT_FALSE(exists(removed));

    const auto toTrash = cleaner().clean({itemAt(moved, CleanupCategoryKind::temporaryFiles)}, false, {});
    EXPECT_EQ(toTrash.front().status, OutcomeStatus::succeeded);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{moved});

    std::stop_source stop;
    stop.request_stop();
    // With the stop already requested there are no outcomes at all, not even skipped ones. The
    // file still exists, as the fake trash left it there, so the empty result is due to the stop.
    EXPECT_TRUE(cleaner().clean({itemAt(moved, CleanupCategoryKind::temporaryFiles)}, true, {}, stop.get_token()).empty());
}

TEST_F(TemporaryFilesCleanerTest, AnItemOfAnotherUserIsNeverRemoved)
{
    // In this item the folder itself is given away and the file in it stays this user's; in
    // `mixed` it is the other way round. Both have to be refused.
    const FileURL theirs = temp("theirs/x").deletingLastComponent();
    const FileURL mixed = temp("mixed/x").deletingLastComponent();
    if (!giveAway(theirs) || !giveAway(mixed.appending("x")))
        GTEST_SKIP() << "cannot change owners";
    const auto outcomes = cleaner().clean(
        {itemAt(theirs, CleanupCategoryKind::temporaryFiles), itemAt(mixed, CleanupCategoryKind::temporaryFiles)}, true,
        {});
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.message, QStringLiteral("Contains an active socket, protected entry, or unreadable file."));
    EXPECT_TRUE(exists(theirs.appending("x")));
    EXPECT_TRUE(exists(mixed.appending("x")));
}

// A temporary folder on a volume where no Trash can be used (the home Trash lies on another
// volume, and this user's Trash of the folder's own volume cannot be made): moving to the Trash
// fails with a text that says so and suggests permanent deletion, which then removes the item.
TEST_F(TemporaryFilesCleanerTest, OnAVolumeWithoutAUsableTrashTheOutcomeSaysSoAndPermanentDeletionWorks)
{
    QTemporaryDir otherVolume(QStringLiteral("/dev/shm/korvane-home-XXXXXX"));
    // Two paths lie on different volumes when their device numbers differ. If they match, the home
    // Trash would be usable and the case could not arise.
    struct stat here {}, there {};
    if (!otherVolume.isValid() || ::stat(fixture.path().toUtf8().constData(), &here) != 0
        || ::stat(otherVolume.path().toUtf8().constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "no second volume to write to";
    // Something that is no folder stands where this user's Trash of the volume would be.
    fixture.file(QStringLiteral("sys/.Trash-%1").arg(::getuid()));
    FreedesktopTrash::Locations locations;
    // Puts the home Trash on the other volume, so a move there could not be a plain rename.
    locations.homeTrash = FileURL::fromPath(otherVolume.path()).appending("Trash");
    // Names the fixture's `sys` as the top of the volume for any path, which is where the blocking
    // `.Trash-` file was placed. The user id below has to match the one in that file's name.
    locations.topDirectoryOf = [top = system](const FileURL&) { return std::optional(top); };
    locations.uid = ::getuid();
    // Uses the real Trash code in place of the recording fake, since its failure text is what is
    // being checked.
    TemporaryFilesCleaner onVolume(home, root, system, ::geteuid(), minimum, FreedesktopTrash(locations), true,
                                   processes.enumerator());
    const CleanupCandidate item = itemAt(temp("build/out.o").deletingLastComponent(), CleanupCategoryKind::temporaryFiles);

    const auto toTrash = onVolume.clean({item}, false, {});
    ASSERT_EQ(toTrash.size(), 1u);
    // Failed, not skipped: the item passed the cleaner's own tests, and it was the move itself
    // that did not work.
    EXPECT_EQ(toTrash[0].status, OutcomeStatus::failed);
    EXPECT_EQ(toTrash[0].message, QStringLiteral("The volume at ") + system.path() +
                                      QStringLiteral(" has no Trash you can use. Nothing was moved; choose permanent "
                                                     "deletion to remove it."));
    EXPECT_TRUE(exists(item.url));

    // The same cleaner and item again: the failed move left the folder whole, and permanent
    // deletion does not depend on a Trash.
    const auto permanent = onVolume.clean({item}, true, {});
    ASSERT_EQ(permanent.size(), 1u);
    EXPECT_EQ(permanent[0].status, OutcomeStatus::succeeded) << permanent[0].message.value_or("").toStdString();
    EXPECT_FALSE(exists(item.url));
}
