/*
 * Runs the whole artifact scan over small home folders and checks the resulting category summary.
 * A scan walks the given roots, collects artifact folders from the project rules, measures them,
 * and returns candidates sorted by size together with warnings. The tests cover each stage: which
 * folders are entered and in what order, how rows and notes are filled, what progress is sent, and
 * what cancelling leaves. Row order depends on allocated size first and walk order second, so file
 * sizes in the setups are chosen with care.
 */
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactScanner.h"
#include "TestSupport/UnprivilegedScope.h"

#include <functional>
#include <stop_token>

namespace {

class ProjectArtifactScannerTest : public CleanerTest {
protected:
    // Builds a new scanner for each call, so no state carries over between scans in one test. The
    // default stop token has no source behind it and therefore can never ask for a stop.
    CleanupCategorySummary scan(const std::vector<FileURL>& roots, const ScanProgressHandler& onProgress = {},
                                std::stop_token stop = {}) const
    {
        return ProjectArtifactScanner(home).scan(roots, onProgress, std::move(stop));
    }
    CleanupCategorySummary scanDocuments() const { return scan({at("Documents")}); }

    // A file of `size` bytes below home/Documents.
    void doc(const QString& relative, std::int64_t size = 1) { fixture.file(rel(QStringLiteral("Documents/") + relative), size); }
    // Creates a folder with nothing in it, which doc() cannot do because it always leaves a file
    // behind.
    void docFolder(const QString& relative) { fixture.folder(rel(QStringLiteral("Documents/") + relative)); }
};

} // namespace

TEST_F(ProjectArtifactScannerTest, FindsArtifactsOfEveryEcosystemAsCandidates)
{
    // Sizes are spaced to fix the expected order after rounding to disk blocks. With 4 KiB blocks,
    // 10000 bytes take 12288 and 8000 bytes take 8192, so .venv stays ahead of the two 8000-byte
    // folders, which tie.
    doc("crate/Cargo.toml");
    doc("crate/target/debug/app", 40000);
    doc("web/package.json");
    doc("web/node_modules/left-pad/index.js", 30000);
    doc("web/dist/main.js", 20000);
    doc("tool/pyproject.toml");
    doc("tool/.venv/pyvenv.cfg", 10000);
    doc("tool/__pycache__/m.pyc", 8000);
    doc("game/project.godot");
    doc("game/exports/game.pck", 8000);

    const CleanupCategorySummary summary = scanDocuments();
    EXPECT_EQ(summary.kind, CleanupCategoryKind::projectArtifacts);
    EXPECT_EQ(summary.title, "Project Artifacts");
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    // Each name is the project folder, " / ", and the artifact's label, so equal labels such as
    // target can be told apart by project.
    EXPECT_EQ(names(summary), (QStringList{"crate / target", "web / node_modules", "web / dist", "tool / .venv",
                                           "game / exports", "tool / __pycache__"}))
        << "largest first; equal sizes keep walk order (game before tool)";

    const QString reinstall = QStringLiteral("Reinstall dependencies after removing.");
    struct Expected {
        const char* name;
        const char* folder;
        SafetyLevel safety;
        bool selected;
        // Empty for the rows that are safe and preselected; the caution rows must each explain
        // themselves, with wording that depends on the kind of artifact.
        std::optional<QString> note;
    };
    for (const Expected& row : std::initializer_list<Expected>{
             {"crate / target", "crate/target", SafetyLevel::safe, true, std::nullopt},
             {"web / node_modules", "web/node_modules", SafetyLevel::caution, false, reinstall},
             {"web / dist", "web/dist", SafetyLevel::caution, false,
              QStringLiteral("Build output folder: building the project makes it again. Review before removing.")},
             {"tool / .venv", "tool/.venv", SafetyLevel::caution, false, reinstall},
             {"tool / __pycache__", "tool/__pycache__", SafetyLevel::safe, true, std::nullopt},
             {"game / exports", "game/exports", SafetyLevel::caution, false,
              QStringLiteral("Exported build output folder. Review before removing.")},
         }) {
        const CleanupCandidate* c = named(summary, QString::fromUtf8(row.name));
        // Must be an ASSERT: a missing row returns a null pointer, and the checks below
        // dereference it.
        ASSERT_TRUE(c) << row.name;
        const FileURL url = at(QStringLiteral("Documents/") + QString::fromUtf8(row.folder));
        EXPECT_EQ(c->url, url) << row.name;
        EXPECT_EQ(c->subtitle, url.deletingLastComponent().path()) << row.name;
        EXPECT_EQ(c->category, CleanupCategoryKind::projectArtifacts);
        EXPECT_EQ(c->deletionMethod, DeletionMethod::trash) << row.name;
        EXPECT_EQ(c->safety, row.safety) << row.name;
        EXPECT_EQ(c->isSelectedByDefault, row.selected) << row.name;
        EXPECT_EQ(c->warningNote, row.note) << row.name;
        // The expected size comes from the calculator and not from a literal, because allocated
        // bytes depend on the file system's block size.
        EXPECT_EQ(c->allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(url)) << row.name;
        EXPECT_TRUE(c->modifiedAt) << row.name;
        // Only the Rust row carries a command line action. It names the manifest as well as the
        // target folder; the other rows are handled by moving them to the trash alone.
        if (QString::fromUtf8(row.name) == QLatin1String("crate / target"))
            EXPECT_EQ(c->cliAction, CliCleanupAction::cargoClean(at("Documents/crate/Cargo.toml"), url));
        else
            EXPECT_EQ(c->cliAction, CliCleanupAction::none()) << row.name;
    }
}

