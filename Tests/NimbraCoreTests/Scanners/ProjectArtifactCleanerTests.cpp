/*
 * Exercises the cleaning of project build folders, through cargo for Rust targets and by trash or
 * direct removal otherwise. The fixture hands the cleaner callbacks for the trash, the cargo
 * lookup, the running programs, the process runner and the default toolchain, and these read or
 * fill its fields. A test therefore sets a field, calls clean() and compares the outcomes with the
 * recorded runs, the trashed URLs and what is left on disk. The last two tests use the real
 * process runner with shell scripts in place of cargo, to check what reaches the child and which
 * program gets started.
 */
#include "NimbraCoreTests/Scanners/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/PersonalCleanerTestSupport.h"

#include "NimbraCore/Infrastructure/ProcessRunnerError.h"
#include "NimbraCore/Scanners/ProjectArtifactCleaner.h"

#include <QFile>
#include <QProcess>

#include <stop_token>

namespace {

// Holds the replaceable parts of the cleaner as plain fields. The callbacks capture this, so a
// field changed between two cleans, or even during one, is seen by the next call of its callback.
class ProjectArtifactCleanerTest : public CleanerTest {
protected:
    ProjectArtifactCleanerTest()
    {
        // The manifest must lie beside the target folder, because a cargo action is accepted only
        // for such a pair. Tests that need another layout add their files to this one.
        fixture.file(rel("Documents/crate/Cargo.toml"), 10);
        fixture.file(rel("Documents/crate/target/debug/app"), 8192);
    }

    // Builds a new cleaner on each call, so a test that replaces fakeTrash must do so before it
    // calls clean().
    ProjectArtifactCleaner cleaner()
    {
        return ProjectArtifactCleaner(
            home, fakeTrash, [this] { return cargo; },
            [this] {
                // Counted at the moment of the read, so a test can tell one reading kept for the
                // whole clean from a new one at each check.
                ++runningPathReads;
                return running;
            },
            [this](const ProcessRunOptions& options, std::stop_token) {
                // Recorded before the failure is thrown, so runs also lists the attempts that
                // ended in an exception.
                runs.push_back(options);
                // A set failure wins over output, which may still hold a value from an earlier
                // step of the same test.
                if (failure)
                    std::rethrow_exception(failure);
                return output;
            },
            [this] { return toolchain; });
    }

    // The Rust target as the scan offers it.
    CleanupCandidate rustTarget(const QString& crate = QStringLiteral("crate")) const
    {
        const FileURL project = at(QStringLiteral("Documents/") + crate);
        CleanupCandidate c = CleanerTests::itemAt(project.appending(QStringLiteral("target")),
                                                  CleanupCategoryKind::projectArtifacts, 12288);
        // The action repeats the candidate's own URL as its target. The cleaner compares the two,
        // so a test that changes url must rebuild the action as well, or the item is skipped as a
        // mismatch.
        c.cliAction = CliCleanupAction::cargoClean(project.appending(QStringLiteral("Cargo.toml")), c.url);
        return c;
    }

    // Documents is the only allowed root here, so an item under Projects is refused even when it
    // is otherwise well formed.
    std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanently,
                                          std::stop_token stop = {})
    {
        return cleaner().clean(items, permanently, {at("Documents")}, std::move(stop));
    }

    // Nothing is started at this path while the recording runner is in use. An empty value means
    // that no cargo was found.
    std::optional<FileURL> cargo = FileURL::fromPath(QStringLiteral("/opt/rust/bin/cargo"));
    // The name that reaches cargo as RUSTUP_TOOLCHAIN. When it is empty, cargo is not run and the
    // target is removed by its path instead.
    std::optional<std::string> toolchain = "stable-x86_64-unknown-linux-gnu";
    // Paths of executables taken to be running. One that lies inside an item makes that item busy,
    // and it is then skipped.
    QSet<QString> running;
    int runningPathReads = 0;
    // Left at its default value it counts as a successful run, which the plain success test relies
    // on.
    ProcessOutput output;
    std::exception_ptr failure;
    std::vector<ProcessRunOptions> runs;
};

