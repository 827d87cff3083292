/*
 * Drives a CLIToolUninstaller whose surroundings are scripted: a fake runner answers the package
 * manager's command, a queue of listings answers the rescans, a flag answers the trust question
 * and a replaceable function stands for the Trash. A full run goes listing, command, confirming
 * listing, then leftovers, and a refusal or failure at one step keeps the later ones from
 * starting. The result holds the package's outcome first and the leftovers' outcomes after it in
 * the order given, so leftover i sits at index i + 1. Tests fill the queue and the runner's rules
 * before they call uninstall.
 */
#include "NimbraCoreTests/CommandLineTools/CLIToolTestSupport.h"
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/CommandLineTools/CLIToolUninstaller.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "TestSupport/ItemReplacement.h"

#include <deque>

namespace {

// Has to equal the manager path listedRecord builds for npm; otherwise a rule registered under it
// would not match the invocation and the fake would answer 127.
const FileURL npm = FileURL::fromPath("/usr/bin/npm");

class CLIToolUninstallerTest : public CleanerTest {
protected:
    // The callbacks capture the fixture, so they read listings and trusted when they are called,
    // not when the uninstaller is built. fakeTrash is handed over here, so a test that wants its
    // own sets it first.
    CLIToolUninstaller uninstaller()
    {
        return CLIToolUninstaller(
            fixtureLocations(home), fake.runner(),
            [this](CLIToolManager manager, std::stop_token) {
                // Recorded before the queue is looked at, so a rescan beyond the script is counted
                // too.
                rescanned.push_back(manager);
                // front() on an empty deque is undefined, so a rescan too many gets a result
                // marked incomplete, the same shape as a failed listing.
                if (listings.empty())
                    return CLIToolScanResult{{}, {"no listing left"}, false};
                CLIToolScanResult next = listings.front();
                listings.pop_front();
                return next;
            },
            [] { return QStringLiteral("/usr/bin:/bin"); }, [this](const FileURL&) { return trusted; }, fakeTrash);
    }

    // The true marks the listing as complete, which makes an empty one mean "nothing installed"
    // rather than "could not be read".
    static CLIToolScanResult listing(std::vector<CLIToolRecord> records) { return {std::move(records), {}, true}; }

    // Describes a leftover without creating it on disk, so a test can also offer one that no
    // longer exists. The identity is left unset; a test about replaced items fills it in.
    AppLeftoverItem leftover(const QString& homeRelative, bool sharedLocked = false,
                             std::optional<QString> note = std::nullopt)
    {
        AppLeftoverItem item;
        item.id = QUuid::createUuid();
        item.url = at(homeRelative);
        item.displayName = item.url.lastComponent();
        // The first path component below home: ".local/share/mytool" gives ".local", and ".mytool"
        // gives itself.
        item.folder = homeRelative.section('/', 0, 0);
        // A fixed size, not measured from the disk, so a deleted leftover is expected to report
        // exactly this many bytes as reclaimed.
        item.allocatedBytes = 8192;
        item.matchKind = LeftoverMatchKind::cliToolName;
        item.isSharedLocked = sharedLocked;
        item.note = std::move(note);
        return item;
    }

    CLIToolRecord tool = listedRecord(CLIToolManager::npm, "mytool", "1.0.0", "/usr/lib/node_modules");
    FakeCLIRunner fake;
    // Taken from the front: the first entry answers the re-list before the command, the second the
    // one that confirms the removal.
    std::deque<CLIToolScanResult> listings;
    std::vector<CLIToolManager> rescanned;
    bool trusted = true;
};

} // namespace

