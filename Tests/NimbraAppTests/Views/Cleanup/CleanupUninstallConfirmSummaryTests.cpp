/*
 * Checks the wording and the figures that the confirm step shows before an uninstall. The usual
 * path is one: a SheetFixture builds a store over fake services, the test writes an uninstaller
 * state into it, and a summary made over that store is searched through shownTexts. Several tests
 * then change the state, run the event loop with finishTurn and read the same summary again, so it
 * has to follow the store. Two tests use the live services on a fixture home instead and carry the
 * removal through to its report. makeStore must run before anything reads the fixture's store,
 * which is null until then.
 */
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Cleanup/CLIToolUninstallSummary.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"
#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/AppImageSample.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/ShellLinkSample.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>

using namespace CleanupTest;

namespace {

// Made on first use: records built during static initialisation would run before the tables
// their path keys rely on.
const InstalledAppRecord& playerApp()
{
    // The local static is built on the first call and later calls hand out the same record, so the
    // key written as the leftovers' owner and the application in the sheet mode agree. It is
    // const: a test that needs another owner takes a copy first.
    static const InstalledAppRecord app = makeApp("Player", 2'000'000);
    return app;
}

// The store's uninstaller state with `app` selected among `listed` (the application alone when
// none are given) and these leftovers loaded, the given ones ticked: for the test to change further
// and set.
UninstallerState selecting(const CleanerStore& store, const InstalledAppRecord& app, const std::vector<AppLeftoverItem>& loaded = {},
                           const std::vector<AppLeftoverItem>& ticked = {}, std::vector<InstalledAppRecord> listed = {})
{
    // `auto` drops any reference, so this is a copy and nothing reaches the store until the caller
    // passes it to setUninstaller. Fields not assigned below, such as the removal plans, keep what
    // the store held before.
    auto state = store.uninstaller();
    // An empty `listed` stands for the application alone. A caller that gives a list has to put
    // the application in it as well, as {tool, playerApp()} does further down, since nothing is
    // added here.
    state.installedApps = listed.empty() ? std::vector<InstalledAppRecord>{app} : std::move(listed);
    state.selectedApp = app;
    state.leftovers = loaded;
    // The owner key ties the loaded leftovers to this application. The tests with live services
    // wait for this same field to equal the application's pathKey before they treat the leftovers
    // as loaded.
    state.leftoversOwnerID = app.pathKey;
    // The copy carries the ticks of an earlier selection on the same store. Without the clear, a
    // later call that ticks nothing would still hold the id of "prefs" from the call before, and a
    // count of 0 user components could not come out.
    state.selectedLeftoverIDs.clear();
    // Ticks are kept by id and are not checked against `loaded`. Pass the same items, or copies of
    // them, in both lists, or a tick will point at an id that no loaded leftover has.
    for (const auto& item : ticked)
        state.selectedLeftoverIDs.insert(item.id);
    return state;
}

// The store with the player selected and these leftovers loaded, the given ones ticked.
void selectPlayer(CleanerStore& store, const std::vector<AppLeftoverItem>& loaded, const std::vector<AppLeftoverItem>& ticked)
{
    // This replaces the whole state but does not run the event loop. A summary that already exists
    // is read after a finishTurn by the caller; one constructed afterwards can be read straight
    // away.
    store.setUninstaller(selecting(store, playerApp(), loaded, ticked));
}

// Searching the joined string finds any part of a line, which suits fragments and checks that a
// word appears nowhere. Calling contains on the list itself needs a whole text to match, so tests
// use the list when the exact text matters.
QString joined(const QStringList& texts)
{
    return texts.join(QLatin1Char('\n'));
}

// The application of the launcher once the store has listed the home's applications and measured
// them; none when it is not listed by then.
std::optional<InstalledAppRecord> measuredAppOf(CleanerStore& store, const FileURL& entry)
{
    // Looks through the store's list afresh on each call, because the wait below calls it on every
    // poll while the list is still filling. The record is returned by value, so the caller's copy
    // outlives any later change of the list.
    const auto listed = [&]() -> std::optional<InstalledAppRecord> {
        for (const auto& app : store.uninstaller().installedApps) {
            if (app.bundleURL == entry)
                return app;
        }
        return std::nullopt;
    };
    store.loadInstalledApps(true);
    // The three conditions have to hold in the same poll: loading is over, the sizes are measured
    // and the launcher has a row. A record taken before the sizes were measured could not be
    // compared with what the files take on disk.
    const bool measured = waitUntil(
        [&] { return !store.uninstaller().isLoadingApps && store.uninstaller().appSizes == AppSizesState::measured && listed(); });
    // On a timeout the answer is empty even if the row is there, so the has_value assertion in the
    // callers stops the test before an unmeasured figure is compared.
    return measured ? listed() : std::nullopt;
}

} // namespace