// Checks every outcome field against the item it was made from, so results that were swapped
// between items would show up, not just wrong statuses.
void expectOutcome(const CleanupItemOutcome& outcome, const CleanupCandidate& item, OutcomeStatus status,
                   const std::optional<QString>& message)
{
    EXPECT_EQ(outcome.status, status) << outcome.message.value_or("-").toStdString();
    EXPECT_EQ(outcome.message, message);
    EXPECT_EQ(outcome.candidateID, item.id);
    EXPECT_EQ(outcome.displayName, item.displayName);
    EXPECT_EQ(outcome.url, item.url);
    // Success credits the size recorded in the candidate, 12288 for rustTarget(), and any other
    // status credits zero.
    EXPECT_EQ(outcome.reclaimedBytes, status == OutcomeStatus::succeeded ? item.allocatedBytes : 0);
    EXPECT_FALSE(outcome.id.isNull());
}

// One text serves all the ways in which an action can disagree with its item, so the test below
// compares six different cases with it.
const QString mismatch = QStringLiteral("Cargo manifest and target do not match, or the manifest is a symlink.");

} // namespace

TEST_F(ProjectArtifactCleanerTest, PermanentRustTargetIsCleanedByCargoInTheProject)
{
    const CleanupCandidate item = rustTarget();
    const auto outcomes = clean({item}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    // The message is what tells the two ways of permanent removal apart: "cargo clean" when cargo
    // did it, none when the cleaner removed the folder by its path.
    expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, QStringLiteral("cargo clean"));

    ASSERT_EQ(runs.size(), 1u);
    const ProcessRunOptions& run = runs[0];
    const std::string manifest = at("Documents/crate/Cargo.toml").native();
    EXPECT_EQ(run.executableURL, *cargo);
    // Both paths are passed explicitly, so cargo does not have to search for a manifest or work
    // out the target folder from the project's settings.
    EXPECT_EQ(run.arguments, (std::vector<std::string>{"clean", "--manifest-path", manifest, "--target-dir", item.url.native()}));
    EXPECT_EQ(run.currentDirectoryURL, at("Documents/crate"));
    // Cargo reads the first two variables as build.target-dir and build.build-dir, and they
    // outrank its configuration files. Final and intermediate output are thus both tied to the
    // folder the user selected.
    EXPECT_EQ(run.environment, (ProcessEnvironment{{"CARGO_BUILD_TARGET_DIR", item.url.native()},
                                                   {"CARGO_BUILD_BUILD_DIR", item.url.native()},
                                                   {"RUSTUP_TOOLCHAIN", "stable-x86_64-unknown-linux-gnu"}}));
    EXPECT_TRUE(run.injectLoginPath);
    EXPECT_DOUBLE_EQ(run.timeout.count(), 120.0);
    // The user's own variable is taken out of the child's environment, so that only the values set
    // above name a target folder.
    EXPECT_EQ(run.removingEnvironmentKeys, std::vector<std::string>{"CARGO_TARGET_DIR"});
    EXPECT_EQ(runningPathReads, 2) << "validated afresh before and after cargo was looked up";
    // A permanent clean must not pass through the trash as well.
    EXPECT_TRUE(trashed.empty());
}

// The cargo action on the candidate matters only for permanent removal. With permanently false the
// whole target folder goes to the trash callback and no process is started.
TEST_F(ProjectArtifactCleanerTest, RustTargetGoesToTheTrashWhenTheUserChoseIt)
{
    const CleanupCandidate item = rustTarget();
    const auto outcomes = clean({item}, false);
    ASSERT_EQ(outcomes.size(), 1u);
    expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, std::nullopt);
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(trashed, std::vector<FileURL>{item.url});
}

TEST_F(ProjectArtifactCleanerTest, WithoutCargoOrADefaultToolchainTheTargetIsRemovedPermanently)
{
    for (const bool withCargo : {false, true}) {
        if (!withCargo)
            cargo.reset();
        else
            toolchain.reset();
        // The previous pass removed the target folder for real, so it has to be put back before
        // each clean.
        fixture.file(rel("Documents/crate/target/debug/app"), 8192);
        const CleanupCandidate item = rustTarget();
        const auto outcomes = clean({item}, true);
        ASSERT_EQ(outcomes.size(), 1u);
        expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, std::nullopt);
        // The recording runner deletes nothing, so a missing folder proves that the cleaner itself
        // removed it. The manifest next to it must survive.
        EXPECT_FALSE(exists(item.url));
        EXPECT_TRUE(exists(at("Documents/crate/Cargo.toml")));
        EXPECT_TRUE(runs.empty());
    }
}

