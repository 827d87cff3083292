/*
 * Checks how the presence of developer tools and project folders is worked out from signs on disk.
 * Each detection test builds a fixture home, passes its places and the table of standard signs to
 * detect(), and compares the resulting flags. The helpers keep the Applications folder, the
 * selection link and the environment inside the fixture, so tools installed on the machine do not
 * change a result. Workspace detection gets the closest look, because it depends on which scan
 * roots the user chose and on a limited search for marker files.
 */
#include "NimbraCore/Scanners/Support/DeveloperEnvironmentDetector.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The standard signs of a fixture home without XDG variables.
DeveloperEnvironmentDetector::SignPaths signsOf(FixtureHome& home)
{
    // The empty environment keeps XDG variables of the test machine from moving the cache folders
    // out of the fixture.
    return DeveloperEnvironmentDetector::SignPaths::standard(BasePlaceRule::places(home.url(), QProcessEnvironment()));
}

// Neither the Applications folder nor the selection link is created here. A test that needs one
// adds it, and the others cover the case where it is missing.
DeveloperEnvironmentDetector::Locations locations(FixtureHome& home, std::vector<FileURL> scanRoots = {})
{
    return {home.url(), std::move(scanRoots), home.url("Applications"), home.url("xcode_select_link"), QProcessEnvironment(),
            std::nullopt};
}

// Returns the developer folder and not the tool inside it, because DEVELOPER_DIR and the selection
// link both name that folder.
FileURL executableSimctl(FixtureHome& home, const QString& developerFolder, mode_t mode = 0755)
{
    const QString relative = developerFolder + "/usr/bin/simctl";
    home.file(relative);
    home.setMode(relative, mode);
    return home.url(developerFolder);
}

// Runs the whole detection but reports one flag, so other signs in the fixture cannot affect the
// answer.
bool workspace(FixtureHome& home, const std::vector<FileURL>& scanRoots)
{
    return DeveloperEnvironmentDetector::detect(locations(home, scanRoots), signsOf(home)).hasProjectWorkspace;
}

} // namespace

TEST(DetectedDeveloperEnvironment, CategoryFlags)
{
    EXPECT_FALSE(DetectedDeveloperEnvironment::none().hasAnyDeveloperTool());
    EXPECT_TRUE(DetectedDeveloperEnvironment::none().detectedCategories().empty());
    // The six kinds that stand for a developer tool. General ones such as application caches and
    // trash are never reported, even when every flag is set.
    const std::set<CleanupCategoryKind> developer{CleanupCategoryKind::projectArtifacts, CleanupCategoryKind::xcodeAndSimulators,
                                                  CleanupCategoryKind::packageManagers,  CleanupCategoryKind::aiModels,
                                                  CleanupCategoryKind::aiAgentData,      CleanupCategoryKind::docker};
    EXPECT_EQ(DetectedDeveloperEnvironment::all().detectedCategories(), developer);
    EXPECT_FALSE(DetectedDeveloperEnvironment::all().contains(CleanupCategoryKind::appCaches));
    EXPECT_FALSE(DetectedDeveloperEnvironment::all().contains(CleanupCategoryKind::trash));
    DetectedDeveloperEnvironment dockerOnly;
    dockerOnly.hasDocker = true;
    EXPECT_EQ(dockerOnly.detectedCategories(), std::set<CleanupCategoryKind>{CleanupCategoryKind::docker});
}

TEST(DeveloperEnvironmentDetector, FreshAccountWithDefaultRootsHasNothing)
{
    FixtureHome home;
    home.folder("Documents");
    home.folder("Desktop");
    home.folder("Applications/Safari.app");
    // Documents and Desktop are default roots, so passing them says nothing about the user.
    // Compared with a root of the user's own, they count only if a marker file is found in them.
    EXPECT_EQ(DeveloperEnvironmentDetector::detect(locations(home, {home.url("Documents"), home.url("Desktop")}), signsOf(home)),
              DetectedDeveloperEnvironment::none());
}