// Runs a table of package outcomes that must stop the leftovers from being handled. The leftovers
// are then skipped with the package's own message behind "Not attempted: ", and the folder on disk
// stays.
TEST_F(CLIToolUninstallerTest, RefusesOrFailsBeforeTouchingAnyLeftover)
{
    fixture.folder(rel(".config/mytool"));
    // Only the first of the two exists on disk. The second must still read "Not attempted", which
    // shows that leftovers are not even checked once the package step has ended badly.
    const std::vector<AppLeftoverItem> leftovers{leftover(".config/mytool"), leftover(".cache/mytool")};
    CLIToolRecord locked = tool;
    locked.lockReason = "Core runtime";
    CLIToolRecord upgraded = tool;
    upgraded.version = "1.1.0";
    // Appears only in a fresh listing, while the request carries the unlocked record, so the lock
    // has to be noticed from the re-list.
    CLIToolRecord nowLocked = tool;
    nowLocked.lockReason = "Required by other";
    // A name with leading dashes would reach npm as an option instead of a package, so it has to
    // be refused before a listing or a command.
    const CLIToolRecord invalid = listedRecord(CLIToolManager::npm, "--global", "1", "/usr/lib/node_modules");
    const QString longError(2000, 'e');

    struct Case {
        const char* note;
        CLIToolRecord record;
        // Doubles as the expected number of rescans: an empty list means the record is refused
        // without re-reading anything.
        std::vector<CLIToolScanResult> listings;
        std::optional<FakeCLIRunner::Answer> command; // none: the command must not run
        OutcomeStatus status;
        QString message;
        bool untrusted = false;
        bool stopBefore = false;
    };
    // Exit code 0 alone is not success; the cases using this still fail because of what the second
    // listing says.
    const auto ok = [](const CLIToolInvocation&) { return printed("removed 1 package"); };
    // Ordered by how far the run gets. Cases refused before the command are skipped, apart from
    // the unreadable re-list, which is failed; once the command has run they are all failed. A
    // stop requested beforehand still lets the first listing be read, hence its one entry.
    const std::vector<Case> cases{
        {"locked as listed", locked, {}, std::nullopt, OutcomeStatus::skipped, "Core runtime"},
        {"invalid name", invalid, {}, std::nullopt, OutcomeStatus::skipped, "Unsupported package name"},
        {"the re-list fails", tool, {{{}, {"npm listing failed (exit 1)"}, false}}, std::nullopt, OutcomeStatus::failed,
         "Could not re-read the npm package list"},
        {"removed elsewhere", tool, {listing({})}, std::nullopt, OutcomeStatus::skipped, "No longer installed"},
        {"upgraded since", tool, {listing({upgraded})}, std::nullopt, OutcomeStatus::skipped, "Changed since scan, refresh"},
        {"locked since", tool, {listing({nowLocked})}, std::nullopt, OutcomeStatus::skipped, "Required by other"},
        {"untrusted npm", tool, {listing({tool})}, std::nullopt, OutcomeStatus::skipped, "npm executable is not trusted", true},
        {"stopped before the command", tool, {listing({tool})}, std::nullopt, OutcomeStatus::skipped, "Cancelled", false, true},
        {"stopped during the command", tool, {listing({tool})},
         [](const CLIToolInvocation&) -> ProcessOutput { throw CancellationError(); }, OutcomeStatus::failed, "Cancelled"},
        {"the command times out", tool, {listing({tool})},
         [](const CLIToolInvocation&) -> ProcessOutput { throw ProcessRunnerError::timedOut("/usr/bin/npm", 120); },
         OutcomeStatus::failed, "/usr/bin/npm timed out after 120.0s"},
        {"fails without a word", tool, {listing({tool})}, [](const CLIToolInvocation&) { return printed("", 1, " \n"); },
         OutcomeStatus::failed, "npm could not remove the package (exit code 1)."},
        {"fails at length", tool, {listing({tool})},
         [longError](const CLIToolInvocation&) { return printed("out", 1, "\n  " + longError + "\n"); },
         OutcomeStatus::failed, "npm could not remove the package (exit code 1)."},
        {"refused by the file system", tool, {listing({tool})},
         [](const CLIToolInvocation&) { return printed("", 243, "npm error code EACCES\nnpm error syscall rename\n"); },
         OutcomeStatus::failed, "npm could not remove the package: permission denied."},
        {"the confirming re-list fails", tool, {listing({tool}), {{}, {}, false}}, ok, OutcomeStatus::failed,
         "Uninstall finished but removal could not be confirmed. Refresh the list."},
        {"still listed", tool, {listing({tool}), listing({tool})}, ok, OutcomeStatus::failed,
         "mytool is still installed after the uninstall command"},
        {"another version remains", tool, {listing({tool}), listing({upgraded})}, ok, OutcomeStatus::failed,
         "Version 1.0.0 was removed, but another version (1.1.0) of mytool remains installed"},
    };
    for (const Case& c : cases) {
        fake.clear();
        // Without a rule, a command that runs anyway is reported by the fake as unexpected and
        // fails the test.
        if (c.command)
            fake.on(npm, {"uninstall"}, *c.command);
        listings.assign(c.listings.begin(), c.listings.end());
        rescanned.clear();
        trusted = !c.untrusted;
        // A stop request cannot be withdrawn, so each case needs a source of its own.
        std::stop_source stop;
        if (c.stopBefore)
            stop.request_stop();

        // The third argument chooses permanent deletion; false sends leftovers to the Trash.
        const auto outcomes = uninstaller().uninstall(c.record, leftovers, true, stop.get_token());
        ASSERT_EQ(outcomes.size(), 3u) << c.note;
        EXPECT_EQ(outcomes[0].status, c.status) << c.note;
        EXPECT_EQ(outcomes[0].message, c.message) << c.note;
        EXPECT_EQ(outcomes[0].reclaimedBytes, 0) << c.note;
        // The package has no candidate behind it, so its outcome is told apart from the leftovers'
        // by the missing id.
        EXPECT_EQ(outcomes[0].candidateID, std::nullopt) << c.note;
        EXPECT_EQ(outcomes[0].url, c.record.installRoot) << c.note;
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_EQ(outcomes[i].status, OutcomeStatus::skipped) << c.note;
            EXPECT_EQ(outcomes[i].message, "Not attempted: " + c.message) << c.note;
            EXPECT_EQ(outcomes[i].candidateID, leftovers[i - 1].id) << c.note;
        }
        EXPECT_EQ(fake.calls().size(), c.command ? 1u : 0u) << c.note;
        // Too few rescans would mean a skipped check, too many a listing read after the run should
        // have ended.
        EXPECT_EQ(rescanned.size(), c.listings.size()) << c.note;
        EXPECT_TRUE(exists(at(".config/mytool"))) << c.note;
    }
}

