/*
 * Checks which installers in the downloads folder are offered, which are preselected, and which a
 * clean holds back. The fixture gives the cleaner a fixed clock and three replaceable sources:
 * mounted disk images, running programs and the launchers on disk. Tests change those sources
 * between scan() and clean() to show that a clean asks again and does not rely on the scan.
 * Counters record how often each source is read, since a scan should read one at most once and
 * only when a file calls for it. The remaining tests cover the bounds of the walk, path matching,
 * progress and cancellation.
 */
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Scanners/Personal/OldInstallerCleaner.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QProcessEnvironment>

#include <atomic>

namespace {

// File times are set relative to this moment, so ages are exact to the second and do not depend on
// when the tests run.
constexpr std::time_t nowSeconds = 1'800'000'000;
// Seven days of 86400 seconds. An installer of exactly this age counts as old; one second less
// makes it recent.
constexpr std::time_t week = 604'800;

// Used both as the note on a scanned image and as the message when a clean skips it.
const QString mountedNote = QStringLiteral("Disk image is currently mounted; eject it before removing.");
const QString unverifiedNote = QStringLiteral("Could not verify whether disk image is mounted; eject before removing.");
const QString recentNote = QStringLiteral("Downloaded within the last 7 days.");
const QString applicationNote =
    QStringLiteral("An AppImage is the application itself, not an installer: this may be the only copy of the app.");
const QString launchedNote = QStringLiteral("A launcher runs this AppImage: it is an installed application, not an installer.");
const QString probeWarning =
    QStringLiteral("Could not inspect mounted disk images via hdiutil; .dmg files require manual confirmation.");

// The cleaner's callbacks capture this fixture, so a test can change the mounted or running set
// after building a cleaner and the next call sees the new value. Cleaners made by separate calls
// share these sources and counters.
class OldInstallerCleanerTest : public CleanerTest {
protected:
    // A cleaner at a fixed time whose probe answers `mounted` (none: the probe fails) and counts calls.
    OldInstallerCleaner cleaner()
    {
        return OldInstallerCleaner(
            home, fakeTrash, [] { return QDateTime::fromSecsSinceEpoch(nowSeconds); },
            [this] {
                // Counts attempts, so a probe that then fails is counted as well.
                ++probeCalls;
                return mounted;
            },
            [this] {
                ++runningReads;
                return running;
            },
            [this] {
                ++launcherReads;
                // Launchers are read from disk on each call. The empty environment keeps the
                // variables of the machine running the tests out of the search, and system-wide
                // folders are looked up below the fixture's own root.
                return LauncherTargets::read(BasePlaceRule::places(home, QProcessEnvironment()), fixture.url("root"));
            });
    }

    // A desktop entry whose Exec line is `exec`, written below the fixture root.
    void launcher(const QString& relative, const QString& exec, const QString& extraLines = {})
    {
        // The extra lines land in the same group as Exec. They have to bring their own line ends.
        const QString text = "[Desktop Entry]\nType=Application\nName=App\nExec=" + exec + "\n" + extraLines;
        fixture.fileWithContents(relative, text.toStdString());
    }

    // Gives a path below home as one Exec argument, so blanks or special characters in it do not
    // split it. A path that cannot be quoted becomes an empty string.
    [[nodiscard]] QString quoted(const QString& homeRelative) const
    {
        return DesktopEntry::quoteExecArgument(at(homeRelative).path()).value_or(QString());
    }

    FileURL installer(const QString& downloadsRelative, std::int64_t size, std::time_t age)
    {
        const QString relative = rel(QStringLiteral("Downloads/") + downloadsRelative);
        const FileURL url = fixture.file(relative, size);
        // Set after the file is written, because writing gives it the current time.
        fixture.setModified(relative, nowSeconds - age);
        return url;
    }