// The three leftovers have sizes of 1, 3 and 5 KB, so a figure that strays into the wrong group
// shows at once: adding the administrator's item to the user's would read 4 KB instead of 1 KB.
TEST(CleanupUninstallConfirmSummary, SingleUninstallCountsUserAdminAndSharedItemsApart)
{
    SheetFixture f;
    auto& store = f.makeStore();
    const auto user = makeLeftover("prefs", 1'000);
    const auto admin = makeLeftover("service", 3'000, true, false, true);
    const auto shared = makeLeftover("shared", 5'000, false, true);
    selectPlayer(store, {user, admin, shared}, {user, admin, shared});

    // This summary lives to the end of the test. The checks after the switch to permanent deletion
    // read it again, and so prove that it follows the store and does not keep the texts it was
    // built with.
    CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(playerApp()), store, *f.l10n);
    const QString texts = joined(summary.shownTexts());
    EXPECT_TRUE(texts.contains(QStringLiteral("Uninstall Player?")));
    // Sizes are shown in decimal units: 2'000'000 bytes read as 2 MB and 1'000 as 1 KB. The count
    // covers the one item that goes without administrator approval.
    EXPECT_TRUE(texts.contains(QStringLiteral("The app (2 MB) and 1 user component (1 KB) will be moved to the Trash.")))
        << texts.toStdString();
    // The shared item is ticked like the other two and still counts as kept: a tick does not
    // override the lock.
    EXPECT_TRUE(texts.contains(QStringLiteral("1 shared item will be kept.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Requires administrator approval (1 · 3 KB)")));
    EXPECT_TRUE(texts.contains(QStringLiteral("• ") + admin.url.path()));
    ASSERT_NE(summary.adminBox(), nullptr);

    // A package only the player needs that may be an app of its own stays, named with why, and is no
    // shared item.
    AppLeftoverItem plugins = AppLeftoverItem::exclusivePackage({QStringLiteral("player-plugins"), 4096, FileURL::fromPath("/x.list")},
                                                                AppInstallOwner::Kind::debianPackage);
    // The lock and the note are set by hand, as a check that refuses the package would leave them.
    // The package is loaded but not ticked, and the summary still has to show it, as its name
    // followed by the note.
    plugins.isSharedLocked = true;
    plugins.note = PackageApplicationCheck::stayingNote(PackageApplicationCheck::Refusal::showsLauncher);
    selectPlayer(store, {user, plugins}, {user});
    CleanupUninstallConfirmSummary withPackage(CleanupSheetMode::uninstall(playerApp()), store, *f.l10n);
    const QStringList packageTexts = withPackage.shownTexts();
    EXPECT_TRUE(packageTexts.contains(QStringLiteral("player-plugins: It installs the launcher of another app, so it stays: uninstall "
                                                     "that app on its own.")))
        << joined(packageTexts).toStdString();
    // The search is case-sensitive and runs over every text, so a single line that counted the
    // locked package as a shared item would fail here, although the same lock flag is set on it.
    EXPECT_FALSE(joined(packageTexts).contains(QStringLiteral("shared")));

    // Both changes are made before one finishTurn, so the first summary is read with the new
    // deletion mode and the new ticks together. Reading it earlier could still give the old texts.
    store.setPermanentDelete(true);
    selectPlayer(store, {user, admin}, {});
    finishTurn();
    const QString after = joined(summary.shownTexts());
    // With nothing ticked the component part stays in the sentence as 0 components and 0 KB, while
    // the application keeps its own 2 MB. The ending changes from the Trash to permanent deletion.
    EXPECT_TRUE(after.contains(QStringLiteral("The app (2 MB) and 0 user components (0 KB) will be deleted permanently.")))
        << after.toStdString();
    EXPECT_FALSE(after.contains(QStringLiteral("shared")));
    // The box is asked for again instead of being kept in a variable from the first check, because
    // it is gone once no ticked item needs the administrator.
    EXPECT_EQ(summary.adminBox(), nullptr);
}

// What an application installed by hand takes lies wherever its user kept it: the confirmation names
// every file before anything goes.
TEST(CleanupUninstallConfirmSummary, AnApplicationInstalledByHandNamesEachOfItsFiles)
{
    SheetFixture f;
    auto& store = f.makeStore();
    InstalledAppRecord viewer = makeApp("Viewer", 3'000'000);
    // The owner is filled by position: kind, package name, whether the removal needs the
    // administrator, and the files that belong to the application. The name is empty because no
    // package manager installed it.
    viewer.owner = {AppInstallOwner::Kind::userInstall, {}, false,
                    {FileURL::fromPath(QStringLiteral("/home/ana/Downloads/Viewer-2.0.AppImage")),
                     FileURL::fromPath(QStringLiteral("/home/ana/Applications/viewer.desktop"))},
                    std::nullopt};
    auto state = store.uninstaller();
    state.installedApps = {viewer};
    state.selectedApp = viewer;
    store.setUninstaller(state);

    CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(viewer), store, *f.l10n);
    const QStringList texts = summary.shownTexts();
    // indexOf gives the place of a whole text, or -1 when it is absent. That is why the launcher
    // is checked for 0 or more first: with -1, the next comparison would expect index 0 and could
    // match by accident.
    const auto at = [&](const QString& text) { return texts.indexOf(text); };
    EXPECT_GE(at(viewer.bundleURL.path()), 0) << joined(texts).toStdString();
    // Each path is a text of its own, and their order is fixed: the launcher first, then the
    // owner's files in the order they were given, here the image at +1 and the second desktop file
    // at +2.
    EXPECT_EQ(at(QStringLiteral("/home/ana/Downloads/Viewer-2.0.AppImage")), at(viewer.bundleURL.path()) + 1);
    EXPECT_EQ(at(QStringLiteral("/home/ana/Applications/viewer.desktop")), at(viewer.bundleURL.path()) + 2);
}

// A launcher whose program Korvane cannot tell is confirmed as the launcher, with the reason, alone
// or in a batch; a Windows program's folder is confirmed with the prefix it leaves in place.
TEST(CleanupUninstallConfirmSummary, ALauncherWhoseProgramCannotBeToldIsConfirmedAsTheLauncher)
{
    SheetFixture f;
    auto& store = f.makeStore();
    InstalledAppRecord tool = makeApp("Tool", 4'000);
    // Two fields decide between three wordings. The flag alone gives the launcher sentence; the
    // flag with a prefix names that prefix and says the program stays; a prefix without the flag,
    // as for the last record, means the folder is known and goes too.
    tool.programUntold = true;
    InstalledAppRecord windows = makeApp("Wine Notepad", 4'000);
    windows.programUntold = true;
    windows.winePrefix = FileURL::fromPath(QStringLiteral("/home/u/.wine"));
    InstalledAppRecord notepad = makeApp("Notepad++", 2'000'000);
    notepad.winePrefix = windows.winePrefix;
    notepad.owner.files = {FileURL::fromPath(QStringLiteral("/home/u/.wine/drive_c/Program Files/Notepad++"))};
    // Selects one application and returns the texts in the asked language. It uses a localization
    // of its own, because the fixture's keeps one language while this test needs two over the same
    // store.
    const auto shown = [&](const InstalledAppRecord& app, AppLanguage language) {
        auto state = store.uninstaller();
        state.installedApps = {app};
        state.selectedApp = app;
        store.setUninstaller(state);
        // Declared before the localization that opens it, so it is destroyed after it. The summary
        // is a temporary: its texts are already joined into a string of their own when it goes, so
        // nothing returned refers to it.
        PreferencesFile preferences;
        AppLocalization l10n(preferences.open(), language);
        return joined(CleanupUninstallConfirmSummary(CleanupSheetMode::uninstall(app), store, l10n).shownTexts());
    };

    const QString english = shown(tool, AppLanguage::english);
    EXPECT_TRUE(english.contains(QStringLiteral("The launcher (4 KB) and 0 user components (0 KB) will be moved to the Trash.")))
        << english.toStdString();
    EXPECT_TRUE(english.contains(QStringLiteral("Korvane cannot tell which program this launcher starts: only the launcher will be removed.")));
    // The opening bracket matters: it looks for the sentence that gives the application a size.
    // That sentence must not appear when the launcher is what goes, and the check on the known
    // Windows program expects exactly it.
    EXPECT_FALSE(english.contains(QStringLiteral("The app (")));
    const QString vietnamese = shown(tool, AppLanguage::vietnamese);
    EXPECT_TRUE(vietnamese.contains(QStringLiteral("Trình khởi chạy (4 KB) và 0 thành phần người dùng (0 KB) sẽ được đưa vào Thùng rác.")))
        << vietnamese.toStdString();
    EXPECT_TRUE(vietnamese.contains(QStringLiteral("Korvane không thể biết trình khởi chạy này chạy chương trình nào")));

    const QString builtIn = shown(windows, AppLanguage::english);
    EXPECT_TRUE(builtIn.contains(QStringLiteral("Korvane cannot tell where the Windows program of this launcher lies in the Wine "
                                                "prefix /home/u/.wine: the program stays, only the launcher will be removed.")))
        << builtIn.toStdString();
    const QString program = shown(notepad, AppLanguage::english);
    EXPECT_TRUE(program.contains(QStringLiteral("The Windows program's folder in the Wine prefix /home/u/.wine goes with it")))
        << program.toStdString();
    EXPECT_TRUE(program.contains(QStringLiteral("The app (2 MB)")));

    const AppLanguage en = AppLanguage::english;
    // The row note is a static call that reads the store directly, so no summary is needed. These
    // comparisons take the whole string, so any extra wording in a batch row would fail.
    EXPECT_EQ(CleanupUninstallConfirmSummary::batchRowNote(store, tool, en),
              QStringLiteral("Korvane cannot tell which program this launcher starts: only the launcher will be removed."));
    EXPECT_EQ(CleanupUninstallConfirmSummary::batchRowNote(store, notepad, en),
              QStringLiteral("Windows program in the Wine prefix /home/u/.wine"));
}

// With the real engines: an AppImage that two launchers run is one application. The list, the
// footer, the confirmation and the report give one figure, which counts the image once, and the
// removal takes the image and both launchers.
TEST(CleanupUninstallConfirmSummary, TheFiguresOfAnApplicationInstalledByHandAreWhatItsRemovalTakes)
{
    DefaultXdgFolders xdg;
    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    const FileURL home = fixture.folder("home");
    // The padding makes the image much larger than the two short launchers, so counting it once
    // for each launcher would be off by far more than a launcher. Mode 0755 makes the file
    // executable.
    const FileURL image = fixture.fileWithContents("home/Downloads/Sketch-2.1.AppImage", appImageBytes() + std::string(300'000, 'x'), 0755);
    for (const char* name : {"Sketch", "Sketch Safe Mode"}) {
        // The comparison goes through std::string so that it compares characters, not the
        // addresses of two literals. It yields the ids sketch and sketch-safe, whose Exec lines
        // both name the same image.
        const QString id = name == std::string("Sketch") ? QStringLiteral("sketch") : QStringLiteral("sketch-safe");
        fixture.fileWithContents(QStringLiteral("home/.local/share/applications/") + id + QStringLiteral(".desktop"),
                                 "[Desktop Entry]\nType=Application\nName=" + std::string(name) + "\nExec=" + image.path().toStdString() + "\n");
    }
    const FileURL entry = home.appending(".local/share/applications/sketch.desktop");
    const FileURL safeMode = home.appending(".local/share/applications/sketch-safe.desktop");

    auto options = CleanerServices::liveOptions();
    // The home is put into the options before live() builds the services from them. The search and
    // the removal further down then work on the fixture's files.
    options.home = home;
    PreferencesFile preferences;
    CleanerStore store(CleanerServices::live(options), HostActions::inert(), preferences.open());
    const auto sketch = measuredAppOf(store, entry);
    ASSERT_TRUE(sketch.has_value());
    const auto& listed = store.uninstaller().installedApps;
    // Counts the rows whose files are exactly the image. Two launchers start it, so a list that
    // made a row for each launcher would give 2 here; one row is what lets the figures count the
    // image once.
    EXPECT_EQ(std::count_if(listed.begin(), listed.end(), [&](const auto& row) { return row.owner.files == std::vector<FileURL>{image}; }), 1)
        << "one row for the image";
    const InstalledAppRecord app = *sketch;
    ASSERT_EQ(app.owner.files, std::vector<FileURL>{image});
    // The expected figure is taken from the disk, not from the store: the image and the two
    // launchers, each measured once. It has to be measured now, since the removal deletes all
    // three before the report is compared with it.
    const std::int64_t bytes = ApfsSizeCalculator::measureAllocatedBytes(image) + ApfsSizeCalculator::measureAllocatedBytes(entry)
        + ApfsSizeCalculator::measureAllocatedBytes(safeMode);
    EXPECT_EQ(app.bytesWithExclusivePackages(), bytes) << "the list's figure";
    store.resetSelectedApp(app);
    // The leftovers arrive some time after the application is selected, and the owner key turning
    // into this application's shows that they have. The footer and the confirmation count
    // leftovers, so neither is read before that.
    ASSERT_TRUE(waitUntil([&] { return store.uninstaller().leftoversOwnerID == app.pathKey; }));
    ASSERT_TRUE(store.isReadyToUninstall());
    EXPECT_EQ(store.uninstallReclaimableBytes(), bytes) << "the footer's figure";

    // Building a summary removes nothing, so both languages can be checked against the same files.
    // The one removal comes after the loop.
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        PreferencesFile languagePreferences;
        AppLocalization l10n(languagePreferences.open(), language);
        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(app), store, l10n);
        const QStringList texts = summary.shownTexts();
        const QString shown = joined(texts);
        // The figure is formatted in the language of the sentence, because the decimal mark
        // differs: 1.5 MB in English is 1,5 MB in Vietnamese. A fixed format would fail for one of
        // the two.
        const QString description = language.text(QStringLiteral("The app (%1) and 0 user components (0 KB) will be moved to the Trash."),
                                                  QStringLiteral("Ứng dụng (%1) và 0 thành phần người dùng (0 KB) sẽ được đưa vào Thùng rác."))
                                        .arg(byteText(bytes, language));
        EXPECT_TRUE(texts.contains(description)) << shown.toStdString();
        EXPECT_TRUE(texts.contains(image.path())) << shown.toStdString();
        // The second launcher has no row of its own, so the confirmation is where the user learns
        // that it goes with the image.
        EXPECT_TRUE(texts.contains(safeMode.path())) << shown.toStdString();
    }

    store.uninstallSelectedApp();
    // The removal runs on after the call returns. The wait asks for the end of the run and for a
    // report as well, because the next line dereferences the report.
    ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));
    const auto& outcomes = store.cleanupReport()->outcomes;
    // The image and its two launchers are removed as one application, so the report has one
    // outcome, and its reclaimed bytes must equal the sum of the three files.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
    EXPECT_EQ(outcomes[0].reclaimedBytes, bytes);
    EXPECT_FALSE(FixtureHome::exists(image));
    EXPECT_FALSE(FixtureHome::exists(entry));
    EXPECT_FALSE(FixtureHome::exists(safeMode));
}

// With the real engines: a program installed by hand that a tool no table names starts, and a
// Windows program in its Wine prefix, are applications whose list row, footer, confirmation and
// report give one figure, their folder's with their launcher's, and whose removal takes the folder.
TEST(CleanupUninstallConfirmSummary, TheFiguresOfAProgramStartedThroughAToolOrWineAreWhatItsRemovalTakes)
{
    DefaultXdgFolders xdg;
    for (const bool wine : {false, true}) {
        SCOPED_TRACE(wine ? "Wine" : "a tool");
        // The fixture is made inside the loop, so each variant starts with a home of its own and
        // cannot find the launcher or the folder of the other one.
        FixtureHome fixture{FixtureHome::Placement::besideExecutable};
        const FileURL home = fixture.folder("home");
        FileURL folder;
        std::vector<FileURL> parts; // besides the folder
        if (wine) {
            // The folder that holds the program is what the removal should take, not just the
            // executable, so the parent of the new file is kept for the checks.
            folder = fixture.file("home/.wine/drive_c/Program Files/Sketch/sketch.exe", 300'000).deletingLastComponent();
            // Wine maps drive letters through links in dosdevices. With this one, C:\Program
            // Files\Sketch\sketch.exe leads to drive_c/Program Files/Sketch/sketch.exe in the
            // prefix, which is how the shortcut's target becomes a folder on disk.
            fixture.symlink("home/.wine/dosdevices/c:", "../drive_c");
            // The program is reached in two steps: the desktop entry starts Wine with this
            // shortcut, and the shortcut names the executable. Both files are parts, so both count
            // in the figure and both must be gone at the end.
            parts.push_back(fixture.fileWithContents(
                "home/.wine/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Sketch.lnk",
                ShellLinkSample{.target = R"(C:\Program Files\Sketch\sketch.exe)"}.bytes().toStdString()));
            // The Exec value is unescaped twice. Four backslashes in the file become two when the
            // value is read and one when the command is split, which gives C:\ProgramData. In the
            // same way the two before the space in "Start Menu" end as an escaped space, so the
            // path stays one argument.
            parts.push_back(fixture.fileWithContents(
                "home/.local/share/applications/wine/Programs/Sketch.desktop",
                "[Desktop Entry]\nType=Application\nName=Sketch\nExec=env WINEPREFIX=\"" + home.native()
                    + R"(/.wine" wine-stable C:\\\\ProgramData\\\\Microsoft\\\\Windows\\\\Start\\ Menu\\\\Programs\\\\Sketch.lnk)" + "\n"));
        } else {
            // The program lies in a folder of its own, so its parent can be taken whole. The
            // padding gives the folder a size that a figure counting just the launcher would
            // clearly miss.
            const FileURL program = fixture.fileWithContents("home/.local/opt/Sketch/sketch", appImageBytes() + std::string(300'000, 'x'), 0755);
            folder = program.deletingLastComponent();
            // The user's own tool, whose lines run what it is handed: it stays.
            const FileURL tool = fixture.fileWithContents("home/bin/zzlaunch", "#!/bin/sh\n[ \"$1\" = --fast ] && shift\nexec \"$@\"\n", 0755);
            // The launcher starts the tool, and the program comes third, after the tool's own
            // option: the script drops --fast and runs the rest. The tool is not added to the
            // parts, so the expected figure does not include it.
            parts.push_back(fixture.fileWithContents("home/.local/share/applications/sketch.desktop",
                                                     "[Desktop Entry]\nType=Application\nName=Sketch\nExec=" + tool.native()
                                                         + " --fast " + program.native() + " %U\n"));
        }
        // Both branches push the desktop entry last, and this line depends on that. A part added
        // after it would make the test wait for a launcher that is never listed.
        const FileURL entry = parts.back();
        // Adds up what should go: the folder and the desktop entry for the tool, and the shortcut
        // too for Wine. It is measured before the removal, while the files still exist.
        std::int64_t bytes = ApfsSizeCalculator::measureAllocatedBytes(folder);
        for (const FileURL& part : parts)
            bytes += ApfsSizeCalculator::measureAllocatedBytes(part);

        auto options = CleanerServices::liveOptions();
        options.home = home;
        PreferencesFile preferences;
        CleanerStore store(CleanerServices::live(options), HostActions::inert(), preferences.open());
        const auto sketch = measuredAppOf(store, entry);
        ASSERT_TRUE(sketch.has_value());
        const InstalledAppRecord app = *sketch;
        // Has to be an assertion that stops the test, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(app.owner.files.empty());
        // The owner lists the folder itself, not the executable in it, and lists it first.
        EXPECT_EQ(app.owner.files.front(), folder);
        EXPECT_EQ(app.bytesWithExclusivePackages(), bytes) << "the list's figure";
        store.resetSelectedApp(app);
        ASSERT_TRUE(waitUntil([&] { return store.uninstaller().leftoversOwnerID == app.pathKey; }));
        ASSERT_TRUE(store.isReadyToUninstall());
        EXPECT_EQ(store.uninstallReclaimableBytes(), bytes) << "the footer's figure";
        PreferencesFile languagePreferences;
        AppLocalization l10n(languagePreferences.open(), AppLanguage::english);
        const QString shown = joined(CleanupUninstallConfirmSummary(CleanupSheetMode::uninstall(app), store, l10n).shownTexts());
        EXPECT_TRUE(shown.contains(QStringLiteral("The app (%1) and 0 user components (0 KB) will be moved to the Trash.")
                                       .arg(byteText(bytes, AppLanguage::english))))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(folder.path())) << shown.toStdString();

        store.uninstallSelectedApp();
        ASSERT_TRUE(waitUntil([&] { return !store.isCleaning() && store.cleanupReport(); }));
        const auto& outcomes = store.cleanupReport()->outcomes;
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or(QString()).toStdString();
        EXPECT_EQ(outcomes[0].reclaimedBytes, bytes) << "the report's figure";
        EXPECT_FALSE(FixtureHome::exists(folder));
        // Checks each part by itself, so a launcher or shortcut left behind is named in the
        // failure even when the folder is gone.
        for (const FileURL& part : parts)
            EXPECT_FALSE(FixtureHome::exists(part)) << part.path().toStdString();
    }
}

TEST(CleanupUninstallConfirmSummary, APackageIsRemovedByItsPackageManagerWithWhatGoesWithIt)
{
    InstalledAppRecord xterm = makeApp("XTerm", 2'000'000);
    // The third value is true, and the single sentence accordingly asks for administrator
    // approval. The Flatpak application at the end of the test has false there and its sentence
    // does not mention approval.
    xterm.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("xterm"), true, {}, std::nullopt};
    // These are launchers of the same package besides the application's own. The expected line
    // starts with the application's name and adds them after it: XTerm, UXTerm.
    xterm.otherLaunchers = {{QStringLiteral("debian-uxterm"), QStringLiteral("UXTerm"),
                             FileURL::fromPath(QStringLiteral("/usr/share/applications/debian-uxterm.desktop")),
                             QStringLiteral("uxterm"), std::nullopt, {}}};
    xterm.programs = {QStringLiteral("resize"), QStringLiteral("uxterm"), QStringLiteral("xterm")};
    const auto user = makeLeftover("prefs", 1'000);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SheetFixture f(language);
        auto& store = f.makeStore();
        // The state is kept in a local variable because the test sets it a second time below, with
        // the tick removed and the rest unchanged.
        auto state = selecting(store, xterm, {user}, {user});
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(xterm), store, *f.l10n);
        const QString texts = joined(summary.shownTexts());
        // The package and the leftover get separate sentences, since the package manager deletes
        // the one and the Trash receives the other. The application sentence used for programs
        // installed by hand must therefore not appear.
        const QStringList expected = language == AppLanguage::english
            ? QStringList{QStringLiteral("The package xterm (2 MB) will be removed by the package manager with administrator "
                                         "approval. 1 user component (1 KB) will be moved to the Trash."),
                          QStringLiteral("Launchers removed with it: XTerm, UXTerm"),
                          QStringLiteral("Commands removed with it: resize, uxterm, xterm")}
            : QStringList{QStringLiteral("Gói xterm (2 MB) sẽ được trình quản lý gói gỡ bỏ, cần quyền quản trị viên. 1 thành "
                                         "phần người dùng (1 KB) sẽ được đưa vào Thùng rác."),
                          QStringLiteral("Trình khởi chạy bị gỡ cùng: XTerm, UXTerm"),
                          QStringLiteral("Lệnh bị gỡ cùng: resize, uxterm, xterm")};
        for (const QString& line : expected)
            EXPECT_TRUE(texts.contains(line)) << texts.toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("The app (")));

        // The two applications take 2 MB each but fall into different groups: XTerm into the
        // package sentence, Player among those installed by hand. The 1 KB is the tick of XTerm,
        // the selected application. Player is not in the store's list; the mode itself brings it.
        CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({xterm, playerApp()}), store, *f.l10n);
        const QString subtitle = language == AppLanguage::english
            ? QStringLiteral("1 package (2 MB) will be removed by the package manager and can't be put back from the Trash. "
                             "Apps installed by hand (2 MB) and 1 leftover (1 KB), named under each app, will be moved to the "
                             "Trash. Items another application uses are kept.")
            : QStringLiteral("1 gói (2 MB) sẽ được trình quản lý gói gỡ bỏ và không thể khôi phục từ Thùng rác. Ứng dụng tự "
                             "cài (2 MB) và 1 mục còn sót (1 KB, liệt kê dưới mỗi ứng dụng) sẽ được đưa vào Thùng rác. Các "
                             "mục ứng dụng khác đang dùng vẫn được giữ lại.");
        EXPECT_TRUE(joined(batch.shownTexts()).contains(subtitle)) << joined(batch.shownTexts()).toStdString();

        // The finished step speaks of the Trash only when something can have gone there.
        EXPECT_TRUE(CleanupModeActions::mayMoveToTrash(store, CleanupSheetMode::uninstall(xterm)));
        // For a package the answer depends on the ticks alone: true while "prefs" is ticked, false
        // once the ticks are cleared. Player is installed by hand and can go to the Trash itself,
        // so it still gives true below with nothing ticked.
        state.selectedLeftoverIDs.clear();
        store.setUninstaller(state);
        EXPECT_FALSE(CleanupModeActions::mayMoveToTrash(store, CleanupSheetMode::uninstall(xterm)));
        finishTurn();
        const QString untouched = language == AppLanguage::english
            ? QStringLiteral("No user components are ticked; your files stay in place.")
            : QStringLiteral("Chưa chọn thành phần người dùng nào; tệp của bạn được giữ nguyên.");
        EXPECT_TRUE(joined(summary.shownTexts()).contains(untouched)) << joined(summary.shownTexts()).toStdString();
        EXPECT_TRUE(CleanupModeActions::mayMoveToTrash(store, CleanupSheetMode::uninstall(playerApp())));
    }
    // A long list of commands ends with how many more there are.
    xterm.programs.clear();
    // Makes two names more than are listed, padded to two digits: x00, x01 and so on. The expected
    // ending "x11 and 2 more" fits a limit of 12, with x00 to x11 shown and x12 and x13 counted. A
    // change of the limit needs a new ending here.
    for (int i = 0; i < AppRemovalText::listedCommands + 2; ++i)
        xterm.programs << QStringLiteral("x%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(AppRemovalText::removedWithItLines(xterm, AppLanguage::english).last().endsWith(QStringLiteral("x11 and 2 more")));
    // An application with no package behind it has no such lines, so the list is empty. Code that
    // takes last() from it, as the check above does, must know that there is a package.
    EXPECT_TRUE(AppRemovalText::removedWithItLines(playerApp(), AppLanguage::english).isEmpty());
    EXPECT_TRUE(AppRemovalText::packageSentence(playerApp(), std::nullopt, AppLanguage::english).isEmpty()) << "installed by hand";
    InstalledAppRecord paint = makeApp("Paint", 3'000'000);
    paint.owner = {AppInstallOwner::Kind::flatpak, QStringLiteral("org.example.Paint"), false, {}, std::nullopt};
    EXPECT_EQ(AppRemovalText::packageSentence(paint, std::nullopt, AppLanguage::english),
              QStringLiteral("The Flatpak app org.example.Paint (3 MB) will be removed by Flatpak."));
    // The same record gets a new owner to cover another kind. Snap is given true for the
    // administrator, and the Vietnamese sentence accordingly ends with the need for approval.
    paint.owner = {AppInstallOwner::Kind::snap, QStringLiteral("paint"), true, {}, std::nullopt};
    EXPECT_EQ(AppRemovalText::packageSentence(paint, std::nullopt, AppLanguage::vietnamese),
              QStringLiteral("Snap paint (3 MB) sẽ được snap gỡ bỏ, cần quyền quản trị viên."));
}