TEST_F(CLIToolUninstallerTest, RemovesThePackageThenTheChosenLeftovers)
{
    fixture.file(rel(".config/mytool/settings.json"), 100);
    fixture.file(rel(".local/share/mytool/blob"), 100);
    fixture.file(rel(".mytool/state"), 100);
    fixture.folder(rel("Documents/mytool"));
    // The parent exists without mytool in it, so what is missing is the leftover itself.
    fixture.folder(rel(".cache"));
    fake.on(npm, {"uninstall"}, printed("removed 1 package"));
    listings = {listing({tool}), listing({})};
    const std::vector<AppLeftoverItem> leftovers{
        leftover(".config/mytool"),
        leftover(".cache/mytool"), // gone since it was found
        leftover(".mytool", true),
        leftover(".local/share/mytool", true, "Also matches pnpm mytool"),
        leftover("Documents/mytool"),
    };

    const auto outcomes = uninstaller().uninstall(tool, leftovers, true);
    ASSERT_EQ(outcomes.size(), 6u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[0].message, "Removed with npm");
    EXPECT_EQ(outcomes[0].reclaimedBytes, tool.allocatedBytes);
    EXPECT_EQ(outcomes[0].displayName, "mytool");
    // Once before the command to check the record is current, once after it to confirm the
    // removal.
    EXPECT_EQ(rescanned, (std::vector<CLIToolManager>{CLIToolManager::npm, CLIToolManager::npm}));
    ASSERT_EQ(fake.calls().size(), 1u);
    // The rule matched on "uninstall" alone, so the global flag and the package name are pinned
    // here.
    EXPECT_EQ(fake.calls()[0].arguments, (QStringList{"uninstall", "-g", "mytool"}));
    // The folder that holds npm comes ahead of the login path "/usr/bin:/bin", and the repeated
    // entry is kept.
    EXPECT_EQ(fake.calls()[0].environment.value("PATH"), "/usr/bin:/usr/bin:/bin");

    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[1].message, "Deleted");
    EXPECT_FALSE(outcomes[0].wentToTrash()) << "the package manager removed the tool for good";
    EXPECT_FALSE(outcomes[1].wentToTrash());
    EXPECT_EQ(outcomes[1].reclaimedBytes, 8192);
    EXPECT_EQ(outcomes[1].candidateID, leftovers[0].id);
    EXPECT_FALSE(exists(at(".config/mytool")));
    EXPECT_EQ(outcomes[2].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[2].message, "Already removed.");
    // A shared leftover without a note gets this general text; the next one has a note, which is
    // shown instead.
    EXPECT_EQ(outcomes[3].message, "Shared with another package");
    EXPECT_EQ(outcomes[4].message, "Also matches pnpm mytool");
    EXPECT_TRUE(exists(at(".mytool")) && exists(at(".local/share/mytool")));
    EXPECT_EQ(outcomes[5].status, OutcomeStatus::skipped) << "outside the tool's folders";
    // Only the prefix is compared, since the reason after it comes from the safety rules.
    EXPECT_TRUE(outcomes[5].message->startsWith("Kept by the safety rules: ")) << outcomes[5].message->toStdString();
    EXPECT_TRUE(exists(at("Documents/mytool")));
    EXPECT_TRUE(trashed.empty());
}