TEST(ProjectArtifactCleanerToolchain, TheDefaultToolchainIsReadFromRustupsSettings)
{
    // Only a top-level key with one quoted value is taken. Double or single quotes and a trailing
    // comment are fine, while a key inside a table, an absolute path, a leading dash or text after
    // the closing quote gives no toolchain.
    const struct {
        const char* settings;
        std::optional<std::string> toolchain;
    } cases[] = {
        {"version = \"12\"\ndefault_toolchain = \"stable-x86_64-unknown-linux-gnu\"\nprofile = \"default\"\n",
         "stable-x86_64-unknown-linux-gnu"},
        {"default_toolchain='nightly-2024-01-01' # pinned\n", "nightly-2024-01-01"},
        {"[overrides]\ndefault_toolchain = \"in-a-table\"\n", std::nullopt},
        {"default_toolchain = \"/opt/planted\"\n", std::nullopt},
        {"default_toolchain = \"-x\"\n", std::nullopt},
        {"default_toolchain = \"a\" b\n", std::nullopt},
        {"profile = \"minimal\"\n", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProjectArtifactCleaner::parseDefaultToolchain(c.settings), c.toolchain) << c.settings;

    // The two settings files name different toolchains, so the value returned shows which file was
    // read.
    FixtureHome fixture;
    fixture.fileWithContents("home/.rustup/settings.toml", "default_toolchain = \"stable\"\n");
    fixture.fileWithContents("elsewhere/settings.toml", "default_toolchain = \"beta\"\n");
    const FileURL home = fixture.url("home");
    EXPECT_EQ(ProjectArtifactCleaner::userDefaultToolchain(home, {}), "stable");
    EXPECT_EQ(ProjectArtifactCleaner::userDefaultToolchain(home, {{"RUSTUP_HOME", fixture.native("elsewhere")}}), "beta");
    // A relative RUSTUP_HOME is ignored and the folder under home is used, hence "stable" and not
    // an empty result.
    EXPECT_EQ(ProjectArtifactCleaner::userDefaultToolchain(home, {{"RUSTUP_HOME", "relative"}}), "stable");
    // A missing settings file gives no toolchain and raises no error.
    EXPECT_EQ(ProjectArtifactCleaner::userDefaultToolchain(fixture.url("nobody"), {}), std::nullopt);
}

TEST_F(ProjectArtifactCleanerTest, ActionThatDoesNotDescribeTheItemIsSkipped)
{
    // These files make the paths in the actions real, so that an item is turned down for its
    // mismatch and not because something is absent.
    fixture.file(rel("Documents/crate/build/x"), 10);
    fixture.file(rel("Documents/real/Cargo.toml"), 10);
    fixture.file(rel("Documents/crate/Manifest.toml"), 10);
    fixture.folder(rel("Documents/crate/target2"));
    fixture.file(rel("Documents/linked/target/x"), 10);
    fixture.symlink(rel("Documents/linked/Cargo.toml"), fixture.native(rel("Documents/real/Cargo.toml")));

    const auto withAction = [&](const QString& itemFolder, const QString& manifest, const QString& target) {
        CleanupCandidate c = CleanerTests::itemAt(at(itemFolder), CleanupCategoryKind::projectArtifacts);
        c.cliAction = CliCleanupAction::cargoClean(at(manifest), at(target));
        return c;
    };
    // In order: the folder is not called target, the action names another folder than the item,
    // the manifest is not called Cargo.toml, the manifest is a symlink, its path goes through
    // "x/..", and the path differs from the item's in letter case.
    const std::vector<CleanupCandidate> items{
        withAction("Documents/crate/build", "Documents/crate/Cargo.toml", "Documents/crate/build"),
        withAction("Documents/crate/target", "Documents/crate/Cargo.toml", "Documents/crate/target2"),
        withAction("Documents/crate/target", "Documents/crate/Manifest.toml", "Documents/crate/target"),
        withAction("Documents/linked/target", "Documents/linked/Cargo.toml", "Documents/linked/target"),
        withAction("Documents/crate/target", "Documents/crate/x/../Cargo.toml", "Documents/crate/target"),
        withAction("Documents/crate/target", "Documents/Crate/Cargo.toml", "Documents/Crate/target"),
    };
    const auto outcomes = clean(items, true);
    ASSERT_EQ(outcomes.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        expectOutcome(outcomes[i], items[i], OutcomeStatus::skipped, mismatch);
    }
    // A mismatch ends the item. It must not lead to removal by path, even though permanent removal
    // was asked for and the folders lie under an allowed root.
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(exists(at("Documents/crate/build/x")));
    EXPECT_TRUE(exists(at("Documents/crate/target/debug/app")));
}

TEST_F(ProjectArtifactCleanerTest, CargoFailuresFailTheItem)
{
    const CleanupCandidate item = rustTarget();
    // Any nonzero exit status fails the item. The message comes from the error output alone, so
    // "out" does not appear in it.
    output = ProcessOutput{101, QStringLiteral("out"), QString()};
    auto outcomes = clean({item}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    expectOutcome(outcomes[0], item, OutcomeStatus::failed, QString()); // cargo's empty error output, as it is

    output = ProcessOutput{1, QString(), QStringLiteral("error: could not find `Cargo.toml`\n")};
    outcomes = clean({item}, true);
    // The trailing newline stays, as the error text is passed on without trimming.
    expectOutcome(outcomes.at(0), item, OutcomeStatus::failed, QStringLiteral("error: could not find `Cargo.toml`\n"));

    // Here the runner throws instead of returning. The cleaner has to turn the exception into a
    // failed outcome that carries its description, and not let it leave clean().
    for (const ProcessRunnerError& error :
         {ProcessRunnerError::timedOut(cargo->path(), 120), ProcessRunnerError::spawnFailed(cargo->path(), ENOENT)}) {
        failure = std::make_exception_ptr(error);
        outcomes = clean({item}, true);
        expectOutcome(outcomes.at(0), item, OutcomeStatus::failed, error.errorDescription());
    }
    // A failed cargo run leaves the target in place, with no second attempt at removing it by
    // path.
    EXPECT_TRUE(exists(item.url));
}

TEST_F(ProjectArtifactCleanerTest, GoneRefusedAndBusyItemsAreSkipped)
{
    // Only the manifest is created for this crate, so the target its candidate names does not
    // exist.
    fixture.file(rel("Documents/gone/Cargo.toml"), 10);
    fixture.file(rel("Projects/crate/Cargo.toml"), 10);
    fixture.file(rel("Projects/crate/target/x"), 10);
    fixture.file(rel("Documents/web/node_modules/x"), 10);
    const CleanupCandidate gone = rustTarget(QStringLiteral("gone"));
    CleanupCandidate outside = rustTarget();
    // Item and action are moved together, so they still agree and the allowed root is the only
    // reason left for refusing the item.
    outside.url = at("Projects/crate/target");
    outside.cliAction = CliCleanupAction::cargoClean(at("Projects/crate/Cargo.toml"), outside.url);
    const CleanupCandidate busy = rustTarget();
    const CleanupCandidate busyModules = CleanerTests::itemAt(at("Documents/web/node_modules"), CleanupCategoryKind::projectArtifacts);
    // The running programs lie inside the items, one of them two levels down, so a comparison with
    // the item's own path alone would miss them.
    running = {at("Documents/crate/target/debug/app").path(), at("Documents/web/node_modules/x").path()};

    // The checks have to give the same answers for trash and for permanent removal. Nothing is
    // removed in the first pass, so the second starts from the same files.
    for (const bool permanently : {true, false}) {
        SCOPED_TRACE(permanently);
        const auto outcomes = clean({gone, outside, busy, busyModules}, permanently);
        ASSERT_EQ(outcomes.size(), 4u);
        expectOutcome(outcomes[0], gone, OutcomeStatus::skipped, QStringLiteral("Already removed."));
        expectOutcome(outcomes[1], outside, OutcomeStatus::skipped,
                      SafetyViolationError::outsideAllowedRoots(outside.url).errorDescription());
        // The exact wording is left open and only the path is required. The calls below pass the
        // outcome's own message back in, so they check the other fields.
        EXPECT_TRUE(outcomes[2].message.value_or("").contains(QStringLiteral("debug/app"))) << "the running executable";
        expectOutcome(outcomes[2], busy, OutcomeStatus::skipped, outcomes[2].message);
        expectOutcome(outcomes[3], busyModules, OutcomeStatus::skipped, outcomes[3].message);
    }
    EXPECT_TRUE(runs.empty()) << "cargo never runs for a gone, refused or busy target";
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(exists(at("Projects/crate/target/x")));
}

TEST_F(ProjectArtifactCleanerTest, RunningProcessesAreReadAfreshForEveryItem)
{
    fixture.file(rel("Documents/a/node_modules/x"), 10);
    fixture.file(rel("Documents/b/node_modules/x"), 10);
    const CleanupCandidate a = CleanerTests::itemAt(at("Documents/a/node_modules"), CleanupCategoryKind::projectArtifacts);
    const CleanupCandidate b = CleanerTests::itemAt(at("Documents/b/node_modules"), CleanupCategoryKind::projectArtifacts);
    // Changes the running set in the middle of the clean. Had the cleaner kept the set it read for
    // the first item, the second would be trashed too.
    fakeTrash = [&](const FileURL& url) {
        trashed.push_back(url);
        running = {at("Documents/b/node_modules/x").path()}; // started while the first item was being removed
    };
    const auto outcomes = clean({a, b}, false);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::skipped);
    EXPECT_EQ(trashed, std::vector<FileURL>{a.url});
}

TEST_F(ProjectArtifactCleanerTest, StopsBetweenItemsWhenCancelled)
{
    std::vector<CleanupCandidate> items;
    for (const char* name : {"a", "b", "c"}) {
        fixture.file(rel(QStringLiteral("Documents/%1/dist/x").arg(QLatin1String(name))), 10);
        items.push_back(CleanerTests::itemAt(at(QStringLiteral("Documents/%1/dist").arg(QLatin1String(name))),
                                             CleanupCategoryKind::projectArtifacts));
    }
    std::stop_source source;
    // The stop is requested while the first item is being removed. That item still finishes and is
    // reported as succeeded.
    fakeTrash = [&](const FileURL& url) {
        trashed.push_back(url);
        source.request_stop();
    };
    const auto outcomes = clean(items, false, source.get_token());
    // The items after the stop get no outcome at all, so a caller may receive fewer outcomes than
    // items.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    EXPECT_TRUE(clean(items, false, source.get_token()).empty()) << "a cancelled call cleans nothing";
}

// The real process runner with a stand-in for cargo: what reaches the child.
TEST_F(ProjectArtifactCleanerTest, CargoRunsWithThePinnedEnvironmentAndWithoutTheUsersTargetOverride)
{
    const FileURL report = fixture.url("cargo-report");
    // The script writes its folder, arguments and variables to the report.
    // "${CARGO_TARGET_DIR-unset}" prints "unset" only if the variable is absent; one that is set
    // but empty would give a blank, so removing and emptying can be told apart. The line on
    // standard error checks that such output with exit status 0 is no failure.
    const FileURL fakeCargo = fixture.fileWithContents(
        "bin/cargo", "#!/bin/sh\n{ pwd; echo \"$@\"; echo \"ctd=${CARGO_TARGET_DIR-unset}\"; "
                     "echo \"btd=$CARGO_BUILD_TARGET_DIR\"; echo \"bbd=$CARGO_BUILD_BUILD_DIR\"; } > '"
                         + report.native() + "'\necho 'nothing to clean' >&2\n");
    fixture.setMode("bin/cargo", 0755);
    // Set in the test's own process, from which the child would otherwise inherit it.
    ScopedEnvironment userTargetDir("CARGO_TARGET_DIR", QByteArray("/somewhere/else"));
    const CleanupCandidate item = rustTarget();
    ProjectArtifactCleaner real(
        home, fakeTrash, [&] { return std::optional<FileURL>(fakeCargo); }, [] { return QSet<QString>(); },
        [](const ProcessRunOptions& options, std::stop_token stop) {
            return ProcessRunner::run(options, std::move(stop), [] { return QStringLiteral("/usr/bin:/bin"); });
        },
        [] { return std::optional<std::string>("stable"); });
    const auto outcomes = real.clean({item}, true, {at("Documents")});
    ASSERT_EQ(outcomes.size(), 1u);
    expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, QStringLiteral("cargo clean"));

    QFile file(report.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    const QString target = item.url.path();
    // The order follows the script's echo commands: folder, arguments, then the three variables.
    EXPECT_EQ(lines, (QStringList{at("Documents/crate").path(),
                                  "clean --manifest-path " + at("Documents/crate/Cargo.toml").path() + " --target-dir " + target,
                                  "ctd=unset", "btd=" + target, "bbd=" + target}));
}

// A project's toolchain file may name any folder as its toolchain, and the rustup proxy would run
// that folder's cargo. cargo runs with the user's default toolchain named instead, which the proxy
// takes over the file (here a stand-in proxy that chooses as rustup does), so the planted program
// never runs.
TEST_F(ProjectArtifactCleanerTest, AToolchainFileInTheProjectChoosesNoProgram)
{
    // The planted program's only effect is to create this file, so its existence shows whether the
    // program ever ran.
    const std::string marker = fixture.native("planted-ran");
    fixture.fileWithContents("planted/bin/cargo", "#!/bin/sh\ntouch '" + marker + "'\n");
    fixture.setMode("planted/bin/cargo", 0755);
    fixture.fileWithContents(rel("Documents/crate/rust-toolchain.toml"),
                             "[toolchain]\npath = \"" + fixture.native("planted") + "\"\n");
    const FileURL chosen = fixture.url("chosen");
    // With no RUSTUP_TOOLCHAIN and a toolchain file in the working folder, sed extracts the path
    // and that folder's cargo takes over. Otherwise the script writes down the toolchain it was
    // given and deletes nothing, so the target is still there for the second cleaner.
    const FileURL proxy = fixture.fileWithContents(
        "bin/cargo", "#!/bin/sh\nif [ -z \"$RUSTUP_TOOLCHAIN\" ] && [ -f rust-toolchain.toml ]; then\n"
                     "  exec \"$(sed -n 's/^path = \"\\(.*\\)\"$/\\1/p' rust-toolchain.toml)/bin/cargo\" \"$@\"\nfi\n"
                     "echo \"$RUSTUP_TOOLCHAIN\" > '" + chosen.native() + "'\n");
    fixture.setMode("bin/cargo", 0755);
    const auto realRun = [](const ProcessRunOptions& options, std::stop_token stop) {
        return ProcessRunner::run(options, std::move(stop), [] { return QStringLiteral("/usr/bin:/bin"); });
    };
    const CleanupCandidate item = rustTarget();

    ProjectArtifactCleaner pinned(home, fakeTrash, [&] { return std::optional<FileURL>(proxy); }, {}, realRun,
                                  [] { return std::optional<std::string>("stable-x86_64-unknown-linux-gnu"); });
    expectOutcome(pinned.clean({item}, true, {at("Documents")}).at(0), item, OutcomeStatus::succeeded,
                  QStringLiteral("cargo clean"));
    EXPECT_FALSE(exists(FileURL::fromNative(marker)));
    QFile file(chosen.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "stable-x86_64-unknown-linux-gnu\n");

    // With no default toolchain to name, the proxy must not be started, since it would follow the
    // project's file. The empty message shows that the target was removed without cargo.
    ProjectArtifactCleaner unnamed(home, fakeTrash, [&] { return std::optional<FileURL>(proxy); }, {}, realRun,
                                   [] { return std::optional<std::string>(); });
    expectOutcome(unnamed.clean({item}, true, {at("Documents")}).at(0), item, OutcomeStatus::succeeded, std::nullopt);
    EXPECT_FALSE(exists(item.url)) << "removed through the safety policy";
    EXPECT_FALSE(exists(FileURL::fromNative(marker)));

    // The plant is real: the proxy run in the project without a toolchain named runs it.
    QProcess plain;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A value inherited from the machine running the tests would send the proxy down its other
    // branch, and the planted program would not run.
    environment.remove(QStringLiteral("RUSTUP_TOOLCHAIN"));
    plain.setProcessEnvironment(environment);
    // The proxy looks for the toolchain file by a relative name, so it has to start in the project
    // folder.
    plain.setWorkingDirectory(at("Documents/crate").path());
    plain.start(proxy.path(), {QStringLiteral("clean")});
    ASSERT_TRUE(plain.waitForFinished(20000));
    EXPECT_TRUE(exists(FileURL::fromNative(marker)));
}