// What apt removes with a package goes by name, with its size and what all of it takes, before
// anything is approved; in a batch, under each application's row, or while apt is asked, that it is.
TEST(CleanupUninstallConfirmSummary, ThePackagesAptRemovesWithAnApplicationAreNamedBeforeApproval)
{
    InstalledAppRecord common = makeApp("Common", 2'000'000);
    common.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-common"), true, {}, std::nullopt};
    // The plan keeps the package's own 2 MB apart from the 3 MB and 1 MB of those that go with it.
    // The box heading adds up the latter, 2 packages and 4 MB, and its text gives the total with
    // the application, 2 + 3 + 1 = 6 MB.
    AppRemovalPlan plan;
    plan.removedBytes = 2'000'000;
    plan.packages = {{QUuid::createUuid(), QStringLiteral("kv-editor"), 3'000'000, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/kv-editor.list")},
                     {QUuid::createUuid(), QStringLiteral("kv-viewer"), 1'000'000, FileURL::fromPath("/usr/share/applications/kv-viewer.desktop"),
                      FileURL::fromPath("/var/lib/dpkg/info/kv-viewer.list")}};
    // A plan with a problem text and no packages stands for a question that apt could not answer.
    // The confirmation then has to show that text and must not pass the empty list off as nothing
    // else being removed.
    AppRemovalPlan unknown;
    unknown.removedBytes = 2'000'000;
    unknown.packagesProblem = QStringLiteral("E: Unable to locate package kv-common");
    struct Case {
        AppLanguage language;
        QStringList single;    // with the plan
        QString problem;       // when apt could not tell
        QString batchRow;
        QString batchSentence;
    };
    const Case cases[] = {
        {AppLanguage::english,
         {"Also removed by the package manager (2 · 4 MB)",
          "The package manager removes these packages with Common: they depend on it, install its launchers or hold its program. Together with "
          "the app they take 6 MB; they can't be put back from the Trash.",
          "• kv-editor (3 MB)", "• kv-viewer (1 MB) · its launcher kv-viewer.desktop"},
         "The package manager could not tell what it removes with it (E: Unable to locate package kv-common). The package "
         "goes only if nothing else would go with it.",
         "With it: kv-editor, kv-viewer (4 MB)",
         // The package of its launcher counts in the application's own figure (its row's).
         "With them the package manager removes 1 more package (3 MB), named under each app."},
        {AppLanguage::vietnamese,
         {"Trình quản lý gói gỡ cùng (2 · 4 MB)", "• kv-editor (3 MB)", "• kv-viewer (1 MB) · trình khởi chạy kv-viewer.desktop"},
         "Trình quản lý gói không cho biết sẽ gỡ những gì cùng ứng dụng (E: Unable to locate package kv-common). Gói chỉ bị gỡ "
         "nếu không có gì khác bị gỡ theo.",
         "Gỡ cùng: kv-editor, kv-viewer (4 MB)",
         "Cùng với chúng, trình quản lý gói gỡ thêm 1 gói (3 MB), liệt kê dưới mỗi ứng dụng."},
    };
    for (const Case& c : cases) {
        SheetFixture f(c.language);
        auto& store = f.makeStore();
        auto state = selecting(store, common);
        // The single confirmation reads its plan from the inspection of the selected application.
        // A batch reads batchRemovalPlans by pathKey instead, so this assignment does nothing for
        // the batch checks below.
        state.bundleInspection.removalPlan = plan;
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(common), store, *f.l10n);
        for (const QString& line : c.single)
            EXPECT_TRUE(joined(summary.shownTexts()).contains(line)) << line.toStdString() << '\n' << joined(summary.shownTexts()).toStdString();
        EXPECT_NE(summary.packagesWithItBox(), nullptr);
        // Swaps the plan under a summary that is already built. After the turn it must show the
        // problem in place of the package list.
        state.bundleInspection.removalPlan = unknown;
        store.setUninstaller(state);
        finishTurn();
        EXPECT_TRUE(joined(summary.shownTexts()).contains(c.problem)) << joined(summary.shownTexts()).toStdString();

        // Built before the batch has a plan, to see that it takes one in later. At this point the
        // row note is empty, although the store still holds the plan with a problem for the single
        // uninstall.
        CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({common}), store, *f.l10n);
        EXPECT_EQ(CleanupUninstallConfirmSummary::batchRowNote(store, common, c.language), QString())
            << "without the planning service nothing is asked";
        // From here on the row can name both packages with their 4 MB. The sentence for the whole
        // batch counts just kv-editor, 3 MB, because kv-viewer holds the application's launcher
        // and is already in its own figure.
        state.batchRemovalPlans.insert(common.pathKey, plan);
        store.setUninstaller(state);
        finishTurn();
        const QString batchTexts = joined(batch.shownTexts());
        EXPECT_TRUE(batchTexts.contains(c.batchRow)) << batchTexts.toStdString();
        EXPECT_TRUE(batchTexts.contains(c.batchSentence)) << batchTexts.toStdString();
    }

    // Two ticked applications whose plans overlap (the editor depends on the common package): what
    // the run removes once counts once, and neither a ticked application's own package nor one
    // that installs its launcher is "more".
    InstalledAppRecord editor = makeApp("Editor", 3'000'000);
    editor.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("kv-editor"), true, {}, std::nullopt};
    AppRemovalPlan editorPlan;
    editorPlan.removedBytes = 3'000'000;
    // kv-viewer is in both plans, but here without its launcher, so one plan calls it part of an
    // application and the other does not. Leaving out kv-editor, which is ticked itself, and
    // kv-viewer, which installs a ticked application's launcher, only kv-shared remains: 1
    // package, 1 MB.
    PlannedPackage viewer = plan.packages[1];
    viewer.launcher.reset();
    editorPlan.packages = {viewer, {QUuid::createUuid(), QStringLiteral("kv-shared"), 1'000'000, std::nullopt,
                                    FileURL::fromPath("/var/lib/dpkg/info/kv-shared.list")}};
    SheetFixture f;
    auto& store = f.makeStore();
    auto state = store.uninstaller();
    state.installedApps = {common, editor};
    state.batchRemovalPlans.insert(common.pathKey, plan);
    state.batchRemovalPlans.insert(editor.pathKey, editorPlan);
    store.setUninstaller(state);
    CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({common, editor}), store, *f.l10n);
    EXPECT_TRUE(joined(batch.shownTexts()).contains(
        QStringLiteral("With them the package manager removes 1 more package (1 MB), named under each app.")))
        << joined(batch.shownTexts()).toStdString();
}

