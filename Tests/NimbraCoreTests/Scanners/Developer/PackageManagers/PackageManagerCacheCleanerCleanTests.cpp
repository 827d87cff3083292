/*
 * Runs the package manager cleaner on a temporary home and checks the outcome of each item
 * together with what is left on disk. A test first sets fixture members that stand in for the
 * Trash, the running processes, pnpm and brew, then calls cleaner().clean() with items, a
 * permanent flag and sometimes a stop token. Plain items are moved or deleted as folders, while
 * items with a command action hand the work to pnpm or brew. Outcomes come back in item order, and
 * items not reached after a stop have none.
 */
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Developer/PackageManagers/PackageManagerTestSupport.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <QFile>

#include <chrono>
#include <initializer_list>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Outcomes are compared with these texts in full, so a change of wording in the cleaner has to be
// repeated here.
const QString unknownLocation = QStringLiteral("Not a known package manager cache location.");
const QString nodeInUse = QStringLiteral("Active or default nvm Node version cannot be removed.");
const QString brewBusy = QStringLiteral("Homebrew is running or has unfinished downloads; wait for it to finish.");

// The byte count plays the part of the scan's figure. Without an action the cleaner treats the
// folder itself as the thing to remove.
CleanupCandidate actionItemAt(const FileURL& url, CliCleanupAction action = CliCleanupAction::none(), std::int64_t bytes = 4096)
{
    CleanupCandidate c = CleanerTests::itemAt(url, CleanupCategoryKind::packageManagers, bytes);
    c.cliAction = action;
    return c;
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
QString readAll(const FileURL& url)
{
    QFile file(url.path());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST_F(PackageManagerTest, RemovesKnownCachesToTheTrashOrPermanently)
{
    fixture.file(rel(".gradle/caches/modules-2/f"), allocationBlock);
    fixture.file(rel(".gradle/caches/transforms-3/f"), allocationBlock);
    // 777 matches no block size, so a figure measured again from disk could not pass for it.
    const CleanupCandidate toTrash = actionItemAt(at(".gradle/caches/modules-2"), CliCleanupAction::none(), 777);
    const CleanupCandidate toDelete = actionItemAt(at(".gradle/caches/transforms-3"));

    const auto trashed_ = cleaner().clean({toTrash}, false);
    ASSERT_EQ(trashed_.size(), 1u);
    const CleanupItemOutcome& moved = trashed_[0];
    EXPECT_EQ(moved.status, OutcomeStatus::succeeded);
    EXPECT_EQ(moved.reclaimedBytes, 777) << "the scan's figure, not a new measurement";
    EXPECT_EQ(moved.message, std::nullopt);
    EXPECT_EQ(moved.candidateID, toTrash.id);
    // An outcome has an identity of its own and points back to its item through candidateID.
    EXPECT_NE(moved.id, toTrash.id);
    EXPECT_EQ(moved.displayName, toTrash.displayName);
    EXPECT_EQ(moved.url, toTrash.url);
    EXPECT_EQ(trashed, std::vector<FileURL>{toTrash.url});

    // The same item is given twice in one call. The first pass deletes the folder, the second
    // finds it gone and is skipped with 0 bytes, so the space is not counted twice.
    const auto twice = cleaner().clean({toDelete, toDelete}, true);
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0].status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(toDelete.url));
    EXPECT_EQ(twice[1].status, OutcomeStatus::skipped);
    EXPECT_EQ(twice[1].message, QStringLiteral("Already removed."));
    EXPECT_EQ(twice[1].reclaimedBytes, 0);
    // Still the one entry from the first clean: permanent removal does not pass through the Trash.
    EXPECT_EQ(trashed.size(), 1u);
}

// Given no Trash, the cleaner takes the freedesktop Trash of the home it cleans, not that of the
// home the process was started with.
TEST_F(PackageManagerTest, WithoutATrashGivenItMovesIntoTheTrashOfItsHome)
{
    fixture.file(rel(".gradle/caches/modules-2/f"), allocationBlock);
    fakeTrash = nullptr;
    const auto outcomes = cleaner().clean({actionItemAt(at(".gradle/caches/modules-2"))}, false);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_TRUE(exists(at(".local/share/Trash/files/modules-2/f")));
    // The freedesktop Trash pairs each entry in files with a .trashinfo of the same name in info,
    // which records where the item came from. Without it a file manager could not restore the
    // folder.
    EXPECT_TRUE(exists(at(".local/share/Trash/info/modules-2.trashinfo")));
}