// A leftover that something else replaced after the search is left whole, and so is the
// replacement: a file, another folder or a link by the same name.
TEST_F(CLIToolUninstallerTest, LeftoversReplacedSinceTheSearchAreLeftAlone)
{
    fake.on(npm, {"uninstall"}, printed(""));
    listings = {listing({tool}), listing({})};
    const QString places[] = {QStringLiteral(".config/mytool"), QStringLiteral(".cache/mytool"), QStringLiteral(".mytool")};
    std::vector<AppLeftoverItem> leftovers;
    QStringList kept;
    for (std::size_t i = 0; i < std::size(places); ++i) {
        fixture.file(rel(places[i]) + "/data", 100);
        AppLeftoverItem item = leftover(places[i]);
        // The identity must be read before the replacement on the next line; read afterwards, it
        // would describe the new item and nothing would seem changed.
        item.identity = ItemIdentityReading::ofEntry(item.url);
        kept << ItemReplacement::replace(fixture, rel(places[i]), ItemReplacement::kinds()[i]);
        leftovers.push_back(item);
    }

    const auto outcomes = uninstaller().uninstall(tool, leftovers, true);

    ASSERT_EQ(outcomes.size(), 4u);
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::skipped) << ItemReplacement::kinds()[i - 1].name;
        EXPECT_EQ(outcomes[i].message, QString::fromLatin1(changedSinceScanText));
        EXPECT_TRUE(FixtureHome::exists(fixture.url(kept[int(i) - 1])));
        // The original was moved aside by the replacement, and its data must survive as well as
        // the item now at the old path.
        EXPECT_TRUE(FixtureHome::exists(fixture.url(ItemReplacement::asidePath("away", rel(places[i - 1])) + "/data")));
    }
}

TEST_F(CLIToolUninstallerTest, MovesLeftoversToTheTrashAndStopsBetweenThem)
{
    fixture.folder(rel(".config/mytool"));
    fixture.folder(rel(".cache/mytool"));
    fixture.folder(rel(".mytool"));
    fake.on(npm, {"uninstall"}, printed(""));
    listings = {listing({tool}), listing({})};
    std::stop_source stop;
    // Installed before uninstaller() is called, because that call passes the function on.
    fakeTrash = [this, &stop](const FileURL& url) {
        trashed.push_back(url);
        // The stop arrives inside the first move, so that leftover still finishes as moved and the
        // two behind it are cancelled.
        stop.request_stop(); // the user stops while the first leftover is on its way
    };
    const std::vector<AppLeftoverItem> leftovers{leftover(".config/mytool"), leftover(".cache/mytool"), leftover(".mytool")};

    const auto outcomes = uninstaller().uninstall(tool, leftovers, false, stop.get_token());
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[1].message, "Moved to Trash");
    EXPECT_FALSE(outcomes[0].wentToTrash());
    EXPECT_TRUE(outcomes[1].wentToTrash());
    EXPECT_EQ(trashed, std::vector<FileURL>{at(".config/mytool")});
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::skipped);
        // No "Not attempted: " in front, because the package itself was removed.
        EXPECT_EQ(outcomes[i].message, "Cancelled");
    }
}