// An application installed by hand outside the home folder says before the click that the
// administrator deletes it for good, alone and in a batch.
TEST(CleanupUninstallConfirmSummary, AnApplicationOutsideTheHomeSaysItIsDeletedPermanentlyByTheAdministrator)
{
    InstalledAppRecord tool = makeApp("Tool", 22'800'000);
    // Installed by hand, yet with true for the administrator: this pair makes the confirmation
    // speak of permanent deletion although the store's setting is still the Trash.
    tool.owner = {AppInstallOwner::Kind::userInstall, {}, true, {FileURL::fromPath("/opt/Tool")}, std::nullopt};
    const auto prefs = makeLeftover("prefs", 1'000);
    SheetFixture f;
    auto& store = f.makeStore();
    // Tool and Player are both given as the list, since a list passed here replaces the default of
    // the selected application alone.
    store.setUninstaller(selecting(store, tool, {prefs}, {prefs}, {tool, playerApp()}));

    CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(tool), store, *f.l10n);
    // One paragraph holds two fates: the application is deleted for good by the administrator,
    // while the 1 KB leftover in the user's home still goes to the Trash.
    EXPECT_TRUE(joined(summary.shownTexts())
                    .contains("The app (22.8 MB) lies outside your home folder: removing it needs administrator approval and "
                              "deletes it permanently. It can't be put back from the Trash. 1 user component (1 KB) will be "
                              "moved to the Trash."))
        << joined(summary.shownTexts()).toStdString();
    CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({tool, playerApp()}), store, *f.l10n);
    const QString batchTexts = joined(batch.shownTexts());
    // The batch splits the same two ways: 22.8 MB for the application outside the home, 2 MB for
    // the one installed in it. A single sum would hide which part cannot be put back.
    EXPECT_TRUE(batchTexts.contains("1 app outside your home folder (22.8 MB) needs administrator approval and will be deleted "
                                    "permanently. Apps installed by hand (2 MB) and"))
        << batchTexts.toStdString();
    EXPECT_TRUE(batchTexts.contains("Administrator approval · deleted permanently"));
}