    // An empty set means the probe worked and found nothing mounted; no value means the probe
    // failed. The cleaner treats the two differently, so they must stay distinct.
    std::optional<QSet<QString>> mounted = QSet<QString>();
    std::atomic<int> probeCalls{0};
    // Paths of running executables as plain text, compared with the paths of the AppImages.
    QSet<QString> running;
    std::atomic<int> runningReads{0};
    std::atomic<int> launcherReads{0};
};

} // namespace

TEST_F(OldInstallerCleanerTest, OffersInstallersByAgeAndHoldsMountedImages)
{
    // Tests two edges at once: the suffix in capitals, and an age of exactly one week.
    installer("Setup.DMG", 9000, week);
    installer("fresh.dmg", 5000, week - 1);
    installer("mounted.dmg", 7000, 30 * week);
    installer("tool.mpkg", 5000, 2 * week);
    // A package can be a folder. It is offered as one item with the size of its whole tree, and
    // its payload is not listed separately.
    fixture.file(rel("Downloads/Tool.pkg/Contents/payload"), 20000);
    // Comes after the payload, since adding an entry to a folder updates that folder's time.
    fixture.setModified(rel("Downloads/Tool.pkg"), nowSeconds - 3 * week);
    // The keys come from the cleaner's own function, so they have the form that its matching
    // expects.
    mounted = OldInstallerCleaner::mountedImageKeys({at("Downloads/mounted.dmg")});

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(summary.kind, CleanupCategoryKind::oldInstallers);
    EXPECT_EQ(summary.title, "Old Installers");
    EXPECT_TRUE(summary.warnings.isEmpty());
    // With 4096-byte blocks, Setup.DMG takes 12288 bytes, while fresh.dmg, mounted.dmg and
    // tool.mpkg take 8192 each although 5000 and 7000 bytes were written. That makes the last
    // three a tie.
    EXPECT_EQ(names(summary), (QStringList{"Tool.pkg", "Setup.DMG", "fresh.dmg", "mounted.dmg", "tool.mpkg"}))
        << "largest first; equal sizes in walk order";

    struct Expected {
        const char* name;
        SafetyLevel safety;
        bool selected;
        std::optional<QString> note;
    };
    // mounted.dmg is 30 weeks old and still gets caution: being mounted outweighs age.
    for (const Expected& row : std::initializer_list<Expected>{
             {"Setup.DMG", SafetyLevel::safe, true, std::nullopt},
             {"fresh.dmg", SafetyLevel::caution, false, recentNote},
             {"mounted.dmg", SafetyLevel::caution, false, mountedNote},
             {"tool.mpkg", SafetyLevel::safe, true, std::nullopt},
             {"Tool.pkg", SafetyLevel::safe, true, std::nullopt},
         }) {
        const CleanupCandidate* c = named(summary, QString::fromLatin1(row.name));
        ASSERT_TRUE(c) << row.name;
        EXPECT_EQ(c->safety, row.safety) << row.name;
        EXPECT_EQ(c->isSelectedByDefault, row.selected) << row.name;
        EXPECT_EQ(c->warningNote, row.note) << row.name;
        EXPECT_EQ(c->category, CleanupCategoryKind::oldInstallers);
        EXPECT_EQ(c->deletionMethod, DeletionMethod::trash);
        EXPECT_EQ(c->subtitle, at("Downloads").path()) << "the full folder path, not shortened";
        EXPECT_EQ(c->allocatedBytes, FixtureHome::treeBytes(c->url)) << row.name << ": a bundle with its folders";
    }
    // Three disk images were judged with a single probe.
    EXPECT_EQ(probeCalls.load(), 1);
}

