/*
 * Checks which icon files are offered along with a launcher, and that removing the launcher takes
 * those files and leaves the rest of the home folder alone. A test lays out packages, launcher
 * entries and icons, then calls inventory() to scan them into the shared scan member. Looking up a
 * record and matching its leftovers both read that scan, so the entries have to be in place before
 * it runs. The matcher's items are either compared with expectations or handed to the executor,
 * after which the home tree is listed again and compared with its earlier state.
 */
#include "NimbraCoreTests/Uninstaller/UninstallTestSupport.h"

#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <set>

namespace {

class LauncherIconTest : public UninstallTest {
public:
    // A desktop with two browsers and the launchers they made in the user's applications folder,
    // each with its icon in the user's icon folders, beside icons that belong to others.
    void makeDesktop()
    {
        package("google-chrome-stable", "google-chrome.desktop", "/opt/google/chrome/google-chrome %U", "google-chrome");
        package("firefox-esr", "firefox-esr.desktop", "/usr/lib/firefox-esr/firefox-esr %u", "firefox-esr");
        // This package ships an icon but no desktop entry, so paintkit-logo is claimed by a
        // package without any packaged launcher naming it.
        system.addPackage({.name = "paintkit", .files = {{"/usr/share/pixmaps/paintkit-logo.png", 100}}});

        // The web-app launchers share this command and differ in the text appended to it: adding
        // "abcdef" ends the command with --app-id=abcdef. The shared program therefore cannot tell
        // them apart.
        const QString chrome = QStringLiteral("/opt/google/chrome/google-chrome --profile-directory=Default --app-id=");
        launcher("chrome-abcdef-Default", chrome + "abcdef", "chrome-abcdef-Default");
        launcher("firefox-private", "firefox-esr --private-window", "firefox-esr");
        launcher("paint-web", chrome + "paint", "paintkit-logo");
        // This launcher and the hidden one below both name "notes", so the icon file has two users
        // and belongs to neither alone.
        launcher("chrome-ghijk-Default", chrome + "ghijk", "notes");
        launcher("notes-backup", chrome + "ghijk", "notes", "NoDisplay=true\n");
        // Here the icon is given as an absolute path inside the browser's profile. The launcher
        // names an existing file, yet that file is the browser's data.
        const FileURL profileIcon = system.fixture.file(
            "home/.config/google-chrome/Default/Web Applications/Manifest Resources/mnopq/Icons/128.png", 100);
        launcher("chrome-mnopq-Default", chrome + "mnopq", profileIcon.path());
        // The tool launcher names its icon by full path. Of the two files created in .icons,
        // tool.png is the one named, while tool.svg shares just the base name and must not be
        // offered.
        const FileURL image = system.fixture.file("home/Applications/Tool.AppImage", 4096);
        launcher("tool", image.path(), system.home.path() + "/.icons/tool.png");

        // The chrome-zzz icon looks like a web-app icon but no launcher here names it, and
        // index.theme is a theme file rather than an icon. Both serve as neighbours that have to
        // survive.
        for (const char* icon : {".local/share/icons/hicolor/48x48/apps/chrome-abcdef-Default.png",
                                 ".local/share/icons/hicolor/128x128/apps/chrome-abcdef-Default.png",
                                 ".local/share/icons/hicolor/48x48/apps/chrome-zzz-Default.png",
                                 ".local/share/icons/hicolor/48x48/apps/firefox-esr.png",
                                 ".local/share/icons/hicolor/48x48/apps/notes.png", ".local/share/icons/paintkit-logo.png",
                                 ".local/share/icons/hicolor/index.theme", ".icons/tool.png", ".icons/tool.svg"})
            system.fixture.file(QStringLiteral("home/") + icon, 100);
    }

    // Builds a system launcher and the package that owns it, along with its program and themed
    // icon. The program is the command up to the first space, so "/opt/google/chrome/google-chrome
    // %U" gives /opt/google/chrome/google-chrome. The file in /usr/bin matters for firefox-esr,
    // which the private-window launcher calls by bare name.
    void package(const QString& name, const QString& entryFile, const QString& exec, const QString& icon)
    {
        system.systemEntry(entryFile, UninstallerFixture::entry(name, exec, "Icon=" + icon.toStdString() + "\n"));
        const QString program = exec.section(u' ', 0, 0);
        system.addPackage({.name = name,
                           .files = {{program, 100},
                                     {"/usr/share/applications/" + entryFile, 0},
                                     {"/usr/share/icons/hicolor/48x48/apps/" + icon + ".png", 100},
                                     {"/usr/bin/" + name, 100}}});
    }