// Chosen packages only the application uses are listed by name apart from the user's files, with
// who removes them and that the Trash cannot give them back.
TEST(CleanupUninstallConfirmSummary, PackagesOnlyTheApplicationUsesAreListedApartFromTheUsersFiles)
{
    // A copy of the shared record, since changing its owner turns it into a package and the other
    // tests need it as installed by hand.
    InstalledAppRecord player = playerApp();
    player.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("player"), true, {}, std::nullopt};
    const auto user = makeLeftover("prefs", 1'000);
    const auto codec = AppLeftoverItem::exclusivePackage({QStringLiteral("libcodec1"), 3'000'000, FileURL::fromPath("/var/lib/dpkg/info/libcodec1.list")},
                                                         AppInstallOwner::Kind::debianPackage);
    const auto data = AppLeftoverItem::exclusivePackage({QStringLiteral("player-data"), 1'000'000, FileURL::fromPath("/var/lib/dpkg/info/player-data.list")},
                                                        AppInstallOwner::Kind::debianPackage);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SheetFixture f(language);
        auto& store = f.makeStore();
        // All three are ticked, but they count in two groups: one user component of 1 KB, and two
        // packages of 3 MB and 1 MB, shown as 2 · 4 MB. Packages never add to the figure for the
        // Trash.
        auto state = selecting(store, player, {user, codec, data}, {user, codec, data});
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(player), store, *f.l10n);
        const QString texts = joined(summary.shownTexts());
        ASSERT_NE(summary.packagesBox(), nullptr);
        const QStringList expected = language == AppLanguage::english
            ? QStringList{QStringLiteral("1 user component (1 KB) will be moved to the Trash."),
                          QStringLiteral("Packages only it uses (2 · 4 MB)"),
                          QStringLiteral("The package manager removes them in the same run as the app, after checking that "
                                         "nothing else needs them. They can't be put back from the Trash.")}
            : QStringList{QStringLiteral("1 thành phần người dùng (1 KB) sẽ được đưa vào Thùng rác."),
                          QStringLiteral("Gói chỉ ứng dụng này dùng (2 · 4 MB)")};
        for (const QString& line : expected)
            EXPECT_TRUE(texts.contains(line)) << texts.toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("• libcodec1")));
        EXPECT_TRUE(texts.contains(QStringLiteral("• player-data")));
        EXPECT_EQ(summary.adminBox(), nullptr) << "packages are no system files deleted by path";

        // Replaces the whole set of ticks, so the two packages stay loaded but are no longer
        // chosen. The box depends on the choice and must disappear.
        state.selectedLeftoverIDs = {user.id};
        store.setUninstaller(state);
        finishTurn();
        EXPECT_EQ(summary.packagesBox(), nullptr);
    }
}