// A whole scan's snapshot that holds the process table answers which images run; the probe is
// not read again. One without the table leaves the question to the probe.
TEST_F(OldInstallerCleanerTest, AScansProcessTableSaysWhichImagesRun)
{
    installer("Editor.AppImage", 2 * 4096, 2 * week);
    installer("Viewer.AppImage", 4096, 2 * week);
    // The probe and the snapshot name different images on purpose, so the one missing from the
    // result shows which source was used.
    running = {at("Downloads/Viewer.AppImage").path()};
    RunningAppsSnapshot table;
    table.executablePaths = {at("Downloads/Editor.AppImage").path()};
    table.holdsProcessTable = true;
    EXPECT_EQ(names(cleaner().scan({}, {}, table)), QStringList{"Viewer.AppImage"});
    EXPECT_EQ(runningReads.load(), 0);
    // The snapshot still lists Editor, but without the flag its paths are ignored and the probe
    // decides, which holds back Viewer.
    table.holdsProcessTable = false;
    EXPECT_EQ(names(cleaner().scan({}, {}, table)), QStringList{"Editor.AppImage"});
    EXPECT_EQ(runningReads.load(), 1);
}

TEST_F(OldInstallerCleanerTest, PackagesAreOfferedByAgeAndAnAppImageOnlyWithCaution)
{
    // Sizes fall by one block from file to file, so the expected order follows from size. The
    // 10-byte flatpakref fills one block like the snap and ties with it.
    installer("tool_1.0_amd64.deb", 5 * 4096, 2 * week);
    installer("tool-1.0.x86_64.rpm", 4 * 4096, 2 * week);
    installer("Tool-x86_64.AppImage", 3 * 4096, 2 * week);
    installer("Editor.AppImage", 2 * 4096, 2 * week);
    installer("tool_1.0.snap", 4096, week - 1);
    installer("org.example.Tool.flatpakref", 10, 2 * week);
    // Old and large enough, but an archive is not an installer type and must not appear.
    installer("archive.tar.gz", 9000, 2 * week);
    running = {at("Downloads/Editor.AppImage").path(), "/usr/bin/bash"};

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), (QStringList{"tool_1.0_amd64.deb", "tool-1.0.x86_64.rpm", "Tool-x86_64.AppImage",
                                           "org.example.Tool.flatpakref", "tool_1.0.snap"}))
        << "the running image is not offered";
    for (const char* package : {"tool_1.0_amd64.deb", "tool-1.0.x86_64.rpm", "org.example.Tool.flatpakref"}) {
        EXPECT_EQ(named(summary, package)->safety, SafetyLevel::safe) << package;
        EXPECT_TRUE(named(summary, package)->isSelectedByDefault) << package;
    }
    EXPECT_EQ(named(summary, "tool_1.0.snap")->warningNote, recentNote);
    const CleanupCandidate& image = *named(summary, "Tool-x86_64.AppImage");
    EXPECT_EQ(image.safety, SafetyLevel::caution) << "old, yet maybe the only copy of the application";
    EXPECT_FALSE(image.isSelectedByDefault);
    EXPECT_EQ(image.warningNote, applicationNote);
    EXPECT_EQ(probeCalls.load(), 0) << "no disk image among them";

    // Started after the scan: the clean holds it back.
    running.insert(image.url.path());
    // A new cleaner with the old candidate: the running check is made again at clean time, and
    // permanent removal does not bypass it.
    const auto outcomes = cleaner().clean({image}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, QStringLiteral("This AppImage is running; quit it before removing."));
    EXPECT_TRUE(exists(image.url));

    running.clear();
    EXPECT_EQ(cleaner().clean({image}, true).front().status, OutcomeStatus::succeeded) << "once it has quit";
    EXPECT_TRUE(named(cleaner().scan(), "Editor.AppImage")) << "offered once it has quit";
}