TEST_F(ProjectArtifactScannerTest, NoRootsOrOnlyMissingRootsGiveAnEmptySummaryWithoutProgress)
{
    fixture.file(rel("file-root"), 1);
    fixture.folder(rel("real/Cargo.toml"));
    // The link leads to a real folder, so this root is turned down for being a link and not for
    // being absent.
    fixture.symlink(rel("link-root"), fixture.native(rel("real")));
    CleanerTests::ProgressLog log;
    // The first list is empty and the second holds a missing path, a plain file and a link. None
    // of them produces a warning, and both runs share one log, which must still be empty at the
    // end.
    for (const auto& roots : std::vector<std::vector<FileURL>>{{}, {at("missing"), at("file-root"), at("link-root")}}) {
        const CleanupCategorySummary summary = scan(roots, log.handler());
        EXPECT_EQ(summary.title, "Project Artifacts");
        EXPECT_TRUE(summary.candidates.empty());
        EXPECT_TRUE(summary.warnings.isEmpty());
    }
    EXPECT_TRUE(log.updates().empty());
}

TEST_F(ProjectArtifactScannerTest, OverlappingRootsReportEachFolderOnceAndCaseVariantsStayDistinct)
{
    // The fixture must sit on a case-sensitive volume. Elsewhere One and one would be the same
    // folder and the two expected rows would collapse into one.
    doc("apps/One/Cargo.toml");
    doc("apps/One/target/a", 5000);
    doc("apps/one/Cargo.toml");
    doc("apps/one/target/a", 9000);
    // apps/One can be reached from all three roots and apps/one from two, so without removing
    // overlaps the rows would repeat. Comparing paths without regard to case would go wrong the
    // other way and lose a folder.
    const CleanupCategorySummary summary = scan({at("Documents"), at("Documents/apps"), at("Documents/apps/One")});
    EXPECT_EQ(names(summary), (QStringList{"one / target", "One / target"}))
        << "two real folders whose names differ only in case, each found once";
    EXPECT_TRUE(summary.warnings.isEmpty());
}

