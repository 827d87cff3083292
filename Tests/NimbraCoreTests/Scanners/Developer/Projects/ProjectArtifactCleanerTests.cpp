/*
 * Checks how build folders of projects are removed, above all Rust targets, whose item also
 * carries a cargo action naming a manifest and a target. Tests build projects under Documents,
 * make the items by hand and pass them to clean(), which allows Documents as the only root.
 * Outcomes come back in item order, one for each item unless the call is cancelled. The set of
 * running executables and the fake trash belong to the fixture, so a test can change them before a
 * clean or even in the middle of one.
 */
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactCleaner.h"
#include "TestSupport/ItemReplacement.h"
#include "TestSupport/TestPatience.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <pwd.h>
#include <stop_token>
#include <unistd.h>

namespace {

class ProjectArtifactCleanerTest : public CleanerTest {
protected:
    // Each test starts with one complete Rust project, "crate", so a test that needs only the
    // plain case adds no files.
    ProjectArtifactCleanerTest()
    {
        fixture.file(rel("Documents/crate/Cargo.toml"), 10);
        fixture.file(rel("Documents/crate/target/debug/app"), 8192);
    }

    ProjectArtifactCleaner cleaner()
    {
        // The lambda reads the member when it is called, not when the cleaner is made, so a change
        // made during a clean is seen at the next reading.
        return ProjectArtifactCleaner(home, fakeTrash, [this] { return running; });
    }

    // The Rust target as the scan offers it.
    CleanupCandidate rustTarget(const QString& crate = QStringLiteral("crate")) const
    {
        const FileURL project = at(QStringLiteral("Documents/") + crate);
        CleanupCandidate c = CleanerTests::itemAt(project.appending(QStringLiteral("target")),
                                                  CleanupCategoryKind::projectArtifacts, 12288);
        // The action's target is the item's own path and its manifest lies right beside it. The
        // cleaner skips an item where this doesn't hold.
        c.cliAction = CliCleanupAction::cargoClean(project.appending(QStringLiteral("Cargo.toml")), c.url);
        return c;
    }

    std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanently,
                                          std::stop_token stop = {})
    {
        // Anything outside Documents is refused, which the test with a project under Projects
        // relies on.
        return cleaner().clean(items, permanently, {at("Documents")}, std::move(stop));
    }

    QSet<QString> running;
};

void expectOutcome(const CleanupItemOutcome& outcome, const CleanupCandidate& item, OutcomeStatus status,
                   const std::optional<QString>& message)
{
    EXPECT_EQ(outcome.status, status) << outcome.message.value_or("-").toStdString();
    EXPECT_EQ(outcome.message, message);
    EXPECT_EQ(outcome.candidateID, item.id);
    EXPECT_EQ(outcome.displayName, item.displayName);
    EXPECT_EQ(outcome.url, item.url);
    // A success reports the size the item was offered with, and any other status reports zero.
    EXPECT_EQ(outcome.reclaimedBytes, status == OutcomeStatus::succeeded ? item.allocatedBytes : 0);
    EXPECT_FALSE(outcome.id.isNull());
}

const QString mismatch = QStringLiteral("Cargo manifest and target do not match, or the manifest is a symlink.");

} // namespace

TEST_F(ProjectArtifactCleanerTest, PermanentRustTargetIsRemovedThroughTheSafetyPolicy)
{
    const CleanupCandidate item = rustTarget();
    const auto outcomes = clean({item}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, std::nullopt);
    EXPECT_FALSE(exists(item.url));
    EXPECT_TRUE(exists(at("Documents/crate/Cargo.toml")));
    // A permanent removal must not pass through the trash on its way.
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ProjectArtifactCleanerTest, RustTargetGoesToTheTrashWhenTheUserChoseIt)
{
    const CleanupCandidate item = rustTarget();
    const auto outcomes = clean({item}, false);
    ASSERT_EQ(outcomes.size(), 1u);
    expectOutcome(outcomes[0], item, OutcomeStatus::succeeded, std::nullopt);
    // One entry means that the target goes to the trash as a whole, not file by file.
    EXPECT_EQ(trashed, std::vector<FileURL>{item.url});
}

TEST_F(ProjectArtifactCleanerTest, ActionThatDoesNotDescribeTheItemIsSkipped)
{
    // These give the first four cases below real files and folders to name, so they are skipped
    // because the parts don't fit together, not because something is missing.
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
    // Each case breaks one rule: a target folder not called "target", an action naming another
    // target than the item, a manifest not called Cargo.toml, a manifest that is a symlink, a path
    // with ".." in it, and a project folder spelled with other capitals. All six must end with the
    // same message.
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
    // Skipped has to mean untouched, even though the clean was asked to remove permanently.
    EXPECT_TRUE(exists(at("Documents/crate/build/x")));
    EXPECT_TRUE(exists(at("Documents/crate/target/debug/app")));
}