TEST_F(OldInstallerCleanerTest, AnAppImageThatALauncherRunsIsTheApplicationAndNeverOffered)
{
    // All have the same size and age, so only the launchers below can make a difference between
    // them.
    for (const char* name : {"Direct", "Linked", "Spelled", "Sandboxed", "Shell", "Unlaunched", "Copy", "Kept"})
        installer(QString::fromLatin1(name) + ".AppImage", 4096, 2 * week);
    installer("setup.deb", 4096, 2 * week);
    const QString apps = rel(".local/share/applications/");
    // The launcher that installing an AppImage by hand writes.
    launcher(apps + "direct.desktop", quoted("Downloads/Direct.AppImage") + " %U");
    // A link on the search path, run by a system-wide launcher.
    fixture.symlink(rel(".local/bin/linked"), at("Downloads/Linked.AppImage").native());
    // The launcher gives a bare program name after env and an assignment. Both have to be passed
    // over before the name is looked up on the search path, where the link leads to the image.
    launcher("root/usr/share/applications/linked.desktop", "env GDK_BACKEND=x11 linked --new-window");
    // Only TryExec names it, through another spelling of the same path.
    launcher(apps + "spelled.desktop", "/usr/bin/true", "TryExec=" + at("Downloads/../Downloads//Spelled.AppImage").path() + "\n");
    // Handed to a sandbox, or to a shell as one command line.
    launcher(apps + "sandboxed.desktop", "firejail --appimage " + quoted("Downloads/Sandboxed.AppImage"));
    // Path and option are quoted together as one argument, so the image is found only by reading
    // the shell's command line and not by comparing whole arguments.
    launcher("root/usr/local/share/applications/shell.desktop",
             "sh -c " + DesktopEntry::quoteExecArgument(at("Downloads/Shell.AppImage").path() + " --no-sandbox").value());
    // A launcher kept elsewhere and linked into the user's folder, as some installers leave it.
    launcher(rel(".local/opt/kept/kept.desktop"), quoted("Downloads/Kept.AppImage") + " %U");
    fixture.symlink(apps + "kept.desktop", at(".local/opt/kept/kept.desktop").native());
    // Another file of the same name is not this one.
    fixture.file(rel("Applications/Copy.AppImage"), 10);
    // Runs the copy in Applications. The one in Downloads has the same file name but another path,
    // so it is still offered.
    launcher(apps + "copy.desktop", quoted("Applications/Copy.AppImage"));

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), (QStringList{"Copy.AppImage", "Unlaunched.AppImage", "setup.deb"}));
    EXPECT_EQ(named(summary, "Unlaunched.AppImage")->warningNote, applicationNote);
    EXPECT_EQ(named(summary, "Copy.AppImage")->safety, SafetyLevel::caution);
    EXPECT_TRUE(named(summary, "setup.deb")->isSelectedByDefault) << "a package stays an installer";
    // One read of the launchers serves all eight images.
    EXPECT_EQ(launcherReads.load(), 1);
}

TEST_F(OldInstallerCleanerTest, ALauncherWrittenAfterTheScanKeepsTheAppImage)
{
    installer("Notes.AppImage", 4096, 2 * week);
    installer("old.pkg", 4096, 2 * week);
    // The same cleaner is kept for the scan and both cleans, so a launcher list remembered from
    // the scan would show up as a wrong outcome.
    OldInstallerCleaner subject = cleaner();
    const CleanupCategorySummary summary = subject.scan();
    ASSERT_EQ(names(summary), (QStringList{"Notes.AppImage", "old.pkg"}));

    const QString entry = rel(".local/share/applications/notes.desktop");
    launcher(entry, quoted("Downloads/Notes.AppImage"));
    // The candidates date from before the launcher existed. The AppImage is skipped, and the
    // package after it is still processed.
    const auto outcomes = subject.clean(summary.candidates, false);
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, launchedNote);
    EXPECT_TRUE(exists(at("Downloads/Notes.AppImage")));
    EXPECT_EQ(outcomes[1].status, OutcomeStatus::succeeded);
    EXPECT_EQ(launcherReads.load(), 2) << "the scan and the clean each read the launchers afresh";

    ::unlink(fixture.native(entry).c_str());
    // With the launcher gone, the same candidate is accepted without a new scan.
    EXPECT_EQ(subject.clean({summary.candidates[0]}, false).at(0).status, OutcomeStatus::succeeded);
    // In order of removal: the package went in the first clean, the AppImage only in the second.
    EXPECT_EQ(trashed, (std::vector<FileURL>{at("Downloads/old.pkg"), at("Downloads/Notes.AppImage")}));
}