    // The id is used both as the file name, with .desktop added, and as the entry's name. Text in
    // extra follows the Icon line directly, so it must consist of whole lines ending in a newline.
    void launcher(const QString& id, const QString& exec, const QString& icon, const std::string& extra = {})
    {
        system.userEntry(id + ".desktop", UninstallerFixture::entry(id, exec, "Icon=" + icon.toStdString() + "\n" + extra));
    }

    // Returns a reference into scan.records, so it must not be kept across another inventory(). An
    // unknown id fails the test but still returns an empty static record, which gives the caller a
    // valid object to continue with.
    const InstalledAppRecord& record(const QString& id)
    {
        for (const InstalledAppRecord& candidate : scan.records) {
            if (candidate.id == id)
                return candidate;
        }
        ADD_FAILURE() << "no record " << id.toStdString();
        static const InstalledAppRecord none;
        return none;
    }

    std::vector<AppLeftoverItem> offered(const InstalledAppRecord& app) const
    {
        // The lambda holds its own shared pointer, which keeps the owner table alive for as long
        // as the matcher can ask for it.
        const std::shared_ptr<const InstalledOwnerTable> owners = scan.owners;
        const AppLeftoverMatcher matcher(system.locations(), system.root, std::make_shared<PkgReceiptInspector>(system.root),
                                         [owners] { return owners; });
        // The complete record list goes in beside app, because an icon is a launcher's own only if
        // no other record uses it.
        return matcher.inspectApp(app, scan.records).items;
    }

    QString homeRelative(const FileURL& url) const { return url.path().mid(system.home.path().size() + 1); }

    // Every file and folder below the home folder.
    std::set<QString> homeTree() const
    {
        std::set<QString> paths;
        // The iterator does not follow links to folders by default, so such a link is listed as
        // one entry. Folders are listed as well as files, which means a folder that disappears
        // also shows up in a comparison.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(system.home.native()))
            paths.insert(homeRelative(FileURL::fromNative(entry.path().string())));
        return paths;
    }

    // Takes a snapshot: launchers written afterwards are absent from scan.records until this runs
    // again.
    void inventory() { scan = InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C")).scan(); }

    InstalledAppScan scan;
};

// What each launcher offers besides itself: only the icon files that are its own, in its group,
// safe and selected; an icon a package ships, one another launcher names (shown in menus or not)
// and a file in the browser's profile are never a launcher's.
TEST_F(LauncherIconTest, ALauncherOffersOnlyTheIconFilesNothingElseUses)
{
    makeDesktop();
    inventory();
    // An empty inner map means that no icon may be offered at all. For firefox-private this holds
    // although a firefox-esr.png exists in the user's icon folder, because the package's launcher
    // uses that name too.
    const std::map<QString, std::map<QString, QString>> expected = {
        {"chrome-abcdef-Default",
         {{".local/share/icons/hicolor/48x48/apps/chrome-abcdef-Default.png", "launchServices launcherIcon safe selected"},
          {".local/share/icons/hicolor/128x128/apps/chrome-abcdef-Default.png", "launchServices launcherIcon safe selected"}}},
        {"firefox-private", {}},
        {"paint-web", {}},
        {"chrome-ghijk-Default", {}},
        {"chrome-mnopq-Default", {}},
        {"tool", {{".icons/tool.png", "launchServices launcherIcon safe selected"}}},
    };
    for (const auto& [id, icons] : expected) {
        SCOPED_TRACE(id.toStdString());
        // Comparing complete maps catches an unexpected item as well as a missing one. Each value
        // joins category, match kind, safety and selection, so a wrong property shows up in the
        // same comparison.
        std::map<QString, QString> items;
        for (const AppLeftoverItem& item : offered(record(id))) {
            items[homeRelative(item.url)] = rawValue(item.componentCategory) + " " + rawValue(item.matchKind)
                + (item.safety == SafetyLevel::safe ? " safe" : " caution") + (item.isSelectedByDefault ? " selected" : "");
        }
        EXPECT_EQ(items, icons);
    }
    // For a user's launcher the record keeps the icon as written in the entry, a bare name without
    // folder or extension.
    EXPECT_EQ(record("chrome-abcdef-Default").launcherIcon, "chrome-abcdef-Default");
    EXPECT_TRUE(record("firefox-esr").launcherIcon.isEmpty()) << "a package's launcher names the package's icon";
}

// Removing the web-app launcher takes the launcher and its icons and nothing else; the same
// removal refuses a sibling icon, the theme's files and the icon folders themselves, however
// they are handed to it.
TEST_F(LauncherIconTest, RemovingALauncherTakesItsIconsAndTheRulesRefuseEverythingElseThere)
{
    makeDesktop();
    inventory();
    const InstalledAppRecord& app = record("chrome-abcdef-Default");
    std::vector<AppLeftoverItem> chosen;
    for (const AppLeftoverItem& item : offered(app)) {
        if (item.isSelectedByDefault)
            chosen.push_back(item);
    }
    // The two icons are the 48x48 and 128x128 files. The fixed positions used on the outcomes
    // below depend on this count.
    ASSERT_EQ(chosen.size(), 2u);
    const std::set<QString> before = homeTree();
    // These items imitate genuine matches by carrying the launcherIcon kind, so the removal has to
    // judge the path itself. The file .icons/tool.png is a valid offer for the tool launcher, but
    // the application being removed here is another one.
    std::vector<AppLeftoverItem> forged;
    for (const char* path : {".local/share/icons/hicolor/48x48/apps/chrome-zzz-Default.png",
                             ".local/share/icons/hicolor/index.theme", ".local/share/icons/hicolor/48x48/apps",
                             ".local/share/icons/hicolor", ".local/share/icons", ".icons/tool.png", ".icons"}) {
        AppLeftoverItem item = leftover(system.home.appending(path));
        item.matchKind = LeftoverMatchKind::launcherIcon;
        forged.push_back(item);
    }
    std::vector<AppLeftoverItem> leftovers = chosen;
    leftovers.insert(leftovers.end(), forged.begin(), forged.end());

    const auto outcomes = executor().uninstall(app, leftovers, false, {}, {}, true);

    // There is one outcome for the launcher and one per leftover, in the order given: 1 + 2 + 7 =
    // 10. Index 0 is the launcher, 1 and 2 are its icons, and 3 to 9 are the refused paths.
    ASSERT_EQ(outcomes.size(), 1 + leftovers.size());
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::succeeded) << outcomes[i].url.path().toStdString();
    for (std::size_t i = 3; i < outcomes.size(); ++i)
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::skipped) << outcomes[i].url.path().toStdString();
    // The expected tree is the earlier one minus three paths. Requiring erase to return 1 proves
    // that each path existed beforehand, so a mistyped name cannot pass unnoticed.
    std::set<QString> remaining = before;
    for (const char* gone : {".local/share/applications/chrome-abcdef-Default.desktop",
                             ".local/share/icons/hicolor/48x48/apps/chrome-abcdef-Default.png",
                             ".local/share/icons/hicolor/128x128/apps/chrome-abcdef-Default.png"})
        EXPECT_EQ(remaining.erase(gone), 1u) << gone;
    // Folders count here too: 128x128/apps held a single icon and is now empty, yet it must still
    // be there.
    EXPECT_EQ(homeTree(), remaining);
    EXPECT_EQ(trashed.size(), 3u);
    EXPECT_THAT(plans, ::testing::IsEmpty());
}