// A package that is another application of the list is named by that application, apart from the
// packages only this one uses.
TEST(CleanupUninstallConfirmSummary, PackagesOfOtherApplicationsNameThoseApplications)
{
    InstalledAppRecord writer = makeApp("Writer", 2'000'000);
    writer.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("office-writer"), true, {}, std::nullopt};
    // Builds the path under which dpkg keeps the list of a package's files, so libwriter gives
    // /var/lib/dpkg/info/libwriter.list.
    const auto listOf = [](const char* name) { return FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/%1.list").arg(name)); };
    using App = ExclusivePackage::Application;
    const App math{QStringLiteral("math-key"), QStringLiteral("Office Math"), true};
    const App start{QStringLiteral("start-key"), QStringLiteral("Office"), true};
    const auto own = AppLeftoverItem::exclusivePackage({QStringLiteral("libwriter"), 1'000'000, listOf("libwriter")},
                                                       AppInstallOwner::Kind::debianPackage);
    const auto mathPackage = AppLeftoverItem::exclusivePackage({QStringLiteral("office-math"), 3'000'000, listOf("office-math"), {math}},
                                                               AppInstallOwner::Kind::debianPackage);
    // This package belongs to two applications, and Office Math is also named by the package
    // above. The expected line reads "Office Math, Office": names come in the order they are first
    // met, and the second mention of Office Math adds nothing.
    const auto common = AppLeftoverItem::exclusivePackage(
        {QStringLiteral("office-common"), 2'000'000, listOf("office-common"), {start, App{math.pathKey, math.displayName, false}}},
        AppInstallOwner::Kind::debianPackage);
    // The category is not set by the test: it comes from building the package with applications
    // attached. The checks below rest on it, so a wrong category stops the test here.
    ASSERT_EQ(common.componentCategory, AppComponentCategory::otherApplications);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SheetFixture f(language);
        auto& store = f.makeStore();
        auto state = selecting(store, writer, {own, mathPackage, common}, {own, mathPackage, common});
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(writer), store, *f.l10n);
        const QString texts = joined(summary.shownTexts());
        ASSERT_NE(summary.otherAppsBox(), nullptr);
        EXPECT_TRUE(texts.contains(language == AppLanguage::english ? QStringLiteral("Also removes: Office Math, Office")
                                                                    : QStringLiteral("Cũng sẽ gỡ: Office Math, Office")))
            << texts.toStdString();
        // Of the three ticked packages, 1, 3 and 2 MB, just libwriter counts as used by this
        // application alone, which gives 1 · 1 MB and not 3 · 6 MB.
        EXPECT_TRUE(texts.contains(language == AppLanguage::english ? QStringLiteral("Packages only it uses (1 · 1 MB)")
                                                                    : QStringLiteral("Gói chỉ ứng dụng này dùng (1 · 1 MB)")))
            << "another application's packages are not called this one's";
        EXPECT_TRUE(texts.contains(QStringLiteral("• office-math")));

        // Without them ticked nothing speaks of another application.
        state.selectedLeftoverIDs = {own.id};
        // Unticking the two packages has to remove the box and the name of the other application
        // from every text, not just from the box.
        store.setUninstaller(state);
        finishTurn();
        EXPECT_EQ(summary.otherAppsBox(), nullptr);
        EXPECT_FALSE(joined(summary.shownTexts()).contains(QStringLiteral("Office Math")));
    }
}