TEST_F(OldInstallerCleanerTest, TheDownloadsFolderIsTheLocalizedOne)
{
    // The user-dirs file moves the downloads folder to Descargas, which the scan and the clean
    // both have to follow.
    fixture.fileWithContents(rel(".config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"\n");
    const FileURL local = fixture.file(rel("Descargas/setup.deb"), 4096);
    fixture.setModified(rel("Descargas/setup.deb"), nowSeconds - 2 * week);
    // Lies in the folder with the English name, which is no longer the downloads folder, so it
    // must not be offered.
    installer("english.deb", 4096, 2 * week);

    std::vector<QString> phases;
    const CleanupCategorySummary summary = cleaner().scan([&](const ScanProgressUpdate& u) { phases.push_back(u.phase); });
    EXPECT_EQ(names(summary), QStringList{"setup.deb"});
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.front(), "Scanning ~/Descargas");
    // Removal has to accept the localized folder too, or a file that was offered could not be
    // cleaned.
    EXPECT_EQ(cleaner().clean({*named(summary, "setup.deb")}, true).front().status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(local));
}

TEST_F(OldInstallerCleanerTest, TheWalkStaysInDownloadsAndSkipsWhatIsNoInstaller)
{
    // Three folders below Downloads is still searched; the next file, four folders down, is not.
    installer("a/b/c/deep.dmg", 4096, 2 * week);
    installer("a/b/c/d/deeper.dmg", 4096, 2 * week);
    installer(".hidden.dmg", 4096, 2 * week);
    installer(".folder/inside.dmg", 4096, 2 * week);
    // An application bundle is not searched, so an image shipped inside it is not offered.
    installer("Tool.app/Contents/bundled.dmg", 4096, 2 * week);
    installer("notes.txt", 4096, 2 * week);
    // The one file here that leaves a trace: its path is refused with a warning, while the others
    // are passed over silently.
    installer("stuff.icloud/refused.pkg", 4096, 2 * week);
    fixture.file(rel("Downloads/empty.pkg"), 0);
    fixture.file(rel("elsewhere.dmg"), 4096);
    // Links are not offered even when they point to a real image, and the target itself lies
    // outside Downloads.
    fixture.symlink(rel("Downloads/link.dmg"), fixture.native(rel("elsewhere.dmg")));
    fixture.folder(rel("Documents"));
    fixture.symlink(rel("Downloads/linked-folder"), fixture.native(rel("Documents")));

    const CleanupCategorySummary summary = cleaner().scan();
    EXPECT_EQ(names(summary), QStringList{"deep.dmg"});
    EXPECT_EQ(summary.warnings, QStringList{skippedWarning(at("Downloads/stuff.icloud/refused.pkg"), "package-or-cloud-path")});
}

TEST_F(OldInstallerCleanerTest, AFailedProbeHoldsEveryImageAndWarnsOnce)
{
    installer("one.dmg", 4096, 2 * week);
    installer("two.dmg", 4096, 2 * week);
    installer("old.pkg", 4096, 2 * week);
    mounted = std::nullopt;

    const CleanupCategorySummary summary = cleaner().scan();
    // Two images are affected by the failed probe, yet the warning appears once.
    EXPECT_EQ(summary.warnings, QStringList{probeWarning});
    EXPECT_EQ(named(summary, "one.dmg")->warningNote, unverifiedNote);
    EXPECT_EQ(named(summary, "two.dmg")->safety, SafetyLevel::caution);
    EXPECT_EQ(named(summary, "old.pkg")->safety, SafetyLevel::safe) << "packages are judged by age alone";

    // The clean probes again and fails again. Not knowing whether an image is mounted is enough to
    // keep it, even for permanent removal.
    const auto outcomes = cleaner().clean({*named(summary, "one.dmg")}, true);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(outcomes[0].message, unverifiedNote);
    EXPECT_TRUE(exists(at("Downloads/one.dmg")));
}

TEST_F(OldInstallerCleanerTest, TheProbeRunsOnlyWhenADiskImageIsInvolved)
{
    installer("old.pkg", 4096, 2 * week);
    // A failing probe makes a needless call visible twice, in the warnings and in the counter.
    mounted = std::nullopt;
    OldInstallerCleaner subject = cleaner();
    const CleanupCategorySummary summary = subject.scan();
    EXPECT_TRUE(summary.warnings.isEmpty());
    EXPECT_EQ(subject.clean(summary.candidates, false).at(0).status, OutcomeStatus::succeeded);
    EXPECT_EQ(probeCalls.load(), 0);
    EXPECT_EQ(launcherReads.load(), 0) << "nor are the launchers read without an AppImage";
    EXPECT_EQ(trashed, std::vector<FileURL>{at("Downloads/old.pkg")});
}

TEST_F(OldInstallerCleanerTest, AMountedImageIsRemovedOnlyAfterItWasEjected)
{
    const FileURL image = installer("disk.dmg", 4096, 2 * week);
    mounted = OldInstallerCleaner::mountedImageKeys({image});
    OldInstallerCleaner subject = cleaner();
    const std::vector<CleanupCandidate> items = subject.scan().candidates;
    ASSERT_EQ(items.size(), 1u);

    const auto held = subject.clean(items, true);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].status, OutcomeStatus::skipped);
    EXPECT_EQ(held[0].message, mountedNote);
    EXPECT_EQ(held[0].reclaimedBytes, 0);
    // The id ties an outcome to its candidate, also when nothing was removed.
    EXPECT_EQ(held[0].candidateID, items[0].id);
    EXPECT_TRUE(exists(image));

    // Stands for ejecting the image. The same cleaner and the same candidates now go through,
    // because the clean asks the probe again.
    mounted = QSet<QString>();
    const auto removed = subject.clean(items, true);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].status, OutcomeStatus::succeeded);
    EXPECT_EQ(removed[0].reclaimedBytes, items[0].allocatedBytes);
    EXPECT_FALSE(exists(image));
    EXPECT_TRUE(trashed.empty()) << "permanent removal never uses the Trash";
    // One for the scan and one for each of the two cleans.
    EXPECT_EQ(probeCalls.load(), 3) << "scan and every clean probe afresh";
}