// A stop that arrives while the command runs must not hide its result: the command returns
// normally, the second listing is still read, and the package counts as removed.
TEST_F(CLIToolUninstallerTest, ConfirmsTheRemovalEvenWhenStoppedDuringTheCommand)
{
    std::stop_source stop;
    const CLIToolRecord zx = listedRecord(CLIToolManager::pnpm, "zx", "8.1.4", "/home/u/.local/share/pnpm/global/5");
    fake.on(zx.managerExecutable, {"remove"}, [&stop](const CLIToolInvocation&) {
        stop.request_stop();
        return printed("");
    });
    listings = {listing({zx}), listing({})};
    const auto outcomes = uninstaller().uninstall(zx, {}, false, stop.get_token());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[0].message, "Removed with pnpm");
    // Derived from the fixture's home, not from the record's prefix under /home/u.
    EXPECT_EQ(fake.calls()[0].environment.value("PNPM_HOME"), home.path() + "/.local/share/pnpm");
}

// A failed command is one line the interface can translate; what the tool printed stays whole
// (within a bound) for the report's details.
TEST(CLIToolUninstaller, AFailedCommandIsOneLineWithTheToolsOutputBesideIt)
{
    using U = CLIToolUninstaller;
    EXPECT_EQ(U::failureLine(printed("ignored", 2, ""), CLIToolManager::brew),
              "Homebrew could not remove the package (exit code 2).");
    // A permission error replaces the exit code in the line. The next check finds its marker in
    // standard output, so both streams count.
    EXPECT_EQ(U::failureLine(printed("", 1, "Error: Permission denied @ apply2files"), CLIToolManager::brew),
              "Homebrew could not remove the package: permission denied.");
    EXPECT_EQ(U::failureLine(printed("ERR_PNPM_EPERM", 1, ""), CLIToolManager::pnpm),
              "pnpm could not remove the package: permission denied.");
    // The words of a tool that another removal shows as they stand.
    EXPECT_EQ(U::failureMessage(printed("ignored", 2, "")), "Command exited with code 2");
    EXPECT_EQ(U::failureMessage(printed("", 1, "\tError: No such keg\n")), "Error: No such keg");

    // Output of nothing but white space counts as none.
    EXPECT_EQ(U::failureDetails(printed(" \n", 1, "\n")), std::nullopt);
    // Error output goes first, then standard output, each trimmed and joined by one line break.
    EXPECT_EQ(U::failureDetails(printed("removed 0 packages\n", 1, "\tError: No such keg\n")),
              "Error: No such keg\nremoved 0 packages");
    // The bound is 16000 characters, so 20000 are cut to their first 16000.
    EXPECT_EQ(U::failureDetails(printed("", 1, QString(20000, 'e'))), QString(16000, 'e'));
}

TEST_F(CLIToolUninstallerTest, TheToolsOutputTravelsWithTheFailedPackage)
{
    const QString npmError = "npm error code EACCES\nnpm error path /usr/lib/node_modules/cowsay\n";
    fake.on(npm, {"uninstall"}, printed("", 243, npmError));
    // One listing is enough, since a failed command is not followed by the confirming re-list.
    listings = {listing({tool})};
    const auto outcomes = uninstaller().uninstall(tool, {leftover(".config/mytool")}, true);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].message, "npm could not remove the package: permission denied.");
    EXPECT_EQ(outcomes[0].details, npmError.trimmed());
    EXPECT_EQ(outcomes[1].message, "Not attempted: npm could not remove the package: permission denied.");
    // The tool's output is attached to the package alone; the leftover repeats just the one-line
    // message.
    EXPECT_EQ(outcomes[1].details, std::nullopt);
}