TEST_F(ProjectArtifactCleanerTest, GoneRefusedAndBusyItemsAreSkipped)
{
    // This project has a manifest but no target folder, so the item names something that is no
    // longer there.
    fixture.file(rel("Documents/gone/Cargo.toml"), 10);
    fixture.file(rel("Projects/crate/Cargo.toml"), 10);
    fixture.file(rel("Projects/crate/target/x"), 10);
    fixture.file(rel("Documents/web/node_modules/x"), 10);
    const CleanupCandidate gone = rustTarget(QStringLiteral("gone"));
    CleanupCandidate outside = rustTarget();
    // The path and the action are moved together, so they still agree and the allowed root is the
    // only ground for refusing the item.
    outside.url = at("Projects/crate/target");
    outside.cliAction = CliCleanupAction::cargoClean(at("Projects/crate/Cargo.toml"), outside.url);
    const CleanupCandidate busy = rustTarget();
    const CleanupCandidate busyModules = CleanerTests::itemAt(at("Documents/web/node_modules"), CleanupCategoryKind::projectArtifacts);
    // Both paths lie inside an item rather than being one, so an item counts as busy when anything
    // below it is running.
    running = {at("Documents/crate/target/debug/app").path(), at("Documents/web/node_modules/x").path()};

    // Every item is skipped, so the first round removes nothing and the second can use the same
    // items for the trash.
    for (const bool permanently : {true, false}) {
        SCOPED_TRACE(permanently);
        const auto outcomes = clean({gone, outside, busy, busyModules}, permanently);
        ASSERT_EQ(outcomes.size(), 4u);
        expectOutcome(outcomes[0], gone, OutcomeStatus::skipped, QStringLiteral("Already removed."));
        expectOutcome(outcomes[1], outside, OutcomeStatus::skipped,
                      SafetyViolationError::outsideAllowedRoots(outside.url).errorDescription());
        EXPECT_TRUE(outcomes[2].message.value_or("").contains(QStringLiteral("debug/app"))) << "the running executable";
        // The item's own message is passed back in, so this call checks the other fields. The line
        // above has already checked that the message names the executable.
        expectOutcome(outcomes[2], busy, OutcomeStatus::skipped, outcomes[2].message);
        expectOutcome(outcomes[3], busyModules, OutcomeStatus::skipped, outcomes[3].message);
    }
    EXPECT_TRUE(trashed.empty());
    EXPECT_TRUE(exists(at("Projects/crate/target/x")));
}

// A target folder that something else replaced after the scan is not removed in its place.
TEST_F(ProjectArtifactCleanerTest, ATargetReplacedSinceTheScanIsLeftAlone)
{
    for (const ItemReplacement::Kind& kind : ItemReplacement::kinds()) {
        // Each kind of replacement gets a project of its own, so none meets what an earlier one
        // left behind. Spaces in the kind's name become hyphens in the folder name.
        const QString crate = QStringLiteral("crate-") + QString::fromLatin1(kind.name).replace(' ', '-');
        fixture.file(rel("Documents/" + crate + "/Cargo.toml"), 10);
        fixture.file(rel("Documents/" + crate + "/target/debug/app"), 8192);
        CleanupCandidate item = rustTarget(crate);
        // The identity has to be read before the replacement, as a scan would have done. Read
        // afterwards, it would describe the new entry, and there would be no change to notice.
        item.identity = ItemIdentityReading::ofEntry(item.url);
        const QString kept = ItemReplacement::replace(fixture, rel("Documents/" + crate + "/target"), kind);
        // Both ways of removing must refuse, and because the first leaves everything in place, the
        // second meets the same replacement.
        for (const bool permanently : {true, false}) {
            const auto outcomes = clean({item}, permanently);
            ASSERT_EQ(outcomes.size(), 1u);
            expectOutcome(outcomes[0], item, OutcomeStatus::skipped, QString::fromLatin1(changedSinceScanText));
        }
        EXPECT_TRUE(exists(fixture.url(kept))) << kind.name;
    }
    EXPECT_TRUE(trashed.empty());
}

TEST_F(ProjectArtifactCleanerTest, RunningProcessesAreReadAfreshForEveryItem)
{
    fixture.file(rel("Documents/a/node_modules/x"), 10);
    fixture.file(rel("Documents/b/node_modules/x"), 10);
    const CleanupCandidate a = CleanerTests::itemAt(at("Documents/a/node_modules"), CleanupCategoryKind::projectArtifacts);
    const CleanupCandidate b = CleanerTests::itemAt(at("Documents/b/node_modules"), CleanupCategoryKind::projectArtifacts);
    // Set before clean() is called, since that is when the cleaner is given the trash function.
    // Nothing is running when the first item is checked; moving it marks the second as busy. A
    // list read once at the start would miss that and let the second item go.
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
    fakeTrash = [&](const FileURL& url) {
        trashed.push_back(url);
        // The stop comes while the first item is being moved. That item is still finished and
        // reported, but b and c get no outcome at all, so the result is shorter than the list of
        // items.
        source.request_stop();
    };
    const auto outcomes = clean(items, false, source.get_token());
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded);
    // The token has already been stopped, so not even the first item is taken up.
    EXPECT_TRUE(clean(items, false, source.get_token()).empty()) << "a cancelled call cleans nothing";
}