TEST_F(OldInstallerCleanerTest, MountedPathsMatchThroughDataVolumeCaseAndLinks)
{
    // These first comparisons work on paths alone, so the files need not exist. On macOS the data
    // volume shows the same files below /System/Volumes/Data, so both spellings must give one key.
    const FileURL candidate = FileURL::fromPath("/Users/u/Downloads/a.dmg");
    EXPECT_TRUE(OldInstallerCleaner::matchesMounted(
        candidate, OldInstallerCleaner::mountedImageKeys({FileURL::fromPath("/System/Volumes/Data/Users/u/Downloads/a.dmg")})));
    // The file name differs only in case and still has to match.
    EXPECT_TRUE(OldInstallerCleaner::matchesMounted(
        candidate, OldInstallerCleaner::mountedImageKeys({FileURL::fromPath("/Users/u/Downloads/A.DMG")})));
    EXPECT_FALSE(OldInstallerCleaner::matchesMounted(
        candidate, OldInstallerCleaner::mountedImageKeys({FileURL::fromPath("/Users/u/Downloads/b.dmg")})));

    // This part needs a real file, since a link can only be resolved on disk.
    const FileURL real = installer("real.dmg", 10, 0);
    fixture.symlink("via", fixture.native(rel("Downloads")));
    EXPECT_TRUE(OldInstallerCleaner::matchesMounted(
        real, OldInstallerCleaner::mountedImageKeys({fixture.url("via/real.dmg")})))
        << "an image attached through a linked folder holds the real path";
    EXPECT_FALSE(OldInstallerCleaner::matchesMounted(real, {}));
}