TEST_F(PackageManagerTest, TouchesNothingTheTableDoesNotKnow)
{
    // The files have to exist, since the checks at the end prove by their presence that refused
    // items were left alone.
    for (const char* relative : {".gradle/caches/modules-2/files-2.1/f", ".npm/_cacache/index-v5/f",
                                 ".cache/huggingface/hub/f", ".gradle/caches/bin/f", ".local/share/pnpm/store/v3/f"})
        fixture.file(rel(QString::fromLatin1(relative)), allocationBlock);
    fixture.file("outside/.npm/_cacache/f", allocationBlock);
    struct Case {
        FileURL url;
        CliCleanupAction action;
        QString message;
    };
    const FileURL store = at(".local/share/pnpm/store");
    // Both parents and children of a known cache are refused, as are a change of letter case, a
    // ".." component and the same relative path outside the home. The pnpm store is known but
    // needs its prune action; without one it is refused as outside the allowed roots. An action in
    // turn is tied to its own location, so brew cleanup on the npm cache is refused too.
    for (const Case& c : std::initializer_list<Case>{
             {at(".gradle/caches"), {}, unknownLocation},
             {at(".gradle/caches/modules-2/files-2.1"), {}, unknownLocation},
             {at(".npm/_cacache/index-v5"), {}, unknownLocation},
             {at(".cache/huggingface"), {}, unknownLocation},
             {at(".gradle/caches/BIN"), {}, unknownLocation},
             {at(".gradle/../.gradle/caches/modules-2"), {}, unknownLocation},
             {fixture.url("outside/.npm/_cacache"), {}, unknownLocation},
             {store, {}, SafetyViolationError::outsideAllowedRoots(store).errorDescription()},
             {at(".local/share/pnpm/store/v3"), CliCleanupAction::pnpmStorePrune(), "Not the pnpm store location."},
             {at(".local/share/pnpm/store/../store"), CliCleanupAction::pnpmStorePrune(), "Not the pnpm store location."},
             {at(".npm/_cacache"), CliCleanupAction::brewCleanup(), "Not the Homebrew cache location."},
         }) {
        // Permanent mode makes this strict: a wrongly accepted item would be gone from disk.
        const auto outcomes = cleaner().clean({actionItemAt(c.url, c.action)}, true);
        ASSERT_EQ(outcomes.size(), 1u) << c.url.native();
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped) << c.url.native();
        EXPECT_EQ(outcomes[0].message, c.message) << c.url.native();
    }
    EXPECT_TRUE(exists(at(".gradle/caches/modules-2/files-2.1/f")));
    EXPECT_TRUE(exists(at(".npm/_cacache/index-v5/f")));
    EXPECT_TRUE(exists(at(".cache/huggingface/hub/f")));
    EXPECT_TRUE(exists(at(".local/share/pnpm/store/v3/f")));
    EXPECT_TRUE(exists(fixture.url("outside/.npm/_cacache/f")));
    EXPECT_TRUE(trashed.empty());
    // Two rows carry the prune action and one the brew action, yet neither tool is involved, so
    // the location is checked first.
    EXPECT_EQ(pnpmAsks, 0);
    EXPECT_TRUE(brewCalls.empty());
}

TEST_F(PackageManagerTest, TrashFailureIsReportedAndNothingIsDeletedInstead)
{
    fixture.file(rel(".cargo/registry/cache/f"), allocationBlock);
    // The text of the exception becomes the message of the outcome. The item fails with 0 bytes
    // and its file stays, because permanent deletion is no fallback for a move that the user
    // expects to undo.
    fakeTrash = [](const FileURL&) { throw std::runtime_error("The Trash is not available."); };
    const auto outcomes = cleaner().clean({actionItemAt(at(".cargo/registry/cache"))}, false);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("The Trash is not available."));
    EXPECT_EQ(outcomes[0].reclaimedBytes, 0);
    EXPECT_TRUE(exists(at(".cargo/registry/cache/f")));
}