// A cloned repository's cargo configuration, in the project or any folder above it, may name a
// program to run around the compiler and an environment for what cargo starts; cargo starts the
// compiler even to clean. Removing the target runs none of it.
TEST_F(ProjectArtifactCleanerTest, AProjectsCargoConfigurationRunsNothing)
{
    const std::string marker = fixture.native("planted-ran");
    // The script writes its arguments to the marker and then becomes the command it was given. The
    // compiler still runs behind it, so cargo carries on as usual and the marker is the only
    // trace.
    const FileURL plant = fixture.fileWithContents("plant.sh", "#!/bin/sh\necho \"$*\" >> '" + marker + "'\nexec \"$@\"\n");
    fixture.setMode("plant.sh", 0755);
    // Replaces the ten filler bytes from the constructor with a real manifest. Cargo has to be
    // able to load it in the second half, which also needs the source file below.
    fixture.fileWithContents(rel("Documents/crate/Cargo.toml"),
                             "[package]\nname = \"crate\"\nversion = \"0.1.0\"\nedition = \"2021\"\n");
    fixture.fileWithContents(rel("Documents/crate/src/main.rs"), "fn main() {}\n");
    // One wrapper is set in the folder above the project and another in the project itself, as
    // cargo reads and merges both files.
    fixture.fileWithContents(rel("Documents/.cargo/config.toml"), "[build]\nrustc-wrapper = \"" + plant.native() + "\"\n");
    fixture.fileWithContents(rel("Documents/crate/.cargo/config.toml"),
                             "[build]\nrustc-workspace-wrapper = \"" + plant.native() + "\"\n[env]\nPLANTED = \"yes\"\n");

    const CleanupCandidate item = rustTarget();
    expectOutcome(clean({item}, true).at(0), item, OutcomeStatus::succeeded, std::nullopt);
    EXPECT_FALSE(exists(item.url));
    // The marker must be checked before cargo is started below, since that run is meant to create
    // it.
    EXPECT_FALSE(exists(FileURL::fromNative(marker))) << "a program the project named ran";

    // The plant is real: cargo itself, asked to clean the project, runs the wrapper. Shown where
    // cargo is installed and the clean went through. The suite's home is a private one, so a cargo
    // installed through rustup is told where the user keeps its toolchains (only read); cargo's own
    // home is the fixture's, which holds no setting of the user's.
    const passwd* user = ::getpwuid(::getuid());
    // The account's entry gives the real home even though the suite runs with another one. Without
    // an entry the path stays empty, and the steps that need it are skipped.
    const QString userHome = user ? QFile::decodeName(user->pw_dir) : QString();
    QString cargo = QStandardPaths::findExecutable(QStringLiteral("cargo"));
    if (cargo.isEmpty() && !userHome.isEmpty())
        cargo = QStandardPaths::findExecutable(QStringLiteral("cargo"), {userHome + QStringLiteral("/.cargo/bin")});
    // The checks on the cleaner are complete by now; only the proof that the wrapper works needs
    // cargo.
    if (cargo.isEmpty())
        return;
    // The clean above removed the target, so it is put back to give cargo something to clean.
    fixture.file(rel("Documents/crate/target/debug/app"), 10);
    QProcess plain;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Cargo lets these variables override its configuration files, so one set on this machine
    // could keep the planted wrapper from running. CARGO_TARGET_DIR would also point the clean at
    // a folder outside the fixture.
    for (const char* key : {"RUSTC", "RUSTC_WRAPPER", "RUSTC_WORKSPACE_WRAPPER", "CARGO_BUILD_RUSTC_WRAPPER", "CARGO_TARGET_DIR"})
        environment.remove(QString::fromLatin1(key));
    environment.insert(QStringLiteral("CARGO_HOME"), fixture.folder("cargo-home").path());
    // A RUSTUP_HOME that is already set is kept, since the toolchains may not lie in the usual
    // folder.
    if (!environment.contains(QStringLiteral("RUSTUP_HOME")) && !userHome.isEmpty())
        environment.insert(QStringLiteral("RUSTUP_HOME"), userHome + QStringLiteral("/.rustup"));
    plain.setProcessEnvironment(environment);
    // Cargo looks for .cargo/config.toml from the working directory upwards, not from the
    // manifest's folder, so without this line it would find neither planted file.
    plain.setWorkingDirectory(at("Documents/crate").path());
    plain.start(cargo, {QStringLiteral("clean"), QStringLiteral("--manifest-path"), at("Documents/crate/Cargo.toml").path()});
    // A clean that didn't start, ran too long or failed proves nothing about the wrapper, so the
    // marker is expected only after a successful one.
    if (plain.waitForFinished(TestPatience::processMilliseconds) && plain.exitCode() == 0) {
        EXPECT_TRUE(exists(FileURL::fromNative(marker)));
    }
}