// Ticked items that hold settings, profiles or data (the Data group's among them) are named one by
// one with their places, apart from caches, logs and launchers; nothing is named when none is
// ticked. The batch names those of the application whose own choice it takes, the orphaned
// removal those it removes.
TEST(CleanupUninstallConfirmSummary, TickedSettingsProfilesAndDataAreNamedApart)
{
    // Makes an item below the current user's home, so that its place can be shown with a tilde.
    // The name comes from the last part of the path: /.config/mozilla is listed as "• mozilla".
    const auto inHome = [](const QString& path, const char* folder, AppComponentCategory category) {
        const FileURL url = FileURL::fromPath(QDir::homePath() + path);
        return AppLeftoverItem(QUuid::createUuid(), url, url.lastComponent(), QString::fromLatin1(folder), 4'000, LeftoverMatchKind::knownAppRule,
                               category, SafetyLevel::caution, false, false, false, std::nullopt, std::nullopt);
    };
    // The first three items fall into categories that hold the user's own things: configuration,
    // preferences and application data. The cache, the launcher and the log after them do not, and
    // are the ones that must be absent from the box.
    const auto profile = inHome(QStringLiteral("/.mozilla/firefox"), "~/.mozilla", AppComponentCategory::userConfig);
    const auto settings = inHome(QStringLiteral("/.config/mozilla"), "~/.config", AppComponentCategory::preferences);
    // The Data group: a program's data folder (a chat history, a mail store).
    const auto data = inHome(QStringLiteral("/.local/share/dino"), "~/.local/share", AppComponentCategory::appSupport);
    const auto cache = inHome(QStringLiteral("/.cache/mozilla"), "~/.cache", AppComponentCategory::caches);
    const auto launcher = inHome(QStringLiteral("/.local/share/applications/firefox-web.desktop"), "~/.local/share/applications",
                                 AppComponentCategory::launchServices);
    const auto log = inHome(QStringLiteral("/.local/state/mozilla/logs"), "Logs", AppComponentCategory::logs);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SheetFixture f(language);
        auto& store = f.makeStore();
        selectPlayer(store, {profile, settings, data, cache, launcher, log}, {profile, settings, data, cache, launcher, log});
        const QString title = language == AppLanguage::english ? QStringLiteral("These hold your settings, profiles or data:")
                                                               : QStringLiteral("Các mục này chứa cài đặt, hồ sơ hoặc dữ liệu của bạn:");
        // Returns the texts from the title onward, or none when the title is missing. The cut is
        // needed because one uninstall also names each ticked leftover, caches included, in
        // another list; searching all the texts would find the cache there.
        const auto named = [&](const CleanupUninstallConfirmSummary& summary) {
            QStringList texts = summary.shownTexts();
            const qsizetype from = texts.indexOf(title);
            return from < 0 ? QStringList() : texts.mid(from);
        };

        CleanupUninstallConfirmSummary single(CleanupSheetMode::uninstall(playerApp()), store, *f.l10n);
        ASSERT_NE(single.userDataBox(), nullptr);
        const QString listed = joined(named(single));
        for (const QString& shown : {QStringLiteral("• firefox"), QStringLiteral("~/.mozilla/firefox"), QStringLiteral("• mozilla"),
                                     QStringLiteral("~/.config/mozilla"), QStringLiteral("• dino"),
                                     QStringLiteral("~/.local/share/dino")})
            EXPECT_TRUE(listed.contains(shown)) << listed.toStdString();
        for (const QString& absent : {QStringLiteral("~/.cache/mozilla"), QStringLiteral("firefox-web.desktop"), QStringLiteral("logs")})
            EXPECT_FALSE(listed.contains(absent)) << listed.toStdString();

        // The ticks belong to Player, the selected application, so a batch with Player names its
        // profile. The next batch has just the other application, and the same ticks must not leak
        // into it.
        CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({playerApp(), makeApp("Other", 1'000)}), store, *f.l10n);
        EXPECT_TRUE(joined(named(batch)).contains(QStringLiteral("~/.mozilla/firefox")));
        CleanupUninstallConfirmSummary othersOnly(CleanupSheetMode::batchUninstall({makeApp("Other", 1'000)}), store, *f.l10n);
        EXPECT_EQ(othersOnly.userDataBox(), nullptr) << "the others take their default leftovers: caches and icons";

        // This mode brings its own items, so what is named depends on that list and not on what is
        // ticked in the store.
        CleanupUninstallConfirmSummary orphaned(CleanupSheetMode::orphanedLeftovers({settings, data, cache}), store, *f.l10n);
        EXPECT_TRUE(joined(named(orphaned)).contains(QStringLiteral("~/.config/mozilla")));
        EXPECT_TRUE(joined(named(orphaned)).contains(QStringLiteral("~/.local/share/dino")));
        CleanupUninstallConfirmSummary cachesOnly(CleanupSheetMode::orphanedLeftovers({cache, log}), store, *f.l10n);
        EXPECT_EQ(cachesOnly.userDataBox(), nullptr);

        // Only the caches, the launcher and the log ticked: nothing to name.
        selectPlayer(store, {profile, settings, data, cache, launcher, log}, {cache, launcher, log});
        // The first summary is still alive and is read once more: the box and its title must both
        // go when the ticks left are the cache, the launcher and the log.
        finishTurn();
        EXPECT_EQ(single.userDataBox(), nullptr);
        EXPECT_FALSE(single.shownTexts().contains(title));
    }
}

// The batch names what goes of each application's leftovers, each with its size and place, as
// one uninstall does: the user's own choice for the selected application, what the search found
// for the others; it says so while a search runs, and counts them all in its sentence.
TEST(CleanupUninstallConfirmSummary, BatchNamesEachAppsLeftoversAndMarksRunningApps)
{
    SheetFixture f(AppLanguage::english);
    auto& store = f.makeStore();
    const auto other = makeApp("Other", 1'000);
    const auto third = makeApp("Third", 1'000);
    // Sets the category to caches so that these items count as leftovers but never as the user's
    // data, which the check for an absent user data box further down needs.
    const auto cache = [](const char* name) {
        auto item = makeLeftover(QString::fromLatin1(name), 1'500'000);
        item.componentCategory = AppComponentCategory::caches;
        return item;
    };
    const auto chosen = cache("player-cache");
    const auto untouched = makeLeftover("player-notes", 9'000, false);
    selectPlayer(store, {chosen, untouched}, {chosen});
    // Copied after selectPlayer, so the selection and its tick are kept while the running programs
    // and the search results are added.
    auto state = store.uninstaller();
    state.runningSnapshot = runningExecutables({QStringLiteral("other-bin")});
    // Holds the finished searches by application. Player has an entry too, on purpose: it is the
    // selected application, so its ticked cache must be used and "found-for-player" must not show.
    state.batchLeftovers = {{other.pathKey, {cache("other-cache")}},
                            {playerApp().pathKey, {makeLeftover("found-for-player", 7)}}};
    store.setUninstaller(state);

    CleanupUninstallConfirmSummary batch(CleanupSheetMode::batchUninstall({playerApp(), other}), store, *f.l10n);
    const QStringList texts = batch.shownTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Uninstall 2 apps?")));
    // The figures are 2'000'000 + 1'000 = 2'001'000 bytes for the applications and 2 × 1'500'000 =
    // 3'000'000 for the leftovers. Counting the unticked notes or the search result for Player
    // would change both the number and the sum.
    EXPECT_TRUE(texts.contains("The applications (" + byteText(2'001'000) + ") and 2 leftovers (" + byteText(3'000'000)
                               + "), named under each app, will be moved to the Trash. Items another application uses are kept."))
        << joined(texts).toStdString();
    for (const char* name : {"• player-cache", "• other-cache", "/home/u/.config/other-cache"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(name))) << name << joined(texts).toStdString();
    // Counts whole texts equal to the size, so it finds one for each of the two leftover rows. The
    // total of 3 MB stands inside a longer sentence and does not match.
    EXPECT_EQ(texts.count(byteText(1'500'000)), 2);
    EXPECT_EQ(batch.userDataBox(), nullptr) << "caches hold nothing of the user's";
    EXPECT_FALSE(joined(texts).contains(QStringLiteral("player-notes"))) << "unticked";
    EXPECT_FALSE(joined(texts).contains(QStringLiteral("found-for-player"))) << "the user's own choice counts";
    EXPECT_EQ(texts.count(QStringLiteral("Running · will skip")), 1);

    // The third application has no entry in batchLeftovers, which is read as a search still
    // running, not as nothing found. The sentence then leaves out the leftovers and speaks of one
    // application.
    CleanupUninstallConfirmSummary searching(CleanupSheetMode::batchUninstall({third}), store, *f.l10n);
    EXPECT_TRUE(searching.shownTexts().contains(QStringLiteral("Looking for its leftovers…")));
    EXPECT_TRUE(searching.shownTexts().contains("The application (" + byteText(1'000) + ") will be moved to the Trash. Items "
                                                "another application uses are kept."));
}

// One uninstall names every ticked leftover it takes, the cache too, with its size.
TEST(CleanupUninstallConfirmSummary, OneUninstallNamesTheCacheItTakes)
{
    SheetFixture f(AppLanguage::vietnamese);
    auto& store = f.makeStore();
    auto cache = makeLeftover("player", 1'500'000);
    // The category keeps this item out of the box for the user's data, so the test shows that the
    // list of leftovers names it even when that box does not exist.
    cache.componentCategory = AppComponentCategory::caches;
    selectPlayer(store, {cache}, {cache});
    CleanupUninstallConfirmSummary single(CleanupSheetMode::uninstall(playerApp()), store, *f.l10n);
    ASSERT_NE(single.leftoversBox(), nullptr);
    const QStringList texts = single.shownTexts();
    // Vietnamese writes a decimal comma, so 1'500'000 bytes appear as 1,5 MB. The comparison is
    // with the whole text, including the count and the colon.
    EXPECT_TRUE(texts.contains(QStringLiteral("Các mục còn sót đi cùng (1 · 1,5 MB):"))) << joined(texts).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("• player")));
    EXPECT_EQ(single.userDataBox(), nullptr) << "a cache holds nothing of the user's";
}

// Covers the two modes that name no application. Orphaned leftovers get a title with their count
// and a remark that they matched by name only; an ordinary cleanup has nothing to confirm here, so
// the summary has no texts and stays hidden.
TEST(CleanupUninstallConfirmSummary, OrphanedAndCleanupModes)
{
    SheetFixture f(AppLanguage::vietnamese);
    auto& store = f.makeStore();
    CleanupUninstallConfirmSummary orphaned(CleanupSheetMode::orphanedLeftovers({makeLeftover("old", 2'000)}), store, *f.l10n);
    const QString texts = joined(orphaned.shownTexts());
    EXPECT_TRUE(texts.contains(QStringLiteral("Dọn 1 mục sót lại?")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Chỉ khớp theo tên")));

    CleanupUninstallConfirmSummary cleanup(CleanupSheetMode::cleanup(std::nullopt), store, *f.l10n);
    EXPECT_TRUE(cleanup.shownTexts().isEmpty());
    EXPECT_TRUE(cleanup.isHidden());
}

// This summary is given its tool and leftovers directly, not through the store's selection. The
// store supplies the deletion mode, and the checks vary the commands, the leftovers and that mode
// in turn.
TEST(CLIToolUninstallSummary, CommandCommandsAndLeftoverLines)
{
    SheetFixture f;
    auto& store = f.makeStore();
    auto tool = makeTool(CLIToolManager::npm, "typescript", {"tsc", "tsserver"});
    auto inHome = makeLeftover("cfg", 1'000);
    // Moved below the fixture's home, which the store was built with, so its path is shortened to
    // ~/.config/typescript. The other item lies outside and must keep its full path.
    inHome.url = f.home.url().appending(QStringLiteral(".config/typescript"));
    auto outside = makeLeftover("cache", 2'000);
    outside.url = FileURL::fromPath(QStringLiteral("/var/tmp/tsc-cache"));

    CLIToolUninstallSummary one(tool, {inHome}, store, *f.l10n);
    QString texts = joined(one.shownTexts());
    EXPECT_TRUE(texts.contains(QStringLiteral("npm will remove it by running this command:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("npm uninstall -g typescript")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Commands that will disappear: tsc, tsserver")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1 leftover folder (1 KB) will be moved to the Trash once the package is gone:")));
    EXPECT_TRUE(texts.contains(QStringLiteral("• ~/.config/typescript")));

    // With no commands the line about them has to vanish and not end in an empty list. With no
    // leftovers either, the text says outright that config and cache stay in place.
    tool.binaries.clear();
    CLIToolUninstallSummary none(tool, {}, store, *f.l10n);
    texts = joined(none.shownTexts());
    EXPECT_FALSE(texts.contains(QStringLiteral("Commands that will disappear")));
    EXPECT_TRUE(texts.contains(QStringLiteral("No leftover folders are ticked, so config and cache stay in place.")));

    // Set before the next summary is built, so its first texts already speak of permanent
    // deletion. The two leftovers make 1 + 2 = 3 KB, and the wording turns to the plural.
    store.setPermanentDelete(true);
    CLIToolUninstallSummary two(tool, {inHome, outside}, store, *f.l10n);
    texts = joined(two.shownTexts());
    EXPECT_TRUE(texts.contains(QStringLiteral("2 leftover folders (3 KB) will be deleted permanently")));
    EXPECT_TRUE(texts.contains(QStringLiteral("• /var/tmp/tsc-cache")));
}

// Pictures of the confirm step in each uninstaller mode, for a look at the layout in both languages.
TEST(CleanupUninstallConfirmSummary, GalleryOfTheUninstallerModes)
{
    DesignTest::useInterfaceFont();
    // The folder is deleted with this object, so the pictures last just as long as the test unless
    // KORVANE_GALLERY_DIR names another place. That folder is created if it does not exist.
    QTemporaryDir scratch;
    const QString folder = qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR") ? qEnvironmentVariable("KORVANE_GALLERY_DIR")
                                                                             : scratch.path();
    QDir().mkpath(folder);
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        SheetFixture f(language);
        auto& store = f.makeStore();
        const auto user = makeLeftover("org.example.player", 48'000'000);
        const auto admin = makeLeftover("player-daemon.service", 12'000, true, false, true);
        const auto codec = AppLeftoverItem::exclusivePackage(
            {QStringLiteral("libplayer-codecs"), 9'000'000, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/libplayer-codecs.list"))},
            AppInstallOwner::Kind::debianPackage);
        const auto visualizer = AppLeftoverItem::exclusivePackage(
            {QStringLiteral("player-visualizer"), 14'000'000, FileURL::fromPath(QStringLiteral("/var/lib/dpkg/info/player-visualizer.list")),
             {{QStringLiteral("visualizer"), QStringLiteral("Player Visualizer"), true}}},
            AppInstallOwner::Kind::debianPackage);
        // The shared item is loaded but left unticked, so the picture shows the line for kept
        // items next to the boxes for the administrator, the packages and the other application.
        selectPlayer(store, {user, admin, codec, visualizer, makeLeftover("shared", 5'000, false, true)}, {user, admin, codec, visualizer});
        // The first part of each pair goes into the picture's file name. With four modes and two
        // languages the test writes eight pictures, none over another.
        const std::vector<std::pair<QString, CleanupSheetMode>> modes = {
            {QStringLiteral("uninstall"), CleanupSheetMode::uninstall(playerApp())},
            {QStringLiteral("batch"), CleanupSheetMode::batchUninstall({playerApp(), makeApp("Other", 730'000'000)})},
            {QStringLiteral("orphaned"), CleanupSheetMode::orphanedLeftovers({user, makeLeftover("old-cache", 1'200)})},
            {QStringLiteral("cli"), CleanupSheetMode::cliToolUninstall(makeTool(CLIToolManager::npm, "typescript", {"tsc"}), {user})},
        };
        for (const auto& [name, mode] : modes) {
            CleanupExecutionSheet sheet(mode, store, *f.l10n);
            // An empty announcer takes the place of the sheet's own, so showing eight sheets in a
            // row announces nothing.
            sheet.setAnnouncer([](const QString&) {});
            DesignEnvironment::install(&sheet)->setAccessibility(AccessibilitySettings{true, false, false});
            sheet.show();
            DesignTest::settle(); // wrapped warning lines take their height on a later layout pass
            const QString path = QDir(folder).filePath(QStringLiteral("uninstall-confirm-") + name + QLatin1Char('-') +
                                                       language.rawValue() + QStringLiteral(".png"));
            // The test fails when a picture cannot be rendered or written. How it looks is left to
            // the person who opens it.
            EXPECT_TRUE(DesignTest::render(sheet).save(path)) << path.toStdString();
        }
    }
}

// Before approval the confirmation names the other application the run takes (its program's only
// provider goes), gives the application's package at the figure the packages beside it are
// counted with, and, where a package only it uses whose commands start its program stays
// unticked, names those commands, which will not run; in a batch, under the application's row.
TEST(CleanupUninstallConfirmSummary, NamesTheAppsTheRunTakesAndTheCommandsLeftPointingAtNothing)
{
    InstalledAppRecord vim = makeApp("Vim", 4'000'000); // what its files take
    vim.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("vim"), true, {}, std::nullopt};
    InstalledAppRecord gvim = makeApp("GVim", 1'000'000);
    AppRemovalPlan plan;
    // Differs on purpose from the 4 MB of the application's record. The expected sentence says 3
    // MB, so when there is a plan its figure wins; the packages beside it are counted from the
    // same source.
    plan.removedBytes = 3'000'000; // dpkg's record
    // The last part of the entry names the application whose program this package holds. It
    // carries the key and the name of GVim, and yields both the note behind the package and the
    // sentence about the launcher that stays.
    plan.packages = {{QUuid::createUuid(), QStringLiteral("vim-gtk3"), 5'000'000, std::nullopt, FileURL::fromPath("/var/lib/dpkg/info/vim-gtk3.list"),
                      std::nullopt, {{gvim.pathKey, gvim.displayName, false}}}};
    AppLeftoverItem ui = AppLeftoverItem::exclusivePackage({QStringLiteral("vim-ui"), 1'000'000, FileURL::fromPath("/var/lib/dpkg/info/vim-ui.list")},
                                                           AppInstallOwner::Kind::debianPackage);
    // Names the command that starts the application's program. It matters while the package stays:
    // /usr/bin/vim-ui would remain with nothing to start.
    ui.commandsStartingProgram = {QStringLiteral("/usr/bin/vim-ui")};
    const struct {
        AppLanguage language;
        QStringList lines;
        QString left;
    } cases[] = {
        {AppLanguage::english,
         {"The package vim (3 MB) will be removed by the package manager with administrator approval.",
          "• vim-gtk3 (5 MB) · GVim goes with it",
          "GVim goes with it: the package manager removes vim-gtk3, which holds its program; its launcher stays and starts nothing."},
         "These commands stay and will not run, as they start the app's program, which goes: /usr/bin/vim-ui (vim-ui)."},
        {AppLanguage::vietnamese,
         {"Gói vim (3 MB) sẽ được trình quản lý gói gỡ bỏ, cần quyền quản trị viên.", "• vim-gtk3 (5 MB) · GVim bị gỡ theo",
          "GVim bị gỡ theo: trình quản lý gói gỡ vim-gtk3, gói chứa chương trình của nó; trình khởi chạy của nó vẫn còn nhưng "
          "không chạy được gì."},
         "Các lệnh này vẫn còn nhưng sẽ không chạy được, vì chúng khởi động chương trình của ứng dụng, thứ bị gỡ cùng: "
         "/usr/bin/vim-ui (vim-ui)."},
    };
    for (const auto& c : cases) {
        SheetFixture f(c.language);
        auto& store = f.makeStore();
        // The package is loaded but not ticked, which is the case that needs the warning. GVim is
        // in the list as well, being an application of its own that the run takes along.
        auto state = selecting(store, vim, {ui}, {}, {vim, gvim});
        state.bundleInspection.removalPlan = plan;
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(vim), store, *f.l10n);
        QString texts = joined(summary.shownTexts());
        for (const QString& line : c.lines)
            EXPECT_TRUE(texts.contains(line)) << line.toStdString() << '\n' << texts.toStdString();
        EXPECT_TRUE(texts.contains(c.left)) << texts.toStdString();
        // With the package ticked its command goes in the same run, so the warning has to
        // disappear while the rest of the plan stays as it was.
        state.selectedLeftoverIDs = {ui.id};
        store.setUninstaller(state);
        finishTurn();
        EXPECT_FALSE(joined(summary.shownTexts()).contains(c.left)) << "ticked, it goes with the program";

        // A batch needs the plan under the application's key. No finishTurn follows, because the
        // row note is worked out from the store at the call and not read from a widget. In both
        // languages the last expected line is the sentence about GVim.
        state.batchRemovalPlans.insert(vim.pathKey, plan);
        store.setUninstaller(state);
        EXPECT_TRUE(CleanupUninstallConfirmSummary::batchRowNote(store, vim, c.language).contains(c.lines.last()));
    }
}

// Vim's shape: the launcher vim-common installs stays with that package of the base system, and the
// program the launcher reaches through the system's alternatives stays with GVim's package: both
// are said before the click, and the launcher is not among what goes.
TEST(CleanupUninstallConfirmSummary, SaysWhatStaysWithTheSystemsOwnPackages)
{
    InstalledAppRecord vim = makeApp("Vim", 3'000'000);
    vim.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("vim"), true, {}, std::nullopt};
    vim.bundleURL = FileURL::fromPath(QStringLiteral("/usr/share/applications/vim.desktop"));
    // Names the application's own launcher as one that stays, with the package it belongs to. The
    // application then has no launcher that goes, so the heading for removed launchers must be
    // missing.
    vim.stayingLaunchers = {{vim.bundleURL, QStringLiteral("vim-common")}};
    // One path can lead to two programs of different packages. vim.basic belongs to the package
    // being removed, vim.gtk3 to one that is not, so /usr/bin/vim may go on working and the
    // sentence names vim-gtk3 alone.
    vim.startedPrograms = {{QStringLiteral("/usr/bin/vim"),
                            {{QStringLiteral("/usr/bin/vim.basic"), QStringLiteral("vim")}, {QStringLiteral("/usr/bin/vim.gtk3"), QStringLiteral("vim-gtk3")}}}};
    vim.programs = {QStringLiteral("vim.basic")};
    // No packages are added to this plan, so nothing but vim is removed. That is what makes
    // "vim-gtk3 stays installed" true here; the test before this one has that package in its plan.
    AppRemovalPlan plan;
    plan.removedBytes = 3'000'000;
    const struct {
        AppLanguage language;
        QStringList lines;
        QString launchersGoing;
    } cases[] = {
        {AppLanguage::english,
         {"Its launcher vim.desktop stays: it belongs to vim-common, a package of the base system, which is never removed.",
          "/usr/bin/vim stays: the launcher reaches it through the system's alternatives or a link of the administrator's, not as "
          "the app's own program, and vim-gtk3 stays installed. The launcher may still start it.",
          "Commands removed with it: vim.basic"},
         "Launchers removed with it"},
        {AppLanguage::vietnamese,
         {"Trình khởi chạy vim.desktop vẫn còn: nó thuộc gói vim-common của hệ thống nền, vốn không bao giờ bị gỡ.",
          "/usr/bin/vim vẫn còn: trình khởi chạy đến được nó qua cơ chế thay thế (alternatives) của hệ thống hoặc một liên kết do "
          "quản trị viên tạo, không phải chương trình riêng của ứng dụng, và vim-gtk3 vẫn được giữ lại. Trình khởi chạy vẫn có "
          "thể khởi động nó.",
          "Lệnh bị gỡ cùng: vim.basic"},
         "Trình khởi chạy bị gỡ cùng"},
    };
    for (const auto& c : cases) {
        SheetFixture f(c.language);
        auto& store = f.makeStore();
        auto state = selecting(store, vim);
        state.bundleInspection.removalPlan = plan;
        store.setUninstaller(state);

        CleanupUninstallConfirmSummary summary(CleanupSheetMode::uninstall(vim), store, *f.l10n);
        const QString texts = joined(summary.shownTexts());
        for (const QString& line : c.lines)
            EXPECT_TRUE(texts.contains(line)) << line.toStdString() << '\n' << texts.toStdString();
        // Looks for the heading alone, so any launcher listed as going would fail, whatever its
        // name.
        EXPECT_FALSE(texts.contains(c.launchersGoing)) << texts.toStdString();
    }
}