TEST_F(PackageManagerTest, StopEndsTheCleanBetweenItems)
{
    for (const char* name : {"a", "b", "c"})
        fixture.file(rel(QStringLiteral(".cargo/registry/%1/f").arg(QLatin1String(name))), allocationBlock);
    const std::vector<CleanupCandidate> items = {actionItemAt(at(".cargo/registry/a")), actionItemAt(at(".cargo/registry/b")),
                                                 actionItemAt(at(".cargo/registry/c"))};
    std::stop_source stopped;
    // A stop requested before the start leaves no outcomes at all, not a list of skipped ones.
    stopped.request_stop();
    EXPECT_TRUE(cleaner().clean(items, false, stopped.get_token()).empty());

    std::stop_source source;
    // The stop arrives while the second item is being moved. That move still completes and reports
    // success, and the third item gets no outcome, so two remain.
    fakeTrash = [&](const FileURL& url) {
        if (url == items[1].url)
            source.request_stop();
    };
    const auto outcomes = cleaner().clean(items, false, source.get_token());
    ASSERT_EQ(outcomes.size(), 2u) << "the item being handled finishes; the next is not started";
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_TRUE(cleaner().clean({}, false).empty());
}

TEST_F(PackageManagerTest, NodeVersionsAreRemovedOnlyWhenUnused)
{
    for (const char* version : {"v16.20.0", "v18.19.0", "v20.11.0"})
        fixture.file(rel(QStringLiteral(".nvm/versions/node/%1/bin/node").arg(QLatin1String(version))), allocationBlock);
    fixture.fileWithContents(rel(".nvm/alias/default"), "lts/*\n");
    fixture.fileWithContents(rel(".nvm/alias/lts/*"), "v18.19.0\n");
    // Together with the default this leaves just v16.20.0 free, although v20.11.0 is the newest.
    running = {at(".nvm/versions/node/v20.11.0/bin/node").path()};
    struct Case {
        const char* version;
        OutcomeStatus status;
        std::optional<QString> message;
    };
    // A version that is not installed gets the same refusal as one in use, not "Already removed.",
    // since the location has to pass the version check before anything else is said about it.
    for (const Case& c : std::initializer_list<Case>{
             {"v18.19.0", OutcomeStatus::skipped, nodeInUse},
             {"v20.11.0", OutcomeStatus::skipped, nodeInUse},
             {"v14.0.0", OutcomeStatus::skipped, nodeInUse},
             {"v16.20.0", OutcomeStatus::succeeded, std::nullopt},
         }) {
        const FileURL url = at(QStringLiteral(".nvm/versions/node/") + QLatin1String(c.version));
        const auto outcome = cleaner().clean({actionItemAt(url)}, true).at(0);
        EXPECT_EQ(outcome.status, c.status) << c.version;
        EXPECT_EQ(outcome.message, c.message) << c.version;
    }
    // The permanent clean takes the whole version folder, while the two protected ones keep their
    // executables.
    EXPECT_FALSE(exists(at(".nvm/versions/node/v16.20.0")));
    EXPECT_TRUE(exists(at(".nvm/versions/node/v18.19.0/bin/node")));
    EXPECT_TRUE(exists(at(".nvm/versions/node/v20.11.0/bin/node")));
}