TEST_F(ProjectArtifactScannerTest, WalksDownToTheDeepestListedLevelOnly)
{
    // The root counts as level 0, so l8 is level 8. Its children are listed, which finds
    // node_modules, but l9 is never listed and its Cargo.toml goes unseen.
    QString eight = QStringLiteral("l1/l2/l3/l4/l5/l6/l7/l8");
    doc(eight + "/package.json");
    doc(eight + "/node_modules/x", 4096);
    doc(eight + "/l9/Cargo.toml");
    doc(eight + "/l9/target/x", 4096);
    EXPECT_EQ(names(scanDocuments()), QStringList{"l8 / node_modules"}) << "level 8 is listed, level 9 is not";
}

TEST_F(ProjectArtifactScannerTest, DeepTreeIsFoundDepthFirstInNameOrder)
{
    // Two folders per level below "tree", down to level nine; most folders are projects with a target of equal size,
    // so the candidates keep walk order: each folder before its subfolders, siblings by name
    // ("B" before "a"), nothing below level eight.
    QStringList expected;
    // A std::function is used so that the lambda can call itself through the captured reference.
    // The expected path is appended before the recursive call, which builds the list in the same
    // parent-first order as the walk.
    std::function<void(const QString&, int)> grow = [&](const QString& folder, int level) {
        for (const QString& name : {QStringLiteral("B"), QStringLiteral("a")}) {
            const QString path = folder + QLatin1Char('/') + name;
            // On levels 3, 6 and 9 only "a" becomes a project, so the walk must also pass through
            // plain "B" folders to reach projects below them.
            if (level % 3 != 0 || name == QLatin1String("a")) {
                doc(path + "/Cargo.toml");
                doc(path + "/target/x", 1);
                // Level nine is created on disk but not expected. With a limit of eight, levels 2
                // to 8 give 2 + 2 + 8 + 16 + 16 + 64 + 128 = 236 rows.
                if (level <= ProjectArtifactRules::maxDepth)
                    expected << path + "/target";
            }
            if (level < ProjectArtifactRules::maxDepth + 1)
                grow(path, level + 1);
        }
    };
    // "tree" is itself level 1 below Documents, so its children start at level 2.
    grow(QStringLiteral("tree"), 2);

    const CleanupCategorySummary summary = scanDocuments();
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    QStringList found;
    // Cuts off the Documents path and the slash after it, leaving paths in the form that expected
    // holds.
    for (const CleanupCandidate& c : summary.candidates)
        found << c.url.path().mid(at("Documents").path().size() + 1);
    // Joined into one multi-line string so that a failure shows a line difference instead of two
    // very long lists.
    EXPECT_EQ(found.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(ProjectArtifactScannerTest, SkipsFlutterSdkProjectInteriorsAndArtifactFolders)
{
    // A Flutter SDK checkout is not walked at all.
    doc("flutter/bin/flutter");
    // This file and bin/flutter together identify the checkout. The demo crate below it would be a
    // normal find anywhere else, so its absence proves the walk stopped at the top.
    doc("flutter/packages/flutter/pubspec.yaml");
    doc("flutter/examples/demo/Cargo.toml");
    doc("flutter/examples/demo/target/x", 4096);
    // Artifact folders and a project's platform folders are not walked; other subfolders are.
    doc("web/package.json");
    // A complete crate inside node_modules. It goes with node_modules when that is removed, so a
    // row of its own would count the same bytes twice.
    doc("web/node_modules/dep/Cargo.toml");
    doc("web/node_modules/dep/target/x", 4096);
    doc("web/android/lib/Cargo.toml");
    doc("web/android/lib/target/x", 4096);
    doc("web/ios/tool/Cargo.toml");
    doc("web/ios/tool/target/x", 4096);
    // The positive case: an ordinary subfolder of a project is still walked, so nested packages
    // are found.
    doc("web/packages/core/Cargo.toml");
    doc("web/packages/core/target/x", 4096);
    // Interior skips inside a project, and a Godot project's build folders.
    doc("web/assets/gen/Cargo.toml");
    doc("web/assets/gen/target/x", 4096);
    doc("game/project.godot");
    doc("game/builds/sub/Cargo.toml");
    doc("game/builds/sub/target/x", 4096);
    // Outside any project, "assets" is an ordinary folder.
    doc("assets/gen/Cargo.toml");
    doc("assets/gen/target/x", 4096);

    const CleanupCategorySummary summary = scanDocuments();
    QStringList found = names(summary);
    // Sorted because this test is about which folders are found and not about their order.
    found.sort();
    EXPECT_EQ(found, (QStringList{"core / target", "gen / target", "web / node_modules"}));
    ASSERT_TRUE(named(summary, "gen / target"));
    // Two folders would both be shown as "gen / target", one under web/assets and one under
    // assets. The URL proves that the row is the one outside the project.
    EXPECT_EQ(named(summary, "gen / target")->url, at("Documents/assets/gen/target"));
}

TEST_F(ProjectArtifactScannerTest, NestedPythonCachesBelongToTheirPythonProject)
{
    // Four caches, two expected: the one under android is in a platform folder that is not walked,
    // and the one under ext/lib belongs to a node project, which ends the reach of the Python root
    // above it.
    doc("svc/requirements.txt");
    doc("svc/src/pkg/__pycache__/a.pyc", 4096);
    doc("svc/android/x/__pycache__/b.pyc", 4096);
    doc("svc/ext/package.json");
    doc("svc/ext/lib/__pycache__/c.pyc", 4096);
    // Twice the size of the other caches, so that this row is listed first although src comes
    // before tools in the walk.
    doc("svc/tools/__pycache__/d.pyc", 8192);

    const CleanupCategorySummary summary = scanDocuments();
    EXPECT_EQ(names(summary), (QStringList{"svc / tools/__pycache__", "svc / src/pkg/__pycache__"}))
        << "a requirements.txt folder is a project (android not walked) and the Python root below; "
           "no caches below a nested project of another ecosystem";
    // The subtitle is the Python project's folder and not the cache's direct parent, src/pkg,
    // unlike the top-level artifacts, where the two are the same.
    ASSERT_TRUE(named(summary, "svc / src/pkg/__pycache__"));
    EXPECT_EQ(named(summary, "svc / src/pkg/__pycache__")->subtitle, at("Documents/svc").path());
}

TEST_F(ProjectArtifactScannerTest, RefusedArtifactsAndUnreadableFoldersBecomeWarnings)
{
    fixture.file(rel("real/Documents/crate/Cargo.toml"));
    fixture.file(rel("real/Documents/crate/target/x"), 4096);
    // Only an ancestor of the second root is a link; linked/Documents itself is a real folder. So
    // the root is walked and the crate found, and the refusal comes later, for the artifact.
    fixture.symlink(rel("linked"), fixture.native(rel("real")));
    doc("ok/Cargo.toml");
    doc("ok/target/x", 4096);
    doc("closed/inner/Cargo.toml");
    doc("closed/inner/target/x", 4096);
    fixture.setMode(rel("Documents/closed"), 0);

    const FileURL viaLink = at("linked/Documents");
    const FileURL target = viaLink.appending(QStringLiteral("crate/target"));
    // Root ignores permission bits, so mode 0 would not block the listing and no EACCES would
    // appear. Privileges are dropped after the tree has been built, and the test is skipped when
    // that is not possible.
    UnprivilegedScope unprivileged(fixture);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop privileges";
    const CleanupCategorySummary summary = scan({at("Documents"), viaLink});
    EXPECT_EQ(names(summary), QStringList{"ok / target"});
    ASSERT_EQ(summary.warnings.size(), 2) << summary.warnings.join('\n').toStdString();
    // The read failure is listed before the refused artifact. The unreadable folder does not end
    // the scan, as the ok crate is still reported.
    EXPECT_EQ(summary.warnings[0], CleanerSupport::cannotRead(at("Documents/closed"), EACCES));
    EXPECT_TRUE(summary.warnings[1].startsWith(QStringLiteral("Skipped ") + target.path() + QStringLiteral(": ")))
        << summary.warnings[1].toStdString();
}

TEST_F(ProjectArtifactScannerTest, ReportsWalkAndMeasurementProgress)
{
    doc("a/Cargo.toml");
    doc("a/target/x", 4096);
    doc("b/package.json");
    doc("b/node_modules/x", 4096);
    CleanerTests::ProgressLog log;
    const CleanupCategorySummary summary = scan({at("Documents")}, log.handler());
    ASSERT_EQ(summary.candidates.size(), 2u);

    const auto updates = log.updates();
    // Only a minimum is checked, leaving the number of updates between the pinned ones open.
    ASSERT_GE(updates.size(), 3u);
    // The walk starts at 0.05 and adds a share of 0.3: after one folder that is 1 / 300 * 0.3 +
    // 0.05 = 0.051. The path is shortened with "~".
    EXPECT_TRUE(CleanerTests::sameUpdate(updates.front(), {"Scanning folders", "~/Documents", 1, std::nullopt, 0,
                                                           1.0 / 300.0 * 0.3 + 0.05}));
    const auto opening = std::find_if(updates.begin(), updates.end(),
                                      [](const ScanProgressUpdate& u) { return u.phase == "Measuring artifacts"; });
    ASSERT_NE(opening, updates.end());
    // Measuring opens at 0.35, which is the walk's 0.05 + 0.3, so the bar does not fall back if
    // the walk ended early. No path is set yet, and 0 of 2 items are done.
    EXPECT_TRUE(CleanerTests::sameUpdate(*opening, {"Measuring artifacts", std::nullopt, 0, 2, 0, 0.35}));
    const ScanProgressUpdate& last = updates.back();
    EXPECT_EQ(last.phase, "Measuring artifacts");
    EXPECT_EQ(last.completedItems, 2);
    EXPECT_EQ(last.totalItems, 2);
    EXPECT_EQ(last.foundBytes, summary.totalBytes());
    ASSERT_TRUE(last.progress);
    EXPECT_NEAR(*last.progress, 0.99, 1e-9);
    // Either artifact may be the last one reported, so both names are accepted.
    EXPECT_TRUE(last.currentPath == "a / target" || last.currentPath == "b / node_modules");
}

TEST_F(ProjectArtifactScannerTest, CancelledScanReturnsNothingEvenWhenArtifactsWereFound)
{
    doc("a/Cargo.toml");
    doc("a/target/x", 4096);
    doc("b/c/Cargo.toml");
    doc("b/c/target/x", 4096);
    std::stop_source source;
    bool measuring = false;
    // The stop is requested from inside the progress callback at the first measuring update. That
    // places the cancellation after the walk, when there are already finds to discard.
    const ScanProgressHandler stopWhenMeasuring = [&](const ScanProgressUpdate& update) {
        if (update.phase == QLatin1String("Measuring artifacts")) {
            measuring = true;
            source.request_stop();
        }
    };
    const CleanupCategorySummary summary = scan({at("Documents")}, stopWhenMeasuring, source.get_token());
    // Guards the test itself: had measuring never begun, the empty result below would say nothing
    // about cancellation.
    EXPECT_TRUE(measuring) << "the walk had found both targets";
    EXPECT_EQ(summary.title, "Project Artifacts");
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty());
}

TEST_F(ProjectArtifactScannerTest, EmptyArtifactFoldersAreLeftOut)
{
    doc("a/Cargo.toml");
    // The marker and the folder name both match, so the rules alone would report it. The row is
    // dropped later because the folder has no content.
    docFolder("a/target");
    EXPECT_TRUE(scanDocuments().candidates.empty()) << "an empty folder occupies its own block, yet holds nothing";
}