TEST(DeveloperEnvironmentDetector, SimulatorToolInAnyDeveloperFolder)
{
    struct Case {
        const char* name;
        std::function<void(FixtureHome&, QProcessEnvironment&)> arrange;
        bool expected;
    };
    // The application's name has to start with Xcode: "Xcode-beta.app" counts and "MyXcode.app"
    // does not. The tool must also be executable, so mode 0644 is turned down, and an empty
    // DEVELOPER_DIR is no sign.
    const std::vector<Case> cases{
        {"DEVELOPER_DIR",
         [](FixtureHome& h, QProcessEnvironment& env) { env.insert("DEVELOPER_DIR", executableSimctl(h, "dev").path()); },
         true},
        {"beta in Applications", [](FixtureHome& h, QProcessEnvironment&) { executableSimctl(h, "Applications/Xcode-beta.app/Contents/Developer"); }, true},
        {"selection link", [](FixtureHome& h, QProcessEnvironment&) { h.symlink("xcode_select_link", executableSimctl(h, "sel").native()); }, true},
        {"not executable", [](FixtureHome& h, QProcessEnvironment&) { executableSimctl(h, "Applications/Xcode.app/Contents/Developer", 0644); }, false},
        {"other application", [](FixtureHome& h, QProcessEnvironment&) { executableSimctl(h, "Applications/MyXcode.app/Contents/Developer"); }, false},
        {"empty DEVELOPER_DIR", [](FixtureHome&, QProcessEnvironment& env) { env.insert("DEVELOPER_DIR", ""); }, false},
    };
    for (const Case& c : cases) {
        // A new home for each case, so that a tool arranged by one cannot satisfy the next.
        FixtureHome home;
        home.folder("Applications");
        QProcessEnvironment environment;
        c.arrange(home, environment);
        EXPECT_EQ(DeveloperEnvironmentDetector::hasInstalledSimctl(environment, home.url("Applications"),
                                                                   home.url("xcode_select_link")),
                  c.expected)
            << c.name;
        // locations() carries an empty environment, so the one arranged by the case has to be put
        // in, or the DEVELOPER_DIR case would find nothing.
        auto where = locations(home);
        where.environment = environment;
        EXPECT_EQ(DeveloperEnvironmentDetector::detect(where, signsOf(home)).hasXcode, c.expected) << c.name;
    }
}

TEST(DeveloperEnvironmentDetector, ToolSignsUnderHome)
{
    struct Case {
        const char* name;
        QString path;
        // A pointer to the flag the path should set, which lets one loop check different fields.
        bool DetectedDeveloperEnvironment::*flag;
    };
    const std::vector<Case> cases{
        {"derived data folder", "Library/Developer/Xcode", &DetectedDeveloperEnvironment::hasXcode},
        {"container desktop application", "Applications/Docker.app", &DetectedDeveloperEnvironment::hasDocker},
        {"Colima disk", ".colima/_lima/colima/disk", &DetectedDeveloperEnvironment::hasDocker},
        {"container desktop application here", ".docker/desktop", &DetectedDeveloperEnvironment::hasDocker},
        {"pip cache", ".cache/pip", &DetectedDeveloperEnvironment::hasPackageManagers},
        {"pnpm store", ".local/share/pnpm/store", &DetectedDeveloperEnvironment::hasPackageManagers},
        {"nvm runtimes", ".nvm/versions/node", &DetectedDeveloperEnvironment::hasPackageManagers},
        {"Homebrew cache", ".cache/Homebrew", &DetectedDeveloperEnvironment::hasPackageManagers},
        {"hub cache", ".cache/huggingface/hub", &DetectedDeveloperEnvironment::hasAIModels},
        {"agent projects", ".claude/projects", &DetectedDeveloperEnvironment::hasAIAgentData},
    };
    for (const Case& c : cases) {
        FixtureHome home;
        // The Colima sign is a disk image, so it is created as a file. All other paths in the
        // table are folders.
        if (c.path.endsWith("disk"))
            home.file(c.path);
        else
            home.folder(c.path);
        const DetectedDeveloperEnvironment detected = DeveloperEnvironmentDetector::detect(locations(home), signsOf(home));
        // Only the case's own flag is checked, so a path that sets a second flag as well would not
        // fail here.
        EXPECT_TRUE(detected.*c.flag) << c.name;
    }
}

TEST(DeveloperEnvironmentDetector, ProjectWorkspaceSigns)
{
    {
        FixtureHome home;
        home.folder("elsewhere");
        home.symlink("development", home.native("elsewhere"));
        home.folder("Documents");
        EXPECT_FALSE(workspace(home, {home.url("Documents")})) << "a linked development folder does not count";
        // The Git configuration file is enough by itself: the next check passes no scan roots at
        // all.
        home.fileWithContents(".gitconfig", "[user]\n");
        EXPECT_TRUE(workspace(home, {}));
    }
    {
        FixtureHome home;
        home.folder("Documents");
        EXPECT_FALSE(workspace(home, {}));
        // The same Documents folder spelled with "/./" and a trailing slash. It must still be
        // recognised as a default root and not be taken for the user's own choice.
        EXPECT_FALSE(workspace(home, {FileURL::fromNative(home.native("") + "/./Documents/")}));
        EXPECT_TRUE(workspace(home, {home.folder("code")})) << "a folder of the user's own choosing, even empty";
        // The second root does not exist, yet naming it is already a choice of the user's own, so
        // it counts without being read.
        EXPECT_TRUE(workspace(home, {home.url("Documents"), home.url("missing")}));
    }
}