TEST_F(PackageManagerTest, PnpmPrunesItsStoreFromTheHomeFolder)
{
    const FileURL store = at(".local/share/pnpm/store");
    const FileURL big = fixture.file(rel(".local/share/pnpm/store/v3/files/big"), 8 * allocationBlock);
    // Taken before the prune, because the script deletes the file and its size could not be read
    // afterwards.
    const std::int64_t bigBytes = FixtureHome::allocatedBytes(big);
    // Kept outside the store, so that writing the log does not change the measured size.
    const QString log = fixture.path() + QStringLiteral("/pnpm.log");
    // The fake pnpm logs its working folder, its arguments, the Corepack prompt setting and PATH,
    // one to a line, and then deletes the big file so that the store really shrinks.
    pnpm = script("bin/pnpm", "{ pwd; printf '%s\\n' \"$@\" \"$COREPACK_ENABLE_DOWNLOAD_PROMPT\" \"$PATH\"; } > '" +
                                  log.toStdString() + "'\nrm -f '" + big.native() + "'\n");

    // The scan's figure is set to 1, which cannot be mistaken for the measured bytes of the big
    // file.
    const auto outcomes = cleaner().clean({actionItemAt(store, CliCleanupAction::pnpmStorePrune(), 1)}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_EQ(outcomes[0].reclaimedBytes, bigBytes) << "measured before and after, not the scan's figure";
    EXPECT_EQ(outcomes[0].message, QStringLiteral("pnpm store prune"));
    // The first line proves that pnpm was started in the home folder. The "0" switches off
    // Corepack's download question, which nobody could answer here, and the last line is the login
    // PATH.
    EXPECT_EQ(readAll(FileURL::fromPath(log)),
              QStringList({home.path(), "store", "prune", "0", QString::fromLatin1(loginPath)}).join('\n') + '\n');
    // Even in permanent mode the store folder itself stays; pnpm alone decides what leaves it.
    EXPECT_TRUE(exists(store));
    EXPECT_TRUE(trashed.empty());
}

TEST_F(PackageManagerTest, PnpmPruneOutcomes)
{
    const FileURL store = fixture.folder(rel(".local/share/pnpm/store"));
    const FileURL fakePnpm = fixture.url("bin/pnpm");
    struct Case {
        const char* name;
        std::optional<std::string> body; // none: pnpm is not found
        OutcomeStatus status;
        QString message;
    };
    // Adds 100000 bytes during the prune, so before minus after is negative. The outcome must
    // report 0, not a negative gain.
    const std::string grow = "head -c 100000 /dev/zero > '" + store.native() + "/grown'\n";
    // A failed prune reports the error output exactly as written, blanks and newline included, and
    // ignores the standard output. With no error output the message is empty.
    for (const Case& c : std::initializer_list<Case>{
             {"not installed", std::nullopt, OutcomeStatus::skipped, "pnpm is not installed; store left untouched."},
             {"store grows", grow, OutcomeStatus::succeeded, "pnpm store prune"},
             {"fails loudly", "echo out\nprintf '  bad \\n' >&2\nexit 1\n", OutcomeStatus::failed, "  bad \n"},
             {"fails silently", "echo out\nexit 1\n", OutcomeStatus::failed, ""},
         }) {
        // Each row writes its script to the same path, so no row runs the body of an earlier one.
        pnpm = c.body ? std::optional(script("bin/pnpm", *c.body)) : std::nullopt;
        const auto outcome = cleaner().clean({actionItemAt(store, CliCleanupAction::pnpmStorePrune())}, false).at(0);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        EXPECT_EQ(outcome.reclaimedBytes, 0) << c.name;
    }

    pnpm = fakePnpm;
    // Replaces the process launcher, so the ten-minute limit can be tested without waiting. The
    // error is built from the options received, which makes the expected "600.0s" a check of the
    // timeout that the cleaner passed.
    runPnpm = [](const ProcessRunOptions& options, std::stop_token) -> ProcessOutput {
        throw ProcessRunnerError::timedOut(options.executableURL.path(), options.timeout.count());
    };
    const auto timedOut = cleaner().clean({actionItemAt(store, CliCleanupAction::pnpmStorePrune())}, false).at(0);
    EXPECT_EQ(timedOut.status, OutcomeStatus::failed);
    EXPECT_EQ(timedOut.message, fakePnpm.path() + QStringLiteral(" timed out after 600.0s"));
}

TEST_F(PackageManagerTest, StopEndsARunningPruneAndTheClean)
{
    const FileURL store = fixture.folder(rel(".local/share/pnpm/store"));
    fixture.file(rel(".npm/_cacache/f"), allocationBlock);
    const FileURL started = fixture.url("started");
    // The marker file tells the test that the script is running. With exec the sleep replaces the
    // shell, so ending that one process leaves no sleeping child behind.
    pnpm = script("bin/pnpm", "touch '" + started.native() + "'\nexec sleep 60\n");
    // Declared before the thread that uses it: locals are destroyed in reverse order, so the
    // thread is joined while the source still exists.
    std::stop_source source;
    // Waits for the marker so that the stop hits a running prune and not the time before it. Its
    // own token ends the loop if the marker never appears; otherwise the join at the end of the
    // test would hang.
    std::jthread stopper([&](std::stop_token own) {
        while (!own.stop_requested() && !exists(started))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        source.request_stop();
    });

    const auto outcomes =
        cleaner().clean({actionItemAt(store, CliCleanupAction::pnpmStorePrune()), actionItemAt(at(".npm/_cacache"))}, true,
                        source.get_token());
    // The interrupted prune is reported as failed, not left out, because it may have done part of
    // its work. The npm item behind it was not started and has no outcome.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::failed);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Cancelled: pnpm store prune was stopped before it finished."));
    EXPECT_TRUE(exists(at(".npm/_cacache/f")));
}

TEST_F(PackageManagerTest, BrewCleanupRunsOnlyWhenHomebrewIsIdle)
{
    const FileURL cache = fixture.folder(rel(".cache/Homebrew"));
    const FileURL brewPath = FileURL::fromPath("/home/linuxbrew/.linuxbrew/bin/brew");
    // Builds a canned answer. Capturing the two pointers by value is enough, since they are given
    // string literals, which live as long as the program.
    const auto says = [](int status, const char* out, const char* err) {
        return [=] { return ProcessOutput{status, QString::fromUtf8(out), QString::fromUtf8(err)}; };
    };
    struct Case {
        const char* name;
        bool brewFound;
        QSet<QString> running;
        bool downloading;
        std::function<ProcessOutput()> answer;
        OutcomeStatus status;
        QString message;
        FileURL url;
    };
    // Brew's cache is matched without regard to letter case, whereas .gradle/caches/BIN is
    // refused. The path is not among brew's arguments, so it selects the action and not what is
    // deleted.
    const FileURL caseVariant = at(".CACHE/HOMEBREW");
    // Brew counts as busy when its own path or its portable Ruby is running, or when an unfinished
    // download exists; "/usr/bin/brewster" merely begins alike and does not count. A failure
    // reports the trimmed error output, then the trimmed standard output if that is blank, and a
    // fixed text if both are: "\n err \n" becomes "err".
    const std::vector<Case> cases = {
        {"not installed", false, {}, false, says(0, "", ""), OutcomeStatus::skipped,
         "Homebrew is not installed; cache left untouched.", cache},
        {"brew running", true, {brewPath.path()}, false, says(0, "", ""), OutcomeStatus::skipped, brewBusy, cache},
        {"portable ruby running", true, {"/home/linuxbrew/.linuxbrew/Homebrew/Library/Homebrew/vendor/Portable-Ruby/3.3/bin/ruby"},
         false, says(0, "", ""), OutcomeStatus::skipped, brewBusy, cache},
        {"download in progress", true, {}, true, says(0, "", ""), OutcomeStatus::skipped, brewBusy, cache},
        {"succeeds", true, {"/usr/bin/brewster"}, false, says(0, "Removing...", ""), OutcomeStatus::succeeded,
         "brew cleanup --prune=all", cache},
        {"case variant of the cache", true, {}, false, says(0, "", ""), OutcomeStatus::succeeded,
         "brew cleanup --prune=all", caseVariant},
        {"fails with both outputs", true, {}, false, says(1, " out \n", "\n err \n"), OutcomeStatus::failed, "err", cache},
        {"fails with output only", true, {}, false, says(1, " out \n", " \n"), OutcomeStatus::failed, "out", cache},
        {"fails silently", true, {}, false, says(1, "", ""), OutcomeStatus::failed, "brew cleanup failed", cache},
        {"cannot start", true, {}, false,
         [&]() -> ProcessOutput { throw ProcessRunnerError::spawnFailed(brewPath.path(), ENOENT); },
         OutcomeStatus::failed, ProcessRunnerError::spawnFailed(brewPath.path(), ENOENT).errorDescription(), cache},
    };
    for (const Case& c : cases) {
        brew = c.brewFound ? std::optional(brewPath) : std::nullopt;
        running = c.running;
        brewAnswer = c.answer;
        // Calls are counted per row, so those of the row before must go.
        brewCalls.clear();
        // The ending marks a download that brew has not finished. The rows share one cache folder,
        // so the file is removed again for rows without a download, or they would all be refused
        // as busy.
        const QString incomplete = rel(".cache/Homebrew/downloads/abc--pkg.tar.gz.incomplete");
        if (c.downloading)
            fixture.file(incomplete, 10);
        else
            ::unlink(fixture.native(incomplete).c_str());

        const CleanupCandidate item = actionItemAt(c.url, CliCleanupAction::brewCleanup(), 5000);
        const auto outcome = cleaner().clean({item}, true).at(0);
        EXPECT_EQ(outcome.status, c.status) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
        // A success reports the scan's 5000 although the cache folder is empty, so unlike the pnpm
        // prune nothing is measured here.
        EXPECT_EQ(outcome.reclaimedBytes, c.status == OutcomeStatus::succeeded ? 5000 : 0) << c.name;
        // The row that cannot start counts as run too: the call is recorded even though the answer
        // throws.
        const bool ran = c.brewFound && c.message != brewBusy;
        ASSERT_EQ(brewCalls.size(), ran ? 1u : 0u) << c.name;
        if (ran) {
            EXPECT_EQ(brewCalls[0].arguments, (QStringList{"cleanup", "--prune=all"}));
            EXPECT_DOUBLE_EQ(brewCalls[0].timeoutSeconds, 300.0);
        }
    }
    EXPECT_TRUE(exists(cache)) << "brew itself decides what to remove";
}