// ~/.icons is often a link to ~/.local/share/icons: an icon is offered by its real path only, and
// one named through the link is not offered (its removal would be refused) nor reported as skipped.
TEST_F(LauncherIconTest, AnIconFolderThatIsALinkOffersNothingThroughTheLink)
{
    const QString themed = QStringLiteral(".local/share/icons/hicolor/48x48/apps/");
    launcher("chrome-abcdef-Default", "/opt/webapps/notes --app-id=abcdef", "chrome-abcdef-Default");
    // This launcher spells its icon path through .icons, unlike the one above, which gives just a
    // name to be looked up.
    launcher("chrome-xyz-Default", "/opt/webapps/notes --app-id=xyz",
             system.home.path() + "/.icons/hicolor/48x48/apps/chrome-xyz-Default.png");
    system.fixture.file("home/" + themed + "chrome-abcdef-Default.png", 100);
    system.fixture.file("home/" + themed + "chrome-xyz-Default.png", 100);
    // The relative target resolves from the home folder, where the link itself lies. The path
    // through .icons therefore reaches the real chrome-xyz file, and its absence from the offers
    // is not due to a missing file.
    system.fixture.symlink("home/.icons", ".local/share/icons");
    inventory();
    const std::shared_ptr<const InstalledOwnerTable> owners = scan.owners;
    // The matcher is built here instead of through offered(), which returns the items alone and
    // would drop the warnings checked at the end.
    const AppLeftoverMatcher matcher(system.locations(), system.root, std::make_shared<PkgReceiptInspector>(system.root),
                                     [owners] { return owners; });
    const AppInspectionResult byName = matcher.inspectApp(record("chrome-abcdef-Default"), scan.records);
    // The same icon can be reached through both folders, so a count of one shows that it is not
    // listed twice.
    ASSERT_EQ(byName.items.size(), 1u);
    EXPECT_EQ(homeRelative(byName.items[0].url), themed + "chrome-abcdef-Default.png");
    const AppInspectionResult byPath = matcher.inspectApp(record("chrome-xyz-Default"), scan.records);
    EXPECT_THAT(byPath.items, ::testing::IsEmpty());
    EXPECT_THAT(byName.warnings + byPath.warnings, ::testing::IsEmpty());
}

} // namespace
