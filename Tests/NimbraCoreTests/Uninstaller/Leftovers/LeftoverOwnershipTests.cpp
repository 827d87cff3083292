/*
 * Sets up small simulated Debian systems and holds which places in the home folder may be offered
 * when an application is uninstalled, and which count as orphans of packages already removed. A
 * test installs packages and launchers, writes files into the home, then takes an inventory; the
 * records and the owner table of that one inventory go together to the leftover matcher or the
 * orphan scanner. The answer is reduced to a map of paths, usually compared as a whole, so a
 * folder too many fails just like one too few. The inventory has to come after the installing and
 * writing, since it describes the system as it stands at the call. Table tests build a new fixture
 * for each case, so no case sees another's packages or files. The last test checks on its own how
 * removals are read from the dpkg and apt logs.
 */
#include "NimbraCore/Platform/Packages/DpkgHistory.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"
#include "NimbraCore/Uninstaller/Leftovers/AppLeftoverMatcher.h"
#include "NimbraCore/Uninstaller/Leftovers/OrphanedLeftoverScanner.h"

#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>

namespace {

// A package as these tests install it: its commands in /usr/bin, its launchers in
// /usr/share/applications (file name and text) and any other files.
struct Installed {
    // Holds the package's name, and where a case needs them its source, its priority and extra
    // files. The launchers and commands below are added to its file list by install(), so a case
    // does not list them here as well.
    UninstallerFixture::Package package;
    std::vector<std::pair<QString, std::string>> launchers{};
    std::vector<QString> commands{};
};

// What the search offered: each item's path below the home folder, with "caution" or "safe" and
// whether it starts selected.
using Offered = std::map<QString, QString>;

// Carries the fixture and the helpers that turn a scan into plain maps. Its members are public
// because the set-up functions in the case tables reach them through a plain reference to this
// class, which protected access would not allow from a derived test. Members are built in the
// order of their declaration, so xdg is in place before the first machine is made and outlives the
// last one.
class LeftoverOwnershipTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The fixture is placed beside the test program, so where the program was built decides
        // whether the safety rules would accept the home at all. In a system folder the expected
        // offers could not come out, so the test is skipped rather than failed. The machines a
        // table makes later use the same placement, so this one check covers them too.
        if (PolicyAcceptedFolder::liesInSystemFolder(machine->fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // Takes its argument by value because it adds to the package's file list: the shared package
    // constants below are installed in several tests and must stay as written.
    void install(Installed installed)
    {
        // A launcher needs two things: the file itself, which the inventory reads, and an entry in
        // the package's file list, which makes the package its owner. For "vlc.desktop" the listed
        // path is /usr/share/applications/vlc.desktop.
        for (const auto& [file, text] : installed.launchers) {
            machine->systemEntry(file, text);
            installed.package.files.emplace("/usr/share/applications/" + file, 0);
        }
        // A command is listed as belonging to the package under /usr/bin, which is how a
        // launcher's bare "firefox-esr" can be led back to its package. These entries have to be
        // in the list before addPackage() receives it.
        for (const QString& command : installed.commands)
            installed.package.files.emplace("/usr/bin/" + command, 100);
        machine->addPackage(installed.package);
    }

    // Files of binary data: which folders are offered is what these tests hold, not what text says.
    void homeFiles(std::initializer_list<const char*> paths)
    {
        // Paths are given relative to the home, so ".purple/prefs.xml" is written as
        // home/.purple/prefs.xml in the fixture. Writing a file is also what brings its folder
        // into being, and the folder is usually what the search is expected to name.
        for (const char* path : paths)
            machine->fixture.file(QStringLiteral("home/") + path, 100, '\0');
    }

    // Scans anew at each call and keeps nothing, so two calls can differ if the machine changed in
    // between. Where a test needs the records and the owner table to agree, it keeps one result
    // and uses both from it.
    InstalledAppScan inventory() const
    {
        return InstalledAppScanner(machine->locations(), machine->root, {}, QStringLiteral("C")).scan();
    }

    // Returns a reference into the scan's own records, so the scan must live as long as the
    // reference is used. A temporary scan is enough only within a single expression, as in
    // offered(inventory(), id).
    static const InstalledAppRecord& record(const InstalledAppScan& scan, const QString& id)
    {
        for (const auto& candidate : scan.records) {
            if (candidate.id == id)
                return candidate;
        }
        // A missing id marks the test as failed without stopping it, because a helper that returns
        // a value cannot use a fatal assertion. The caller goes on with an empty record, which has
        // to be static since a reference to it is returned.
        ADD_FAILURE() << "no record " << id.toStdString();
        static const InstalledAppRecord none;
        return none;
    }

    // Runs the leftover search for one application and writes the result in the short form the
    // tables use. All the records are passed along with the chosen one, so that the other
    // installed applications can hold back what they share with it.
    Offered offered(const InstalledAppScan& scan, const QString& id) const
    {
        // The lambda keeps its own share of the owner table, so the table stays alive as long as
        // the matcher may ask for it. It is the table of the same scan the records come from; one
        // from another scan could disagree with them about who is installed.
        const std::shared_ptr<const InstalledOwnerTable> owners = scan.owners;
        const AppLeftoverMatcher matcher(machine->locations(), machine->root, std::make_shared<PkgReceiptInspector>(machine->root),
                                         [owners] { return owners; });
        Offered items;
        for (const AppLeftoverItem& item : matcher.inspectApp(record(scan, id), scan.records).items) {
            if (item.isExclusivePackage())
                continue; // a package, not a place of the home
            // Any level other than caution is written as "safe", so the word in a table says no
            // more than that the item was not marked for review.
            const QString state = item.safety == SafetyLevel::caution ? QStringLiteral("caution") : QStringLiteral("safe");
            // Cuts off the home path and the slash after it: with a home of "/x/home", 7
            // characters, mid(8) turns "/x/home/.purple" into ".purple". The selection is part of
            // the value, so an item that wrongly starts selected fails the comparison although its
            // path is right.
            items[item.url.path().mid(machine->home.path().size() + 1)] = state + (item.isSelectedByDefault ? " selected" : "");
        }
        return items;
    }

    // What the orphan search found, by group: each item's path below the home folder, sorted.
    std::map<QString, QStringList> orphanGroups(const InstalledAppScan& scan,
                                                std::function<DpkgHistory::Removals(QStringList&)> removedPackages,
                                                ProcessRunFunction archiveTool = {}, QStringList* warnings = nullptr) const
    {
        // The owner table again comes from the scan that was passed in. The removals are supplied
        // by the caller, either as a fixed list or read from the fixture's logs, and the archive
        // tool stays empty except in the test about cached archives.
        const std::shared_ptr<const InstalledOwnerTable> owners = scan.owners;
        const OrphanedLeftoverScanner scanner({machine->locations(), machine->root, std::nullopt, false, {},
                                               std::make_shared<PkgReceiptInspector>(machine->root), {}, {},
                                               [owners] { return owners; }, std::move(removedPackages),
                                               std::move(archiveTool), {}, {}, {}});
        const OrphanedLeftoverScan found = scanner.scan(scan.records, {});
        std::map<QString, QStringList> groups;
        for (const OrphanedAppGroup& group : found.groups) {
            for (const AppLeftoverItem& item : group.items) {
                // The group's id is kept as the scanner gives it, while the path keeps the
                // spelling on disk, so the two can differ in case: the folder org.gone.Notes is
                // filed under "org.gone.notes".
                groups[group.id].append(item.url.path().mid(machine->home.path().size() + 1));
                // Checked here so that each test going through this helper also holds that an
                // orphan does not start selected, whatever else it compares.
                EXPECT_FALSE(item.isSelectedByDefault);
            }
        }
        // Sorting makes the comparison independent of the order in which the folders were found. A
        // test that cares about the order has to look at the warnings instead, which are handed on
        // untouched.
        for (auto& [id, paths] : groups)
            paths.sort();
        if (warnings)
            *warnings = found.warnings;
        return groups;
    }

    // The safety rules follow the XDG variables; the fixture home uses the default folders.
    DefaultXdgFolders xdg;
    // A fresh system for each case of a table.
    std::unique_ptr<UninstallerFixture> machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
};

// The launcher starts the program by its path under /usr/lib while the package also owns the
// command in /usr/bin. A second launcher may use either form, and both have to lead to this one
// package.
const Installed firefoxESR{{.name = "firefox-esr", .files = {{"/usr/lib/firefox-esr/firefox-esr", 100}}},
                           {{"firefox-esr.desktop", UninstallerFixture::entry("Firefox ESR", "/usr/lib/firefox-esr/firefox-esr %u",
                                                                               "StartupWMClass=firefox-esr\n")}},
                           {"firefox-esr"}};

// Each case is one application of a small system and what its removal may offer: nothing another
// installed owner answers to, and nothing but caches preselected.
TEST_F(LeftoverOwnershipTest, OnlyWhatTheApplicationAloneUsesIsOfferedAndOnlyCachesArePreselected)
{
    // The set-up function receives the running test, so it works on whichever machine is current
    // when it is called. The app is the id of the record whose removal is asked about, which for a
    // launcher is its file name without ".desktop".
    struct Case {
        const char* name;
        std::function<void(LeftoverOwnershipTest&)> setUp;
        QString app;
        Offered expected;
    };
    const Case cases[] = {
        {"a browser's web-app launcher is a shortcut of the browser",
         [](LeftoverOwnershipTest& t) {
             // The browser's launcher uses the command in /usr/bin and the web app's launcher the
             // program under /opt. Both files are on this package's list, which is what ties the
             // two launchers together.
             t.install({{.name = "google-chrome-stable", .files = {{"/opt/google/chrome/google-chrome", 100}}},
                        {{"google-chrome.desktop", UninstallerFixture::entry("Google Chrome", "/usr/bin/google-chrome-stable %U")}},
                        {"google-chrome-stable"}});
             // The web app has a window class of its own, yet it starts the browser's program and
             // so owns nothing. Were it taken for an application, removing it could offer the
             // browser's whole profile.
             t.machine->userEntry("chrome-abcdef-Default.desktop",
                                UninstallerFixture::entry("Notes Web", "/opt/google/chrome/google-chrome "
                                                                       "--profile-directory=Default --app-id=abcdef",
                                                          "StartupWMClass=crx_abcdef\n"));
             t.homeFiles({".config/google-chrome/Default/Preferences", ".cache/google-chrome/Default/Cache/a"});
         },
         "chrome-abcdef-Default",
         {}},
        {"a private-window launcher is a shortcut of the browser",
         [](LeftoverOwnershipTest& t) {
             t.install(firefoxESR);
             // The bare command has to be found through the package's /usr/bin entry, as the
             // browser's own launcher names a different path. The expected result is empty
             // although three folders of the browser are there.
             t.machine->userEntry("firefox-private.desktop",
                                UninstallerFixture::entry("Firefox (private)", "firefox-esr --private-window"));
             t.homeFiles({".mozilla/firefox/profiles.ini", ".cache/mozilla/firefox/x", ".config/firefox-esr/x"});
         },
         "firefox-private",
         {}},
        {"the browser itself keeps its places beside its shortcut, its cache alone preselected",
         [](LeftoverOwnershipTest& t) {
             t.install(firefoxESR);
             // The shortcut starts the same program but must not count as another user of the
             // profile; otherwise the browser could no longer offer its own folders as long as the
             // shortcut exists.
             t.machine->userEntry("firefox-private.desktop",
                                UninstallerFixture::entry("Firefox (private)", "firefox-esr --private-window"));
             t.homeFiles({".mozilla/firefox/profiles.ini", ".cache/mozilla/firefox/x", ".config/mozilla/firefox-esr/x"});
         },
         "firefox-esr",
         {{".mozilla/firefox", "caution"}, {".cache/mozilla/firefox", "safe selected"},
          {".config/mozilla/firefox-esr", "caution"}}},
        {"two Firefox packages share the profiles and their cache",
         [](LeftoverOwnershipTest& t) {
             t.install(firefoxESR);
             // This second package makes .mozilla/firefox and .cache/mozilla/firefox common to
             // both. For firefox-esr only .config/mozilla/firefox-esr remains, as that folder
             // carries a name the other package does not have.
             t.install({{.name = "firefox", .files = {{"/usr/lib/firefox/firefox", 100}}},
                        {{"firefox.desktop", UninstallerFixture::entry("Firefox", "/usr/lib/firefox/firefox %u")}},
                        {"firefox"}});
             t.homeFiles({".mozilla/firefox/profiles.ini", ".cache/mozilla/firefox/x", ".config/mozilla/firefox-esr/x"});
         },
         "firefox-esr",
         {{".config/mozilla/firefox-esr", "caution"}}},
        {"a launcher of an installed command without one of its own",
         [](LeftoverOwnershipTest& t) {
             // The package has a command but no launcher. Removing the user's launcher leaves the
             // command installed, so yt-dlp still owns both folders and the row for "videos"
             // offers nothing.
             t.install({{.name = "yt-dlp"}, {}, {"yt-dlp"}});
             t.machine->userEntry("videos.desktop", UninstallerFixture::entry("Video Downloader", "yt-dlp --no-mtime"));
             t.homeFiles({".config/yt-dlp/config", ".cache/yt-dlp/x"});
         },
         "videos",
         {}},
        {"the desktop's shared stores are nobody's leftovers",
         [](LeftoverOwnershipTest& t) {
             t.install({{.name = "evolution"},
                        {{"org.gnome.Evolution.desktop", UninstallerFixture::entry("Evolution", "evolution %U")}},
                        {"evolution"}});
             t.install({{.name = "evolution-data-server", .files = {{"/usr/libexec/evolution-source-registry", 100}}}});
             // Three of these folders have the plain name "evolution" and stay out, the cache
             // included. The one named after the full launcher id belongs to the application alone
             // and is offered, which shows that the exclusion goes by place and not by the
             // application.
             t.homeFiles({".local/share/evolution/mail/a", ".config/evolution/sources/b", ".cache/evolution/c",
                          ".local/share/org.gnome.Evolution/d"});
         },
         "org.gnome.Evolution",
         {{".local/share/org.gnome.Evolution", "caution"}}},
        {"a reverse-domain folder that the package's metainfo names",
         [](LeftoverOwnershipTest& t) {
             // The launcher and the command say only "clipnote", so the metainfo file is what
             // connects the package with the folders named com.example.clipnote.
             t.install({{.name = "clipnote",
                         .files = {{"/usr/share/metainfo/com.example.clipnote.metainfo.xml", 0}}},
                        {{"clipnote.desktop", UninstallerFixture::entry("Clipnote", "clipnote")}},
                        {"clipnote"}});
             // The file list above gives ownership but writes no text, so the metainfo is written
             // separately under the fixture's root. Its path has to match the listed one for the
             // id inside to be credited to this package.
             t.machine->fixture.fileWithContents("root/usr/share/metainfo/com.example.clipnote.metainfo.xml",
                                               "<component type=\"desktop-application\">\n"
                                               "  <id>com.example.clipnote</id>\n</component>\n");
             t.homeFiles({".local/share/com.example.clipnote/db", ".cache/com.example.clipnote/x"});
         },
         "clipnote",
         {{".local/share/com.example.clipnote", "caution"}, {".cache/com.example.clipnote", "safe selected"}}},
        {"the packages of the application's source without launchers of their own are the application",
         [](LeftoverOwnershipTest& t) {
             // This package has the launcher but owns no command: /usr/bin/vlc comes with vlc-bin
             // below. Since vlc-bin names vlc as its source and has no launcher, it counts as part
             // of the application and does not hold the folders back.
             t.install({{.name = "vlc"}, {{"vlc.desktop", UninstallerFixture::entry("VLC", "/usr/bin/vlc %U")}}});
             t.install({{.name = "vlc-bin", .source = "vlc"}, {}, {"vlc", "cvlc"}});
             t.homeFiles({".config/vlc/vlcrc", ".cache/vlc/art"});
         },
         "vlc",
         {{".config/vlc", "caution"}, {".cache/vlc", "safe selected"}}},
        {"a package of the same source with a launcher of its own is another application",
         [](LeftoverOwnershipTest& t) {
             t.install({{.name = "office-writer", .source = "office"},
                        {{"office-writer.desktop", UninstallerFixture::entry("Writer", "office --writer %U")}}});
             // Writer's launcher runs the command "office", which this package owns. As the
             // package has a launcher too, it is an application that stays when Writer goes, so
             // .config/office is withheld and .config/office-writer is still offered.
             t.install({{.name = "office-common", .source = "office"},
                        {{"office-startcenter.desktop", UninstallerFixture::entry("Office", "office %U")}},
                        {"office"}});
             t.homeFiles({".config/office/user/registrymodifications.xcu", ".config/office-writer/x"});
         },
         "office-writer",
         {{".config/office-writer", "caution"}}},
        {"the snap of an editor: its settings are the user's",
         [](LeftoverOwnershipTest& t) {
             // The record's id, "code_code", differs from the names of the folders, and
             // .config/Code differs from the snap's name in case. Both folders must be found all
             // the same, and neither may start selected.
             t.machine->snap("code", "170", "1.90", UninstallerFixture::entry("Visual Studio Code", "/snap/bin/code %F"));
             t.homeFiles({".config/Code/User/settings.json", ".vscode/extensions/x"});
         },
         "code_code",
         {{".config/Code", "caution"}, {".vscode", "caution"}}},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure message; without it a failed comparison in the loop
        // would not tell which row it came from.
        SCOPED_TRACE(c.name);
        // A new fixture replaces the old one for each row, so packages and folders do not pile up.
        // The new one is built before the old one is destroyed, as the assignment evaluates its
        // right side first.
        machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
        c.setUp(*this);
        EXPECT_EQ(offered(inventory(), c.app), c.expected);
    }
}

// Chat and mail programs as Debian packages them, each with the folders it writes on its first run.
const Installed pidginPackage{{.name = "pidgin", .files = {{"/usr/lib/purple-2/libjabber.so", 100}}},
                       {{"pidgin.desktop", UninstallerFixture::entry("Pidgin", "pidgin")}},
                       {"pidgin"}};
// It has no launcher, so it gives no row of its own to uninstall, but its command makes it an
// installed program. The source name is what links it to Pidgin.
const Installed finchPackage{{.name = "finch", .source = "pidgin"}, {}, {"finch"}};
const Installed clawsMailPackage{{.name = "claws-mail"},
                          {{"claws-mail.desktop", UninstallerFixture::entry("Claws Mail", "claws-mail %u")}},
                          {"claws-mail"}};
// Three names meet here: the package and command "dino-im", the launcher id "im.dino.Dino" and the
// data folder "dino". The folder's name equals none of the others in full, so it has to come from
// the table of known names.
const Installed dinoPackage{{.name = "dino-im"}, {{"im.dino.Dino.desktop", UninstallerFixture::entry("Dino", "dino-im %U")}}, {"dino-im"}};
// The package, its source and its command are spelled in three ways, and the settings file
// quasselrc follows the source's name rather than the command's.
const Installed quasselClientPackage{{.name = "quassel-client", .source = "quassel"},
                              {{"quasselclient.desktop", UninstallerFixture::entry("Quassel IRC", "quasselclient")}},
                              {"quasselclient"}};
// The record's id is the full launcher name, org.kde.konversation, while the settings files use
// the short program name that the command and the window class give.
const Installed konversationPackage{{.name = "konversation"},
                             {{"org.kde.konversation.desktop",
                               UninstallerFixture::entry("Konversation", "konversation -qwindowtitle %c %u",
                                                         "StartupWMClass=konversation\n")}},
                             {"konversation"}};
// The second command is a helper with an unrelated name. It must neither add folders to Sylpheed's
// offer nor keep Sylpheed from its own.
const Installed sylpheedPackage{{.name = "sylpheed"},
                                {{"sylpheed.desktop", UninstallerFixture::entry("Sylpheed", "sylpheed %u",
                                                                                "StartupWMClass=Sylpheed\n")}},
                                {"sylpheed", "syl-auth-helper"}};
// A radio operator's logging program: its launcher names it only in lower case and without the
// hyphen its folders carry.
const Installed wsjtxPackage{{.name = "wsjtx"},
                             {{"wsjtx.desktop", UninstallerFixture::entry("wsjtx", "wsjtx", "Categories=AudioVideo;Audio;HamRadio;\n")},
                              {"message_aggregator.desktop",
                               UninstallerFixture::entry("Message Aggregator", "message_aggregator",
                                                         "Categories=AudioVideo;Audio;HamRadio;\n")}},
                             {"wsjtx", "jt9", "wsprd", "message_aggregator"}};

// A program's folders carry the names it really uses: its package's or program's own dot-folder
// (also one per version of its settings), the settings files KDE names after the program, the
// program's name spelled with a hyphen it lacks, and the few names a table keeps (libpurple's
// ~/.purple, Quassel's organisation folder, the data folder of the program Debian's dino-im
// renamed). Settings and data are for review; a folder another installed program shares, a
// generic name, a folder the desktop shares and anything but a folder of that name stay.
TEST_F(LeftoverOwnershipTest, ChatAndMailProgramsFoldersAreFoundByTheNamesTheyUse)
{
    // A row is plain data here, as its set-up always has the same form: install the packages,
    // write the files, ask about one application.
    struct Case {
        const char* name;
        std::vector<Installed> packages;
        // An initializer_list only points to its elements. They live as long as the table because
        // the table is brace-initialised in place; a row given a new list later would be left
        // pointing at elements already gone. Use a vector if rows are ever built in another way.
        std::initializer_list<const char*> files;
        QString app;
        Offered expected;
    };
    // Rows mix the right folder with near misses. ".sylpheed-2.0" counts as a version of
    // Sylpheed's folder, while "-beta" and "-2.0x" do not; "dinosaur" only begins like "dino";
    // "konversationrc.lock" only begins like a settings file. Without its hyphen and in lower case
    // "WSJT-X" is "wsjtx", the program's name, whereas "WSJT-Xtra" gives "wsjtxtra" and is left
    // alone. A match has to cover the whole name, so loosening the rule to a prefix breaks several
    // rows at once.
    const Case cases[] = {
        {"libpurple's folder goes with Pidgin alone",
         {pidginPackage},
         {".purple/prefs.xml", ".purple/logs/jabber/me/friend/2024-01-01.html"},
         "pidgin",
         {{".purple", "caution"}}},
        {"Finch, from Pidgin's source, still uses libpurple's folder",
         {pidginPackage, finchPackage},
         {".purple/prefs.xml"},
         "pidgin",
         {}},
        {"Claws Mail's own dot-folder and its cache",
         {clawsMailPackage},
         {".claws-mail/accountrc", ".cache/claws-mail/4467d505/x", ".claws-mailrc", ".Mail/inbox/1"},
         "claws-mail",
         {{".claws-mail", "caution"}, {".cache/claws-mail", "safe selected"}}},
        {"dino-im keeps the data folder of the program it renamed",
         {dinoPackage},
         {".local/share/dino/dino.db", ".local/share/dinosaur/x"},
         "im.dino.Dino",
         {{".local/share/dino", "caution"}}},
        {"Quassel's organisation folder and the settings file of its KDE side",
         {quasselClientPackage},
         {".config/quassel-irc.org/quasselclient.conf", ".config/quasselrc"},
         "quasselclient",
         {{".config/quassel-irc.org", "caution"}, {".config/quasselrc", "caution"}}},
        {"KDE names its settings files after the program; the desktop's own stay",
         {konversationPackage},
         {".config/konversationrc", ".config/konversation.notifyrc", ".local/share/konversation/konversationstaterc",
          ".local/state/konversationstaterc", ".config/kglobalshortcutsrc", ".config/konversationrc.lock"},
         "org.kde.konversation",
         {{".config/konversationrc", "caution"}, {".config/konversation.notifyrc", "caution"},
          {".local/share/konversation", "caution"}, {".local/state/konversationstaterc", "caution"}}},
        {"Sylpheed keeps its settings in a dot-folder named after the version they were made for",
         {sylpheedPackage},
         {".sylpheed-2.0/accountrc", ".sylpheed-2.0/sylpheedrc", ".sylpheed-beta/x", ".sylpheed-2.0x/x", ".sylpheedrc"},
         "sylpheed",
         {{".sylpheed-2.0", "caution"}}},
        {"WSJT-X's contact log is named after the program with a hyphen",
         {wsjtxPackage},
         {".local/share/WSJT-X/wsjtx_log.adi", ".local/share/WSJT-X/ALL.TXT", ".config/WSJT-X.ini", ".local/share/WSJT-Xtra/x",
          ".local/share/wsj/x"},
         "wsjtx",
         {{".local/share/WSJT-X", "caution"}, {".config/WSJT-X.ini", "caution"}}},
        {"a generic program name is nobody's",
         {{{.name = "wine"}, {{"wine.desktop", UninstallerFixture::entry("Wine", "wine start /unix %f")}}, {"wine"}}},
         {".wine/system.reg", ".config/wine/x"},
         "wine",
         {}},
        {"a folder the desktop shares is nobody's",
         {{{.name = "pki-tool"}, {{"pki.desktop", UninstallerFixture::entry("Certificates", "pki")}}, {"pki"}}},
         {".pki/nssdb/cert9.db", ".config/pki/x"},
         "pki",
         {{".config/pki", "caution"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
        // The packages go in before the home files and the inventory comes last, so that it sees
        // the whole family installed.
        for (const Installed& package : c.packages)
            install(package);
        homeFiles(c.files);
        EXPECT_EQ(offered(inventory(), c.app), c.expected);
    }
    // A dotfile or a link of the program's name is the user's, not the program's folder.
    machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
    install(clawsMailPackage);
    // The name is exactly the one accepted as a folder in the table above, so only its being a
    // plain file keeps it out.
    machine->fixture.fileWithContents("home/.claws-mail", "not a folder\n");
    EXPECT_EQ(offered(inventory(), "claws-mail"), Offered{});
    // The file has to go first, since the link created below takes the same name.
    std::filesystem::remove(machine->fixture.url("home/.claws-mail").native());
    // The link leads to a real folder of the right name with real settings in it. Nothing is
    // offered even so, which shows that the link itself is refused and is not judged by what it
    // points to.
    machine->fixture.file("home/Mail/.claws-mail/accountrc");
    machine->fixture.symlink("home/.claws-mail", "Mail/.claws-mail");
    EXPECT_EQ(offered(inventory(), "claws-mail"), Offered{});
}

// Debian's libpurple-bin, of Pidgin's source, installed along with Pidgin for it alone (apt's
// autoremove takes it once Pidgin is gone, and Pidgin's uninstall offers it among the packages only
// Pidgin uses); its commands only talk to a running Pidgin.
const Installed libpurpleBinPackage{{.name = "libpurple-bin", .source = "pidgin"}, {}, {"purple-remote", "purple-send"}};
// VLC as Debian splits it: the launcher in vlc, the player in vlc-bin, and the interfaces' own
// commands in their plugins, all installed for VLC alone.
const Installed vlcPackage{{.name = "vlc"}, {{"vlc.desktop", UninstallerFixture::entry("VLC media player", "/usr/bin/vlc --started-from-file %U")}}};
// The launcher in vlc starts /usr/bin/vlc, which is on this package's list and not on the
// launcher's own. The two plugin packages below follow the same pattern with one command each, so
// each could keep VLC's folders if it stayed.
const Installed vlcBinPackage{{.name = "vlc-bin", .source = "vlc"}, {}, {"vlc", "cvlc", "rvlc"}};
const Installed vlcQtPackage{{.name = "vlc-plugin-qt", .source = "vlc"}, {}, {"qvlc"}};
const Installed vlcSkinsPackage{{.name = "vlc-plugin-skins2", .source = "vlc"}, {}, {"svlc"}};

// The programs of a family keep its folders only while they stay: a package of the application's
// source that goes with it when it is uninstalled (one only it needs) keeps none, one that stays
// does (Finch, or libpurple-bin installed by hand), and so does one another application goes with.
TEST_F(LeftoverOwnershipTest, OnlyTheFamilysProgramsThatStayKeepItsFolders)
{
    using Application = ExclusivePackage::Application;
    // Unlike the other tables, a row also states which packages go together with the application.
    // The same packages can then be tried once as leaving and once as staying, and the difference
    // in the offer comes from that alone.
    struct Case {
        const char* name;
        std::vector<Installed> packages;
        QString app;
        std::vector<ExclusivePackage> onlyItsOwn; // the application's exclusive packages
        Offered expected;
    };
    // Builds packages that differ only in their names; the number and the empty FileURL are the
    // same for each. No other application is attached, which means the package goes with this
    // application and with no other.
    const auto only = [](std::initializer_list<const char*> names) {
        std::vector<ExclusivePackage> packages;
        for (const char* name : names)
            packages.emplace_back(QString::fromLatin1(name), 600 * 1024, FileURL());
        return packages;
    };
    // VLC's complete offer. It is expected when the three companion packages leave with it, and
    // shrinks to nothing as soon as one of them stays.
    const Offered vlcFolders{{".config/vlc", "caution"}, {".local/share/vlc", "caution"}, {".cache/vlc", "safe selected"}};
    // The rows come in contrasts. Pidgin with libpurple-bin offers .purple when the package is
    // listed as leaving and nothing when the list is empty. It also offers nothing when the listed
    // package names the Tray application as well, because then Pidgin's removal alone does not
    // take it away. In the last row vlc-plugin-skins2 is missing from the list, and its one
    // command, svlc, is enough to keep VLC's three folders.
    const Case cases[] = {
        {"libpurple-bin goes with Pidgin", {pidginPackage, libpurpleBinPackage}, "pidgin", only({"libpurple-bin"}),
         {{".purple", "caution"}}},
        {"libpurple-bin installed by hand stays", {pidginPackage, libpurpleBinPackage}, "pidgin", {}, {}},
        {"Finch stays while libpurple-bin goes", {pidginPackage, libpurpleBinPackage, finchPackage}, "pidgin",
         only({"libpurple-bin"}), {}},
        {"libpurple-bin goes with another application too",
         {pidginPackage, libpurpleBinPackage},
         "pidgin",
         {ExclusivePackage(QStringLiteral("libpurple-bin"), 600 * 1024, {},
                           {Application{QStringLiteral("/usr/share/applications/purple-tray.desktop"), QStringLiteral("Tray"), false}})},
         {}},
        {"VLC's interface plugins go with it", {vlcPackage, vlcBinPackage, vlcQtPackage, vlcSkinsPackage}, "vlc",
         only({"vlc-bin", "vlc-plugin-qt", "vlc-plugin-skins2"}), vlcFolders},
        {"one interface plugin installed by hand stays", {vlcPackage, vlcBinPackage, vlcQtPackage, vlcSkinsPackage}, "vlc",
         only({"vlc-bin", "vlc-plugin-qt"}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
        for (const Installed& package : c.packages)
            install(package);
        // The same files are written for every row, so VLC's folders are there in the Pidgin rows
        // and Pidgin's in the VLC rows. An offer that reached into the other family would show up
        // as an extra item.
        homeFiles({".purple/accounts.xml", ".purple/logs/jabber/me/friend/2024-01-01.html", ".config/vlc/vlcrc",
                   ".local/share/vlc/ml.xspf", ".cache/vlc/art/cover.jpg"});
        // The scan is not constant because the row's list of exclusive packages replaces whatever
        // the inventory put there. This has to be done before offered() runs, since the matcher
        // reads the list from the record.
        InstalledAppScan scan = inventory();
        for (InstalledAppRecord& app : scan.records) {
            // If no record has the id, nothing is replaced here; offered() then reports the
            // missing record itself.
            if (app.id == c.app)
                app.exclusivePackages = c.onlyItsOwn;
        }
        EXPECT_EQ(offered(scan, c.app), c.expected);
    }
}

// The contact log of a radio operator's program is the user's data: listed with the data, for
// review, never chosen for the user.
TEST_F(LeftoverOwnershipTest, AProgramsContactLogIsOfferedAsDataForReviewOnly)
{
    install(wsjtxPackage);
    homeFiles({".local/share/WSJT-X/wsjtx_log.adi"});
    const InstalledAppScan scan = inventory();
    const std::shared_ptr<const InstalledOwnerTable> owners = scan.owners;
    // The matcher is called directly because the short form made by offered() drops the category
    // and the lock, and both are checked here.
    const AppLeftoverMatcher matcher(machine->locations(), machine->root, std::make_shared<PkgReceiptInspector>(machine->root),
                                     [owners] { return owners; });
    const auto items = matcher.inspectApp(record(scan, "wsjtx"), scan.records).items;
    // A fatal check, since the lines below read the first item and would go past the end of an
    // empty list.
    ASSERT_EQ(items.size(), 1u);
    // The item is the folder that holds the log and not the log file alone, so choosing it would
    // take everything the program keeps there.
    EXPECT_EQ(items[0].url, machine->home.appending(".local/share/WSJT-X"));
    EXPECT_EQ(items[0].componentCategory, AppComponentCategory::appSupport);
    EXPECT_EQ(items[0].safety, SafetyLevel::caution);
    EXPECT_FALSE(items[0].isSelectedByDefault);
    EXPECT_FALSE(items[0].isSharedLocked);
}

// Mail, torrent and media programs as Debian packages them, with the folders they write.
const Installed qbittorrentPackage{{.name = "qbittorrent", .files = {{"/usr/share/metainfo/org.qbittorrent.qBittorrent.appdata.xml", 0}}},
                                   {{"org.qbittorrent.qBittorrent.desktop",
                                     UninstallerFixture::entry("qBittorrent", "qbittorrent %U", "StartupWMClass=qbittorrent\n")}},
                                   {"qbittorrent"}};
// Has a command of its own but no launcher. That is enough to keep the folders named after the
// common source, although the package never appears as a row.
const Installed qbittorrentNoxPackage{{.name = "qbittorrent-nox", .source = "qbittorrent"}, {}, {"qbittorrent-nox"}};
const Installed transmissionGtkPackage{{.name = "transmission-gtk", .source = "transmission"},
                                       {{"transmission-gtk.desktop", UninstallerFixture::entry("Transmission", "transmission-gtk %U")}},
                                       {"transmission-gtk"}};
// Its folders would be named transmission-qt, and no test file has that name. When the shared
// folder is withheld, its expected offer is therefore empty.
const Installed transmissionQtPackage{{.name = "transmission-qt", .source = "transmission"},
                                      {{"transmission-qt.desktop", UninstallerFixture::entry("Transmission (Qt)", "transmission-qt %U")}},
                                      {"transmission-qt"}};
const Installed transmissionCliPackage{{.name = "transmission-cli", .source = "transmission"},
                                       {},
                                       {"transmission-cli", "transmission-create", "transmission-remote"}};
// Holds data only, with neither a command nor a launcher, so it does not count as a program that
// uses the folders. That is why the GTK side still offers .config/transmission when this package
// is installed beside it.
const Installed transmissionCommonPackage{{.name = "transmission-common",
                                           .files = {{"/usr/share/transmission/web/index.html", 100}},
                                           .source = "transmission"}};
const Installed muttPackage{{.name = "mutt"},
                            {{"mutt.desktop", UninstallerFixture::entry("mutt", "mutt %u", "Terminal=true\n")}},
                            {"mutt", "mutt_dotlock", "smime_keys"}};
// It names no source that would link it to Mutt, so the family rule cannot see that the two share
// folders. The relation has to be known separately.
const Installed neomuttPackage{{.name = "neomutt"},
                               {{"neomutt.desktop", UninstallerFixture::entry("neomutt", "neomutt %u", "Terminal=true\n")}},
                               {"neomutt"}};
const Installed mplayerPackage{{.name = "mplayer"},
                               {{"mplayer.desktop", UninstallerFixture::entry("MPlayer", "mplayer %U")}},
                               {"mplayer"}};
// MEncoder has only a command, and the source is its link to MPlayer. The dot-folder .mplayer is
// withheld on its account even though it does not carry its name.
const Installed mencoderPackage{{.name = "mencoder", .source = "mplayer"}, {}, {"mencoder"}};
const Installed katePackage{{.name = "kate"},
                            {{"org.kde.kate.desktop", UninstallerFixture::entry("Kate", "kate -b %U", "StartupWMClass=kate\n")}},
                            {"kate"}};
// The source is "kate", which is also the other package's name. Files named after Kate therefore
// belong to both programs, while those named after KWrite belong to KWrite alone; the relation is
// not symmetric.
const Installed kwritePackage{{.name = "kwrite", .source = "kate"},
                              {{"org.kde.kwrite.desktop", UninstallerFixture::entry("KWrite", "kwrite %U")}},
                              {"kwrite"}};

// The programs built from one source package are one family: a folder named after the source is
// every member's, so while another program of the family is installed (a launcher or a command
// of its own), no member's row offers it, by any route: the table of known places, the program's
// folders in the settings, data and cache folders, its dot-folder in the home folder and the
// settings files KDE names after it. Every row of a family says the same. A few programs read
// another's folders, which no record says (NeoMutt reads Mutt's). What one member alone names
// stays its own.
TEST_F(LeftoverOwnershipTest, AFolderAnotherInstalledProgramUsesIsNeverOffered)
{
    // Several rows repeat the same packages and files and change only the application asked about,
    // so that two members of one family can be compared on the same system.
    struct Case {
        const char* name;
        std::vector<Installed> packages;
        // Refers to elements stored elsewhere: either a list written in the row, which lives as
        // long as the table, or one of the two named lists below.
        std::initializer_list<const char*> files;
        QString app;
        Offered expected;
    };
    // These lists have to be declared before the table and in the same scope, because the rows
    // copy only the reference to the elements and not the elements.
    const std::initializer_list<const char*> qbittorrentFiles{
        ".config/qBittorrent/qBittorrent.conf", ".local/share/qBittorrent/BT_backup/x.torrent", ".cache/qBittorrent/x"};
    const std::initializer_list<const char*> transmissionFiles{".config/transmission/settings.json",
                                                               ".config/transmission-gtk/x"};
    // Take Transmission. Alone, the GTK side offers both .config/transmission and
    // .config/transmission-gtk. With the Qt side or just the commands installed, the folder named
    // after the source drops out and the one named after the GTK package stays. The Qt row offers
    // nothing, since one folder is shared and the other is not its own. Kate's row is empty for
    // the first reason: its three files are named after the source, and the fourth is KWrite's.
    const Case cases[] = {
        {"qBittorrent alone", {qbittorrentPackage}, qbittorrentFiles, "org.qbittorrent.qBittorrent",
         {{".config/qBittorrent", "caution"}, {".local/share/qBittorrent", "caution"}, {".cache/qBittorrent", "safe selected"}}},
        {"qBittorrent beside its server, which keeps its settings and torrents in the same folders",
         {qbittorrentPackage, qbittorrentNoxPackage}, qbittorrentFiles, "org.qbittorrent.qBittorrent", {}},
        {"Transmission's GTK side alone", {transmissionGtkPackage, transmissionCommonPackage}, transmissionFiles,
         "transmission-gtk", {{".config/transmission", "caution"}, {".config/transmission-gtk", "caution"}}},
        {"Transmission's GTK side beside its Qt side and its commands",
         {transmissionGtkPackage, transmissionQtPackage, transmissionCliPackage, transmissionCommonPackage},
         transmissionFiles, "transmission-gtk", {{".config/transmission-gtk", "caution"}}},
        {"Transmission's Qt side beside its GTK side and its commands",
         {transmissionGtkPackage, transmissionQtPackage, transmissionCliPackage, transmissionCommonPackage},
         transmissionFiles, "transmission-qt", {}},
        {"Transmission's GTK side beside its commands alone", {transmissionGtkPackage, transmissionCliPackage},
         transmissionFiles, "transmission-gtk", {{".config/transmission-gtk", "caution"}}},
        {"Mutt alone", {muttPackage}, {".mutt/muttrc", ".config/mutt/muttrc"}, "mutt",
         {{".mutt", "caution"}, {".config/mutt", "caution"}}},
        {"Mutt beside NeoMutt, which reads its folders", {muttPackage, neomuttPackage},
         {".mutt/muttrc", ".config/mutt/muttrc", ".neomutt/neomuttrc"}, "mutt", {}},
        {"NeoMutt keeps its own beside Mutt", {muttPackage, neomuttPackage},
         {".mutt/muttrc", ".config/mutt/muttrc", ".neomutt/neomuttrc"}, "neomutt", {{".neomutt", "caution"}}},
        {"MPlayer beside MEncoder, which reads its dot-folder", {mplayerPackage, mencoderPackage},
         {".mplayer/config", ".mplayer/mencoder.conf"}, "mplayer", {}},
        {"Kate beside KWrite: the settings named after the source are both programs'", {katePackage, kwritePackage},
         {".config/katerc", ".config/kate.notifyrc", ".local/state/katestaterc", ".config/kwriterc"}, "org.kde.kate", {}},
        {"KWrite's own settings stay its own beside Kate", {katePackage, kwritePackage},
         {".config/katerc", ".config/kwriterc", ".local/state/kwritestaterc"}, "org.kde.kwrite",
         {{".config/kwriterc", "caution"}, {".local/state/kwritestaterc", "caution"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
        for (const Installed& package : c.packages)
            install(package);
        homeFiles(c.files);
        // Compares the complete offer, so a shared folder that gets in by another route, such as a
        // settings file or a dot-folder, fails the row as well.
        EXPECT_EQ(offered(inventory(), c.app), c.expected);
    }
}

} // namespace

namespace {

// The inventory reads who owns what: a web-app launcher is a shortcut that owns no file of the
// browser, and a launcher of one package of a source stands for the package of that source the
// user knows (vim-common's vim.desktop is Vim's, which is no part of the base system).
TEST_F(LeftoverOwnershipTest, TheInventoryTellsShortcutsAndTheApplicationsOwnPackage)
{
    install({{.name = "google-chrome-stable", .files = {{"/opt/google/chrome/google-chrome", 100}}},
             {{"google-chrome.desktop", UninstallerFixture::entry("Google Chrome", "/usr/bin/google-chrome-stable %U")}},
             {"google-chrome-stable"}});
    // Starts the program under /opt, while the browser's launcher uses the command in /usr/bin.
    // The link between the two can only come from the package that lists both files.
    machine->userEntry("chrome-abcdef-Default.desktop",
                       UninstallerFixture::entry("Notes Web", "/opt/google/chrome/google-chrome --app-id=abcdef"));
    // This program belongs to no package. The URL returned here is used twice: its path becomes
    // the launcher's command, and the URL itself is the one file the record should own.
    const FileURL image = machine->fixture.file("home/Applications/Tool.AppImage", 100);
    machine->userEntry("tool.desktop", UninstallerFixture::entry("Tool", image.path()));
    // The launcher belongs to vim-common, which is marked important, but the record is expected to
    // stand for vim. The two are linked by the source name.
    install({{.name = "vim-common", .priority = "important", .source = "vim"},
             {{"vim.desktop", UninstallerFixture::entry("Vim", "vim %F")}}});
    // Only vim.basic is listed, and no package in this test lists /usr/bin/vim. The command in the
    // launcher therefore does not name a listed file, and the owner has to be found through the
    // source.
    install({{.name = "vim", .files = {{"/usr/bin/vim.basic", 100}}}});

    // The scan is kept in a variable because the records below are references into it.
    const InstalledAppScan scan = inventory();
    const InstalledAppRecord& webApp = record(scan, "chrome-abcdef-Default");
    // The value is the package that owns the browser and not the id of the browser's launcher,
    // which would be "google-chrome".
    EXPECT_EQ(webApp.shortcutOf, "google-chrome-stable");
    EXPECT_TRUE(webApp.owner.files.empty()) << "nothing of /opt/google is the launcher's";
    EXPECT_FALSE(webApp.owner.needsAdministrator);
    const InstalledAppRecord& tool = record(scan, "tool");
    // The counterpart of the web app: a launcher in the user's folder is not a shortcut merely
    // because of where it lies. This one starts a file no package owns, so it is an application
    // and owns that file.
    EXPECT_TRUE(tool.shortcutOf.isEmpty());
    EXPECT_EQ(tool.owner.files, std::vector<FileURL>{image});
    const InstalledAppRecord& vim = record(scan, "vim");
    EXPECT_EQ(vim.owner.name, "vim");
    // The protection has to follow vim, which sets no priority here, and not vim-common, whose
    // priority is "important"; otherwise Vim could not be uninstalled.
    EXPECT_FALSE(vim.isProtected);
}

// An installed package's reverse-domain folder is its own, not an orphan; a package the history
// records as removed leaves plain-named folders that are, while nothing installed answers to them.
TEST_F(LeftoverOwnershipTest, OrphansAreWhatNoInstalledOwnerAnswersTo)
{
    install({{.name = "clipnote", .files = {{"/usr/share/metainfo/com.example.clipnote.metainfo.xml", 0}}},
             {{"clipnote.desktop", UninstallerFixture::entry("Clipnote", "clipnote")}},
             {"clipnote"}});
    machine->fixture.fileWithContents("root/usr/share/metainfo/com.example.clipnote.metainfo.xml",
                                      "<component><id>com.example.clipnote</id></component>");
    // Shares the beginning of its name with the removed geany but has no command or launcher. It
    // therefore does not answer to the name, and Geany's folders still count as orphans.
    install({{.name = "geany-common"}});
    // Mousepad is also in the history below, as a package removed once and installed again would
    // be. Its command is present, so .config/Mousepad stays, although the folder's spelling
    // differs in case.
    install({{.name = "mousepad"}, {}, {"mousepad"}});
    // Two folders need no entry in the history to be judged. .config/gimp-like is a plain name no
    // removal mentions, so it is left alone; org.gone.Notes is a reverse-domain name nothing
    // installed answers to, so it is an orphan by itself.
    homeFiles({".local/share/com.example.clipnote/db", ".config/geany/geany.conf", ".cache/geany/x", ".config/Mousepad/x",
               ".config/gimp-like/x", ".local/share/org.gone.Notes/x"});
    // The lists of versions are empty, so the packages are known by name only. The entry libgone1
    // has no folder in the home and must not produce an empty group.
    const DpkgHistory::Removals history{{"geany", {}}, {"mousepad", {}}, {"libgone1", {}}};

    EXPECT_EQ(orphanGroups(inventory(), [&history](QStringList&) { return history; }),
              (std::map<QString, QStringList>{{"geany", {".cache/geany", ".config/geany"}},
                                              {"org.gone.notes", {".local/share/org.gone.Notes"}}}));
}

// What a removed package wrote is found by the same names as while it was installed: its
// dot-folder, the settings files KDE names after it and the table's places, each filed under the
// package while the records name it; a generic name and a folder another installed program shares
// stay out.
TEST_F(LeftoverOwnershipTest, ARemovedPackagesDotFolderAndSettingsFilesAreItsOrphans)
{
    const DpkgHistory::Removals history{{"claws-mail", {}}, {"konversation", {}}, {"pidgin", {}}, {"dino-im", {}},
                                        {"wine", {}},       {"sylpheed", {}},     {"qbittorrent", {}}, {"mutt", {}}};
    // Builds a complete system for each call and replaces the machine, so the calls do not affect
    // one another. The argument holds the programs still installed; the history of removals and
    // the home files stay the same, and a difference in the result is due to the argument alone.
    const auto orphansWith = [&](std::vector<Installed> installed) {
        machine = std::make_unique<UninstallerFixture>(FixtureHome::Placement::besideExecutable);
        // An unrelated application is installed in every run, so the scan has something to report
        // even when the argument is empty.
        install({{.name = "mousepad"}, {{"mousepad.desktop", UninstallerFixture::entry("Mousepad", "mousepad")}}, {"mousepad"}});
        for (const Installed& package : installed)
            install(package);
        // Names that must not be taken lie beside the right ones: .claws-mailx only begins like
        // Claws Mail's folder, .sylpheed-beta has no version number, kdeglobals and .ssh belong to
        // none of the removed packages, and .wine matches one of them but is too generic.
        homeFiles({".claws-mail/accountrc", ".claws-mailx/x", ".config/konversationrc", ".config/konversation.notifyrc",
                   ".local/state/konversationstaterc", ".config/kdeglobals", ".purple/prefs.xml", ".local/share/dino/dino.db",
                   ".wine/system.reg", ".ssh/config", ".sylpheed-2.0/accountrc", ".sylpheed-beta/x",
                   ".config/qBittorrent/qBittorrent.conf", ".mutt/muttrc"});
        return orphanGroups(inventory(), [&history](QStringList&) { return history; });
    };

    // With none of the family's other programs installed, seven of the eight removed packages get
    // a group. Wine is the one left out.
    EXPECT_EQ(orphansWith({}), (std::map<QString, QStringList>{
                                   {"claws-mail", {".claws-mail"}},
                                   {"konversation",
                                    {".config/konversation.notifyrc", ".config/konversationrc", ".local/state/konversationstaterc"}},
                                   {"pidgin", {".purple"}},
                                   {"dino-im", {".local/share/dino"}},
                                   {"sylpheed", {".sylpheed-2.0"}},
                                   {"qbittorrent", {".config/qBittorrent"}},
                                   {"mutt", {".mutt"}},
                               }));
    // Finch is present while Pidgin is gone, so the folder is held back by a program of the same
    // source and not by the removed package. The two checks after it do the same for qBittorrent's
    // server and for NeoMutt; only the group in question is looked at, not the whole map.
    EXPECT_FALSE(orphansWith({finchPackage}).contains("pidgin")) << "Finch still uses libpurple's folder";
    EXPECT_FALSE(orphansWith({qbittorrentNoxPackage}).contains("qbittorrent")) << "qBittorrent's server uses its folders";
    EXPECT_FALSE(orphansWith({neomuttPackage}).contains("mutt")) << "NeoMutt reads Mutt's folder";
}

// A home folder that is itself a link cannot be listed without following it: a removed program's
// own dot-folder there is still found by its name, as the application's leftovers are, and the
// safety policy, which follows no link, skips it with a warning rather than in silence.
TEST_F(LeftoverOwnershipTest, ARemovedPackagesDotFolderInAHomeThatIsALinkIsSkippedWithAWarning)
{
    // rmdir removes an empty folder only, so this has to come before any home file is written. It
    // is a fatal check because the link made below needs the name to be free.
    ASSERT_EQ(::rmdir(machine->home.c_str()), 0);
    machine->fixture.folder("elsewhere/user");
    // The link takes the place of the home under the same path, so machine->home stays valid and
    // now leads to elsewhere/user.
    machine->fixture.symlink("home", "elsewhere/user");
    install({{.name = "mousepad"}, {{"mousepad.desktop", UninstallerFixture::entry("Mousepad", "mousepad")}}, {"mousepad"}});
    // The files are written through the link. The .ssh folder belongs to no removed package, so it
    // must add no second warning.
    homeFiles({".claws-mail/accountrc", ".ssh/config"});
    const DpkgHistory::Removals history{{"claws-mail", {}}};
    QStringList warnings;
    // The result is empty because the folder was refused and not because it was missed; the
    // warning checked below tells the two apart.
    EXPECT_TRUE(orphanGroups(inventory(), [&history](QStringList&) { return history; }, {}, &warnings).empty());
    ASSERT_EQ(warnings.size(), 1) << warnings.join('\n').toStdString();
    // The warning has to name the folder by the path through the link, which is the one the user
    // knows as home, and not by its place under elsewhere.
    EXPECT_TRUE(warnings.front().contains(machine->home.appendingNative(".claws-mail").path())) << warnings.front().toStdString();
}

// Several removed programs' dot-folders in such a home come in the order a listing gives, whatever
// order their names were gathered in.
TEST_F(LeftoverOwnershipTest, RemovedPackagesDotFoldersInAHomeThatIsALinkComeInNameOrder)
{
    ASSERT_EQ(::rmdir(machine->home.c_str()), 0);
    machine->fixture.folder("elsewhere/user");
    machine->fixture.symlink("home", "elsewhere/user");
    install({{.name = "mousepad"}, {{"mousepad.desktop", UninstallerFixture::entry("Mousepad", "mousepad")}}, {"mousepad"}});
    homeFiles({".claws-mail/accountrc", ".abiword/profile", ".gnumeric/settings", ".xchat2/servlist"});
    // Written out of order on purpose of the check: the names must come back sorted and not as
    // they stand here. In name order they are abiword, claws-mail, gnumeric, xchat2.
    const DpkgHistory::Removals history{{"xchat2", {}}, {"claws-mail", {}}, {"gnumeric", {}}, {"abiword", {}}};
    QStringList warnings;
    // These folders are refused and form no groups, so the order can be observed only in the
    // warnings, one for each folder.
    EXPECT_TRUE(orphanGroups(inventory(), [&history](QStringList&) { return history; }, {}, &warnings).empty());
    // Fatal, because the loop below uses the same index for both lists and would read past the end
    // if a warning were missing.
    ASSERT_EQ(warnings.size(), 4) << warnings.join('\n').toStdString();
    const QStringList folders{".abiword", ".claws-mail", ".gnumeric", ".xchat2"};
    for (qsizetype i = 0; i < folders.size(); ++i)
        EXPECT_TRUE(warnings[i].contains(machine->home.appendingNative(folders[i].toStdString()).path())) << warnings[i].toStdString();
}

// A removed package's folders are often named after its launchers and programs rather than after
// the package. While apt's cache holds the archive of the removed version, those names join the
// package's name, each only while nothing present answers to it and it is neither short nor
// generic; a reverse-domain id takes only the folder of exactly that name.
TEST_F(LeftoverOwnershipTest, TheArchiveOfARemovedPackageTellsTheNamesItsFoldersHave)
{
    // Mousepad is installed now and also appears as removed in the log below. The present program
    // wins, so neither its folder nor its cached archive may be touched.
    install({{.name = "mousepad"}, {{"mousepad.desktop", UninstallerFixture::entry("Mousepad", "mousepad")}}, {"mousepad"}});
    // The log supplies the versions that decide which archive is opened. Clipnote's version has an
    // epoch, "1:2.0.0", and its archive has the colon written as %3a in its file name. Geany was
    // removed at 1.38-1, while the cache below holds 1.37-1.
    machine->fixture.fileWithContents("root/var/log/dpkg.log",
                                      "2026-12-14 10:00:00 remove google-chrome-stable:amd64 131.0.6778.85-1 <none>\n"
                                      "2026-12-14 10:00:01 remove photoflow-beta:amd64 3.1-1 <none>\n"
                                      "2026-12-14 10:00:02 remove clipnote:amd64 1:2.0.0 <none>\n"
                                      "2026-12-14 10:00:03 remove padtools:amd64 2.0-1 <none>\n"
                                      "2026-12-14 10:00:04 remove geany:amd64 1.38-1 <none>\n"
                                      "2026-12-14 10:00:05 remove brokenpkg:amd64 1.0 <none>\n"
                                      "2026-12-14 10:00:06 remove mousepad:amd64 0.5-1 <none>\n");
    // Stands in for the archives' contents: each text lists a checksum and a path without its
    // leading slash. Padtools has three names that must be dropped, each for its own reason:
    // mousepad is installed, padx is short and settings is generic.
    const std::map<QString, const char*> md5sums{
        {"google-chrome-stable_131.0.6778.85-1_amd64.deb",
         "00000000000000000000000000000001  opt/google/chrome/chrome\n"
         "00000000000000000000000000000002  usr/share/applications/google-chrome.desktop\n"},
        {"photoflow-beta_3.1-1_amd64.deb", "00000000000000000000000000000003  usr/share/applications/photoflow.desktop\n"},
        {"clipnote_1%3a2.0.0_amd64.deb",
         "00000000000000000000000000000004  usr/bin/clipnote\n"
         "00000000000000000000000000000005  usr/share/metainfo/com.example.clipnote.metainfo.xml\n"},
        {"padtools_2.0-1_amd64.deb",
         "00000000000000000000000000000006  usr/bin/mousepad\n00000000000000000000000000000007  usr/bin/padx\n"
         "00000000000000000000000000000008  usr/share/applications/settings.desktop\n"},
        {"geany_1.37-1_amd64.deb", "00000000000000000000000000000009  usr/share/applications/geany-ide.desktop\n"},
        {"brokenpkg_1.0_amd64.deb", "0000000000000000000000000000000a  usr/bin/brokentool\n"},
        {"mousepad_0.5-1_amd64.deb", "0000000000000000000000000000000b  usr/bin/mousepadx\n"},
    };
    // The files in the cache are mere placeholders, as the tool below answers from the map. They
    // need to exist under the right names so that the scanner can find them.
    for (const auto& [archive, text] : md5sums)
        machine->fixture.file("root/var/cache/apt/archives/" + archive, 10);
    // For each name an archive could give there is a folder waiting, including the names that must
    // be refused. If geany-ide were offered, the wrong version's archive was read; if brokentool
    // were, a failed one was used.
    homeFiles({".config/google-chrome/x", ".cache/google-chrome/x", ".config/photoflow/x", ".local/share/com.example.clipnote/db",
               ".local/share/com.example.clipnote.helper/x", ".config/mousepad/x", ".config/padx/x", ".config/settings/x",
               ".config/geany/x", ".config/geany-ide/x", ".config/brokentool/x", ".config/mousepadx/x"});
    QStringList examined;
    // Takes the place of dpkg-deb. The first argument is the action and the second the archive, of
    // which only the file name is kept for the comparison.
    const auto dpkgDeb = [&](const ProcessRunOptions& options, std::stop_token) {
        const QString archive = FileURL::fromNative(options.arguments.at(1)).lastComponent();
        if (options.arguments.at(0) != "--info")
            return ProcessOutput{0, {}, {}}; // the description of a group's package: none here
        // Noted before the failure is returned, so the broken archive counts as examined too.
        // Calls with another action have returned already and are not in the list.
        examined.append(archive);
        if (archive.startsWith("brokenpkg"))
            return ProcessOutput{2, {}, QStringLiteral("dpkg-deb: error: '%1' is not a Debian format archive\n").arg(archive)};
        // The lookup throws for an archive that is not in the map, so a request for an unexpected
        // file cannot pass unnoticed.
        return ProcessOutput{0, QString::fromUtf8(md5sums.at(archive)), {}};
    };
    // A copy of the path, captured by value below, so that the callback does not depend on the
    // machine.
    const FileURL root = machine->root;

    QStringList warnings;
    // Here the removals are read from the fixture's own log rather than given as a fixed list,
    // because the versions in it are needed to choose the archives.
    const auto groups = orphanGroups(inventory(), [root](QStringList& w) { return DpkgHistory(root).removals(w); }, dpkgDeb, &warnings);

    // Chrome's folders are named google-chrome, which only the launcher in the archive tells, yet
    // they are filed under the package google-chrome-stable. The metainfo id gives clipnote
    // exactly the folder com.example.clipnote; the one ending in ".helper" is a group of its own.
    // Geany's folder is found by the package's name, with no archive used.
    EXPECT_EQ(groups, (std::map<QString, QStringList>{
                          {"google-chrome-stable", {".cache/google-chrome", ".config/google-chrome"}},
                          {"photoflow-beta", {".config/photoflow"}},
                          {"clipnote", {".local/share/com.example.clipnote"}},
                          {"com.example.clipnote", {".local/share/com.example.clipnote.helper"}},
                          {"geany", {".config/geany"}},
                      }))
        << "an installed program's, a short or generic name, another version's and a failed archive's names stay out";
    // The order counts as well: the log removes Chrome first, but the archives are read in the
    // order of their names. Geany is missing because its version does not match, and mousepad
    // because it is installed.
    EXPECT_EQ(examined, (QStringList{"brokenpkg_1.0_amd64.deb", "clipnote_1%3a2.0.0_amd64.deb",
                                     "google-chrome-stable_131.0.6778.85-1_amd64.deb", "padtools_2.0-1_amd64.deb",
                                     "photoflow-beta_3.1-1_amd64.deb"}))
        << "only the archives of removed versions of packages nothing present answers to";
    // The broken archive gives one warning and does not stop the others, whose groups are in the
    // result above.
    ASSERT_EQ(warnings.size(), 1) << warnings.join(u'|').toStdString();
    EXPECT_TRUE(warnings[0].contains("brokenpkg_1.0_amd64.deb")) << warnings[0].toStdString();
}

TEST(DpkgHistory, ReadsRemovalsFromDpkgAndAptLogsPlainOrCompressed)
{
    using Removal = DpkgHistory::Removal;
    // The expected days lie in 2025, so the helper takes the month and the day only.
    const auto day = [](int month, int dayOfMonth) { return QDate(2025, month, dayOfMonth); };
    DpkgHistory::Removals removed;
    DpkgHistory::addDpkgLogRemovals("2025-01-02 10:00:00 install geany:amd64 <none> 1.38-1\n"
                                    "2025-01-03 10:00:00 remove geany:amd64 1.38-1 <none>\n"
                                    "2025-01-03 10:00:01 status not-installed geany:amd64 <none>\n"
                                    "2025-01-04 11:00:00 purge vlc-data:all 3.0 <none>\n"
                                    "2025-01-04 11:00:00 remove ../evil:amd64 1 <none>\n"
                                    "2025-01-04 11:00:01 remove bison:amd64 2:3.8.2+dfsg-1+b1 <none>\n"
                                    "2024-12-01 11:00:01 remove bison:amd64 2:3.8.2+dfsg-1+b1 <none>\n"
                                    "2025-01-04 11:00:02 remove oddpkg:amd64 <none> <none>\n"
                                    "garbled 11:00:03 remove shortline\n",
                                    removed);
    // Continues in the same map, so geany's amd64 removal moves from 3 to 5 January while the i386
    // one is added beside it. The start date holds for the lines of its own block only: xterm's
    // block has none, and the date before the blank line must not carry over to it.
    DpkgHistory::addAptHistoryRemovals("Start-Date: 2025-01-05  10:00:00\nCommandline: apt-get remove gimp\n"
                                       "Remove: gimp:amd64 (2.10.34-1), gimp-data:all (2.10.34-1)\n"
                                       "Install: bleachbit:all (4.4.2-1)\nPurge: mpv:amd64 (0.35.1-4)\n"
                                       "Remove: geany:amd64 (1.38-1), geany:i386 (1.38-1)\n"
                                       "End-Date: 2025-01-05  10:00:09\n\n"
                                       "Commandline: apt-get remove xterm\nRemove: xterm:amd64 (379-1)\n",
                                       removed);
    EXPECT_EQ(removed, (DpkgHistory::Removals{{"geany", {{"1.38-1", "amd64", day(1, 5)}, {"1.38-1", "i386", day(1, 5)}}},
                                              {"vlc-data", {{"3.0", "all", day(1, 4)}}},
                                              {"bison", {{"2:3.8.2+dfsg-1+b1", "amd64", day(1, 4)}}},
                                              {"oddpkg", {Removal{{}, "amd64", day(1, 4)}}},
                                              {"shortline", {Removal{}}},
                                              {"gimp", {{"2.10.34-1", "amd64", day(1, 5)}}},
                                              {"gimp-data", {{"2.10.34-1", "all", day(1, 5)}}},
                                              {"mpv", {{"0.35.1-4", "amd64", day(1, 5)}}},
                                              {"xterm", {{"379-1", "amd64", {}}}}}))
        << "each version and architecture once, on the day of its latest removal; no version or day where the log gives none";
    EXPECT_EQ(DpkgHistory::lastRemovalDay(removed.value("geany")), day(1, 5));
    // The latest day stands in the middle, so neither the first nor the last entry would be right,
    // and the entry without a day is passed over. If no entry has a day, as for xterm, the result
    // is an invalid date.
    EXPECT_EQ(DpkgHistory::lastRemovalDay({{"1", "amd64", {}}, {"2", "amd64", day(2, 1)}, {"3", "amd64", day(1, 9)}}), day(2, 1));
    EXPECT_FALSE(DpkgHistory::lastRemovalDay(removed.value("xterm")).isValid());

    // gzip of "2025-01-06 09:00:00 remove xterm:amd64 379-1 <none>\n", as logrotate leaves it
    const QByteArray compressed = QByteArray::fromBase64(
        "H4sIAAAAAAAAAzMyMDLVNTDUNTBTMLC0MjAAIoWi1Nz8slSFipLUolyrxNwUMxMFY3NLXUMFm7z8vFQ7LgCvZsE8NAAAAA==");
    // The second argument is the most the unpacked text may take. This text has 52 bytes, so 1 <<
    // 20 (1048576) lets it through and the limit of 10 further down refuses it.
    EXPECT_EQ(DpkgHistory::gunzip(compressed, 1 << 20), QByteArray("2025-01-06 09:00:00 remove xterm:amd64 379-1 <none>\n"));
    // Refusal is told apart from an empty result: a stream that ends early gives no value at all,
    // so half a log is not mistaken for a whole one. Text that is not gzip is refused in the same
    // way.
    EXPECT_FALSE(DpkgHistory::gunzip(compressed.left(20), 1 << 20)) << "a cut stream";
    EXPECT_FALSE(DpkgHistory::gunzip(compressed, 10)) << "larger than allowed";
    EXPECT_FALSE(DpkgHistory::gunzip("plain text", 1 << 20));

    // The rotated logs are read too; a damaged one is a warning.
    UninstallerFixture system;
    system.fixture.fileWithContents("root/var/log/dpkg.log", "2025-02-01 10:00:00 remove geany:amd64 1.38-1 <none>\n");
    // The only log that mentions xterm, so its presence in the result shows that the compressed
    // file was unpacked and read.
    system.fixture.fileWithContents("root/var/log/dpkg.log.2.gz", compressed.toStdString());
    system.fixture.fileWithContents("root/var/log/dpkg.log.3.gz", "damaged");
    // A rotated apt log without a start date. The package's name is still wanted, even though no
    // day is known.
    system.fixture.fileWithContents("root/var/log/apt/history.log.1", "Remove: gimp:amd64 (2.10.34-1)\n");
    // The ending is not a rotation number, so the file is not taken for a log and "other" must be
    // missing from the result.
    system.fixture.fileWithContents("root/var/log/dpkg.log.old-copy", "2025-02-01 10:00:00 remove other:amd64 1 <none>\n");
    QStringList warnings;
    // The damaged log does not stop the reading: the names from the three good ones are returned,
    // and the warning names the file that failed.
    EXPECT_EQ(DpkgHistory(system.root).removedPackages(warnings), (QSet<QString>{"geany", "xterm", "gimp"}));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("dpkg.log.3.gz")) << warnings[0].toStdString();
}

} // namespace