TEST_F(OldInstallerCleanerTest, CancellationLeavesNothing)
{
    for (int i = 0; i < 20; ++i)
        installer(QStringLiteral("f%1/x.dmg").arg(i), 4096, 2 * week);
    std::stop_source stop;
    OldInstallerCleaner subject = cleaner();
    const CleanupCategorySummary summary = subject.scan(
        [&](const ScanProgressUpdate& update) {
            // Stops the scan from inside its own progress callback, with work already done and
            // more folders left. Using >= also catches a count that passes 2 between updates.
            if (update.completedItems >= 2)
                stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(summary.title, "Old Installers");
    // Images found before the stop are dropped too, so a partial result cannot be taken for a full
    // one; only the category's heading remains.
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty());

    // The same cleaner finds all 20 once it is called without the stopped token, so the earlier
    // stop leaves nothing behind in it.
    const std::vector<CleanupCandidate> items = subject.scan().candidates;
    ASSERT_EQ(items.size(), 20u);
    EXPECT_TRUE(subject.clean(items, true, stop.get_token()).empty());
    EXPECT_TRUE(exists(items[0].url));
}

TEST_F(OldInstallerCleanerTest, ProgressOpensDirectlyThenReportsFoldersAndMeasuring)
{
    installer("only.pkg", 4096, 2 * week);
    std::vector<ScanProgressUpdate> updates;
    (void)cleaner().scan([&](const ScanProgressUpdate& u) { updates.push_back(u); });
    // One opening update, one for the single folder walked and one for the single installer
    // measured.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_EQ(updates[0], (ScanProgressUpdate{"Scanning ~/Downloads", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_EQ(updates[1].currentPath, QStringLiteral("~/Downloads"));
    EXPECT_EQ(updates[1].completedItems, 1);
    // The walk starts at 0.05, and this first folder adds 1/50 of a 0.3 share, which gives 0.056.
    EXPECT_DOUBLE_EQ(*updates[1].progress, 1.0 / 50 * 0.3 + 0.05);
    EXPECT_EQ(updates[2].phase, "Measuring installers");
    EXPECT_EQ(updates[2].currentPath, QStringLiteral("only.pkg"));
    EXPECT_EQ(updates[2].completedItems, 1);
    EXPECT_EQ(updates[2].totalItems, 1);
    EXPECT_EQ(updates[2].foundBytes, FixtureHome::allocatedBytes(at("Downloads/only.pkg")));
    // Measuring ends at 0.98, not at 1.
    EXPECT_DOUBLE_EQ(*updates[2].progress, 0.98);
}

// Uses its own home instead of the fixture, because the folder's permissions and the user running
// the scan both change here.
TEST(OldInstallerCleanerWalk, AnUnreadableOrMissingDownloadsFolder)
{
    FixtureHome home;
    home.file("Downloads/x.dmg", 10);
    home.setMode("Downloads", 0);
    const auto probe = [] { return std::optional<QSet<QString>>(QSet<QString>()); };
    OldInstallerCleaner cleaner(home.url(), [](const FileURL&) {}, {}, probe);

    // Root can read a folder of mode 0, so the scan must run without those rights. The named
    // object keeps them dropped until the test ends.
    const UnprivilegedScope unprivileged(home);
    if (!unprivileged.active())
        GTEST_SKIP() << "cannot drop root privileges here";
    const CleanupCategorySummary summary = cleaner.scan();
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_EQ(summary.warnings, QStringList{"Cannot read " + home.url("Downloads").path()});

    // A missing folder is a normal state and gives no warning, unlike one that exists and cannot
    // be read.
    OldInstallerCleaner elsewhere(home.url("missing"), [](const FileURL&) {}, {}, probe);
    const CleanupCategorySummary none = elsewhere.scan();
    EXPECT_TRUE(none.candidates.empty());
    EXPECT_TRUE(none.warnings.isEmpty());
}

// A launcher reaches an image as a shell would: by a bare name through a link in a folder of the
// search path (~/bin or ~/.local/bin), or through a shell's command line, however it quotes the
// path, whatever folder it changes to and whatever it sets first. An image a command line only
// mentions (in an echo, a comment or an unknown variable) is not run by it.
TEST_F(OldInstallerCleanerTest, AnAppImageALauncherReachesThroughTheSearchPathOrAShellIsNeverOffered)
{
    for (const char* name : {"Prattle-3.1", "Chatter", "Quoted Name", "Changed", "Positional", "Variable", "Echoed", "Commented",
                             "Unknown", "Bare"})
        installer(QString::fromLatin1(name) + ".AppImage", 4096, 2 * week);
    const QString apps = rel(".local/share/applications/");
    // Turns a whole shell line into one Exec argument, so that the shell receives it as the single
    // string after -c.
    const auto shell = [](const QString& line) { return DesktopEntry::quoteExecArgument(line).value(); };
    // The link the user put on the search path; the launcher names only the program.
    fixture.symlink(rel("bin/prattle"), "../Downloads/Prattle-3.1.AppImage");
    launcher(apps + "prattle.desktop", "prattle %U");
    fixture.symlink(rel(".local/bin/chatter"), at("Downloads/Chatter.AppImage").native());
    launcher(apps + "chatter.desktop", "sh -c " + shell("chatter --no-sandbox"));
    // Needs $HOME expanded and the double quotes respected, as the file name contains a blank. The
    // word after the line becomes the shell's $0, not a program to run.
    launcher(apps + "quoted.desktop", "bash -lc " + shell("exec \"$HOME/Downloads/Quoted Name.AppImage\" \"$@\"") + " quoted %U");
    // The relative path means something only after the cd, so the folder change has to be followed
    // through the line.
    launcher(apps + "changed.desktop", "sh -c " + shell("cd ~/Downloads && ./Changed.AppImage"));
    // After the command string, sh fills $0 and the image's path fills $1, which is the program
    // that the line runs.
    launcher(apps + "positional.desktop", "sh -c " + shell("\"$1\" --x") + " sh " + quoted("Downloads/Positional.AppImage"));
    // D is set earlier in the line and used in the path. The assignment before the command and the
    // redirection after it are not part of the program's name.
    launcher(apps + "variable.desktop", "sh -c " + shell("D=~/Downloads; APPIMAGE_SILENT=1 \"$D\"/Variable.AppImage 2>/dev/null"));
    // Named, never run.
    launcher(apps + "echoed.desktop", "sh -c " + shell("echo ~/Downloads/Echoed.AppImage > ~/where.txt"));
    launcher(apps + "commented.desktop", "sh -c " + shell("true # ~/Downloads/Commented.AppImage"));
    // APPS is set nowhere in the line, so the path cannot be worked out and the image counts as
    // not launched.
    launcher(apps + "unknown.desktop", "sh -c " + shell("$APPS/Unknown.AppImage"));
    // A bare name the search path does not hold is no file of the Downloads folder.
    launcher(apps + "bare.desktop", "Bare.AppImage");

    const CleanupCategorySummary summary = cleaner().scan();
    // The four that no launcher runs remain. Being equal in size, they come in name order.
    EXPECT_EQ(names(summary), (QStringList{"Bare.AppImage", "Commented.AppImage", "Echoed.AppImage", "Unknown.AppImage"}));
}