TEST(DeveloperEnvironmentDetector, MarkerSearchInDefaultRoots)
{
    struct Case {
        const char* name;
        QString marker;
        bool expected;
    };
    // The search covers the root and the folders directly in it, so "Documents/app/package.json"
    // is found and "Documents/a/b/package.json" is not. Dependency folders, bundles and hidden
    // folders are not entered, and marker names must match in letter case.
    const std::vector<Case> cases{
        {"project folder", "Documents/app/package.json", true},
        {"directly in the root", "Documents/Cargo.toml", true},
        {"python marker", "Documents/tool/pyproject.toml", true},
        {"pruned folder", "Documents/node_modules/package.json", false},
        {"bundle", "Documents/Tool.app/package.json", false},
        {"hidden folder", "Documents/.work/package.json", false},
        {"two levels down", "Documents/a/b/package.json", false},
        {"marker name differs in case", "Documents/app/Package.json", false},
    };
    for (const Case& c : cases) {
        FixtureHome home;
        home.file(c.marker);
        EXPECT_EQ(workspace(home, {home.url("Documents")}), c.expected) << c.name;
    }
}

TEST(DeveloperEnvironmentDetector, WorkspaceSearchStopsAfterSixtyFourListings)
{
    // Counting from d00 as the first, d63 is the 64th folder and is still searched, while d64 is
    // the 65th and lies beyond the limit.
    for (const auto& [markerFolder, expected] : {std::pair{63, true}, std::pair{64, false}}) {
        FixtureHome home;
        // Creates 65 folders, one more than the limit. The numbers are padded to two digits so
        // that name order equals number order, with d09 before d10, which the expected results
        // rely on.
        for (int i = 0; i <= 64; ++i)
            home.folder(QString("Documents/d%1").arg(i, 2, 10, QChar('0')));
        home.file(QString("Documents/d%1/package.json").arg(markerFolder, 2, 10, QChar('0')));
        EXPECT_EQ(workspace(home, {home.url("Documents")}), expected) << "marker in listing " << markerFolder + 1;
    }
}

TEST(DeveloperEnvironmentDetector, StandardSignsComeFromTheCacheAndAgentTables)
{
    const FileURL home = FileURL::fromPath("/home/ana");
    const auto standard = DeveloperEnvironmentDetector::SignPaths::standard(BasePlaceRule::places(home, QProcessEnvironment()));
    ASSERT_EQ(standard.packageManagerCaches.size(), 18u) << "every row but the ~/.cache catch-all";
    // Checking the first and last rows together with the count catches a row that was dropped or
    // added at either end.
    EXPECT_EQ(standard.packageManagerCaches.front(), home.appending(".gradle/caches"));
    EXPECT_EQ(standard.packageManagerCaches.back(), home.appending(".cache/go-build"));
    ASSERT_EQ(standard.aiAgentData.size(), 15u);
    EXPECT_EQ(standard.aiAgentData.front(), home.appending("orca/workspaces"));
    EXPECT_EQ(standard.aiAgentData.back(), home.appending(".claude/cache"));

    QProcessEnvironment moved;
    // With the cache folder moved to /data/cache, ~/.cache is no longer the general cache of all
    // applications. It then counts as a sign of its own, and the list grows from 18 to 19.
    moved.insert("XDG_CACHE_HOME", "/data/cache");
    const auto elsewhere = DeveloperEnvironmentDetector::SignPaths::standard(BasePlaceRule::places(home, moved));
    ASSERT_EQ(elsewhere.packageManagerCaches.size(), 19u);
    EXPECT_EQ(elsewhere.packageManagerCaches.back(), home.appending(".cache")) << "~/.cache is a tool cache here";
}

TEST(DeveloperEnvironmentDetector, ApplicationCachesAloneAreNoDeveloperSign)
{
    // These folders make ~/.cache exist without any tool's folder in it. If ~/.cache itself were a
    // sign here, an ordinary desktop account would be taken for a developer's.
    FixtureHome home;
    home.folder(".cache/mozilla/firefox");
    home.folder(".cache/thumbnails/large");
    EXPECT_EQ(DeveloperEnvironmentDetector::detect(locations(home), signsOf(home)), DetectedDeveloperEnvironment::none());
}
