/*
 * Checks which build and cache folders the project rules report for one folder, and with what
 * label, ecosystem, safety and default selection. Most tests lay out a small tree on disk, list
 * the folder's direct children, and pass both the folder and that name set to the rules. The
 * result is flattened into one text line per artifact, so a single comparison covers content and
 * order together. The last tests call the pure name predicates, which need no disk.
 */
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"
#include "TestSupport/FixtureHome.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Ecosystem = DiscoveredArtifact::Ecosystem;

// The children of a fixture folder, listed from disk as the walk lists them.
QSet<QString> childrenOf(const FixtureHome& fixture, const QString& relative)
{
    const QDir dir(fixture.url(relative).path());
    // Hidden is required because many of the names under test begin with a dot, such as
    // .dart_tool, .venv and .godot. Without it those folders would be missing from the set and the
    // rules would not report them.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return QSet<QString>(names.begin(), names.end());
}

// Each artifact as "label ecosystem safety [selected]", in reported order.
QStringList describe(const std::vector<DiscoveredArtifact>& artifacts)
{
    QStringList lines;
    for (const auto& a : artifacts) {
        // %3 and %4 touch on purpose: the fourth value brings its own leading space, so an
        // unselected row ends cleanly, as in "node_modules node caution".
        lines << QStringLiteral("%1 %2 %3%4")
                     .arg(a.label, rawValue(a.ecosystem), rawValue(a.safety), a.selectedByDefault ? " selected" : "");
    }
    return lines;
}

// The name set is read afresh from disk on each call, so a test can add files between two calls
// and see the new state.
QStringList artifactsOf(const FixtureHome& fixture, const QString& relative)
{
    return describe(ProjectArtifactRules::artifacts(fixture.url(relative), childrenOf(fixture, relative)));
}

class ProjectArtifactRulesTest : public ::testing::Test {
protected:
    // Paths are relative to the fixture root, and a nested path stands for its parents too:
    // "rust/target/debug" is enough to make rust/target exist.
    void folders(std::initializer_list<const char*> relatives)
    {
        for (const char* relative : relatives)
            fixture.folder(QString::fromUtf8(relative));
    }
    void files(std::initializer_list<const char*> relatives)
    {
        // One byte is enough here, since these tests look at names and entry types and not at
        // sizes.
        for (const char* relative : relatives)
            fixture.file(QString::fromUtf8(relative), 1);
    }

    FixtureHome fixture;
};

} // namespace

TEST_F(ProjectArtifactRulesTest, RustTargetAndWhatIsNotReported)
{
    files({"rust/Cargo.toml", "bare/Cargo.toml", "linked/Cargo.toml", "plain/target"});
    folders({"rust/target/debug", "elsewhere", "plain/build"});
    // The link points at a real folder, so a check that followed links would accept it. The test
    // fails if the rules stop telling a link from a folder.
    fixture.symlink("linked/target", fixture.native("elsewhere"));

    // The whole struct is compared once here, including both URLs, because the text lines used
    // elsewhere leave the URLs out.
    const auto found = ProjectArtifactRules::artifacts(fixture.url("rust"), childrenOf(fixture, "rust"));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (DiscoveredArtifact{fixture.url("rust/target"), fixture.url("rust"), Ecosystem::rust, "target",
                                            SafetyLevel::safe, true}));
    EXPECT_TRUE(artifactsOf(fixture, "bare").isEmpty()) << "no target folder";
    EXPECT_TRUE(artifactsOf(fixture, "linked").isEmpty()) << "a linked target is never reported";
    // rust/target still exists on disk at this point. The empty result shows that the passed name
    // set decides what is looked at, so a caller must hand over a complete listing.
    EXPECT_TRUE(ProjectArtifactRules::artifacts(fixture.url("rust"), {}).empty()) << "no children, nothing examined";
    EXPECT_TRUE(artifactsOf(fixture, "plain").isEmpty()) << "no marker";
}

TEST_F(ProjectArtifactRulesTest, FlutterProjectReportsItsMobileBuildsWithoutMarkers)
{
    // The android module holds just a readme and ios has no Podfile, yet their builds are expected
    // below: with pubspec.yaml present the mobile folders need no markers of their own.
    files({"app/pubspec.yaml", "app/package.json", "app/android/module/readme"});
    // android/.hidden/build is created but absent from the expected rows, so a dot folder under
    // android is not taken for a module.
    folders({"app/build", "app/.dart_tool", "app/android/build", "app/android/.gradle", "app/android/module/build",
             "app/android/module/.cxx", "app/android/.hidden/build", "app/ios/Pods", "app/ios/build", "app/macos/build",
             "app/node_modules", "app/dist", "app/.next"});
    // Both pubspec.yaml and package.json match, so two ecosystems could claim android/build,
    // ios/build and the rest. Flutter rows come first and keep them, which leaves node with
    // node_modules, .next and dist.
    EXPECT_EQ(artifactsOf(fixture, "app"), (QStringList{
                                              "build flutter safe selected",
                                              ".dart_tool flutter safe selected",
                                              "android/.gradle flutter safe selected",
                                              "android/build flutter safe selected",
                                              "android/module/build flutter safe selected",
                                              "android/module/.cxx flutter safe selected",
                                              "ios/Pods flutter safe selected",
                                              "ios/build flutter safe selected",
                                              "macos/build flutter safe selected",
                                              "node_modules node caution",
                                              ".next node safe selected",
                                              "dist node caution",
                                          }))
        << "mobile builds once, as flutter; the node rows as node";
}

TEST_F(ProjectArtifactRulesTest, FlutterSdkCheckoutGetsNoFlutterRows)
{
    // bin/flutter together with packages/flutter/pubspec.yaml gives the folder the shape of an SDK
    // checkout, although its own pubspec.yaml would otherwise make it a Flutter project.
    files({"sdk/pubspec.yaml", "sdk/bin/flutter", "sdk/packages/flutter/pubspec.yaml", "sdk/package.json"});
    folders({"sdk/build", "sdk/.dart_tool", "sdk/node_modules"});
    EXPECT_TRUE(ProjectArtifactRules::isFlutterSDKRoot(fixture.url("sdk")));
    // build and .dart_tool exist but are dropped, while package.json still yields its node row:
    // the SDK check silences one ecosystem and not the whole folder.
    EXPECT_EQ(artifactsOf(fixture, "sdk"), QStringList{"node_modules node caution"});
}

TEST_F(ProjectArtifactRulesTest, NodeMobileBuildsNeedTheirMarkers)
{
    // Without any Android project marker nothing of android/ is reported; iOS needs a Podfile for
    // Pods and any project marker for build.
    files({"bare/package.json", "bare/ios/Package.swift"});
    // ios holds Package.swift, which is marker enough for ios/build but not for ios/Pods. macos
    // has no marker, so even its build is left out.
    folders({"bare/android/build", "bare/android/.gradle", "bare/ios/Pods", "bare/ios/build", "bare/macos/build"});
    EXPECT_EQ(artifactsOf(fixture, "bare"), QStringList{"ios/build node safe selected"});

    // Each marker unlocks its own part: settings.gradle the android folder, app/build.gradle the
    // app module, and App.xcworkspace macos/build. The lib module has only notes.txt, so lib/build
    // stays unreported.
    files({"rn/package.json", "rn/android/settings.gradle", "rn/android/app/build.gradle", "rn/android/lib/notes.txt",
           "rn/ios/Podfile", "rn/macos/App.xcworkspace/contents"});
    folders({"rn/android/build", "rn/android/.gradle", "rn/android/app/build", "rn/android/app/.cxx",
             "rn/android/lib/build", "rn/ios/Pods", "rn/ios/build", "rn/macos/Pods", "rn/macos/build"});
    EXPECT_EQ(artifactsOf(fixture, "rn"), (QStringList{
                                             "android/.gradle node safe selected",
                                             "android/build node safe selected",
                                             "android/app/build node safe selected",
                                             "android/app/.cxx node safe selected",
                                             "ios/Pods node safe selected",
                                             "ios/build node safe selected",
                                             "macos/build node safe selected",
                                         }))
        << "a module without build files contributes nothing; macOS Pods need a Podfile";
}

TEST_F(ProjectArtifactRulesTest, AndroidBuildThatIsAModuleOrBelongsToGodotIsKept)
{
    // Here android/build contains a Gradle build file, which makes it a source module that happens
    // to be called "build". Reporting it would offer source code for removal, so only .gradle
    // beside it is expected.
    files({"module/pubspec.yaml", "module/android/build/build.gradle.kts"});
    folders({"module/android/.gradle"});
    EXPECT_EQ(artifactsOf(fixture, "module"), QStringList{"android/.gradle flutter safe selected"});

    // In the Godot layout android/build is again source, and its output lies one level deeper. So
    // android/build itself is not reported, not even through package.json, but android/build/build
    // and android/build/.gradle are.
    files({"game/project.godot", "game/package.json", "game/android/build.gradle", "game/android/build/build.gradle"});
    folders({"game/.godot", "game/exports", "game/android/build/build", "game/android/build/.gradle"});
    EXPECT_EQ(artifactsOf(fixture, "game"), (QStringList{
                                               ".godot godot safe selected",
                                               "exports godot caution",
                                               "android/build/build godot safe selected",
                                               "android/build/.gradle godot safe selected",
                                           }));

    // The same layout with the Kotlin script name: build.gradle.kts does not open the inner
    // folders to the Godot rule, unlike the plain module test above.
    files({"gradleless/project.godot", "gradleless/android/build/build.gradle.kts"});
    folders({"gradleless/android/build/build"});
    EXPECT_TRUE(artifactsOf(fixture, "gradleless").isEmpty()) << "only a regular build.gradle counts for Godot";
}

TEST_F(ProjectArtifactRulesTest, VirtualEnvironmentsAnywhereAndPythonCachesWithAMarker)
{
    // Two conditions must both hold: the name must fit the venv pattern and the folder must
    // contain pyvenv.cfg. myvenv and env fail the first, and venv with only notes.txt fails the
    // second.
    files({"any/Venv_3.12/pyvenv.cfg", "any/.venv/pyvenv.cfg", "any/venv-old/pyvenv.cfg", "any/myvenv/pyvenv.cfg",
           "any/env/pyvenv.cfg", "any/venv/notes.txt"});
    folders({"any/__pycache__", "any/.tox"});
    EXPECT_EQ(artifactsOf(fixture, "any"), (QStringList{".venv python caution", "Venv_3.12 python caution",
                                                        "venv-old python caution"}))
        << "in text order; myvenv, env and a folder without pyvenv.cfg are not environments; no marker, no caches";

    // A lock file alone makes this a Python project, which releases the caches that were withheld
    // above. .tox is the exception among them: it is caution and not preselected.
    files({"py/uv.lock"});
    folders({"py/.pytest_cache", "py/.mypy_cache", "py/.ruff_cache", "py/__pycache__", "py/.tox"});
    EXPECT_EQ(artifactsOf(fixture, "py"), (QStringList{
                                             ".pytest_cache python safe selected",
                                             ".mypy_cache python safe selected",
                                             ".ruff_cache python safe selected",
                                             "__pycache__ python safe selected",
                                             ".tox python caution",
                                         }));
}

TEST_F(ProjectArtifactRulesTest, NestedPythonCacheIsLabelledFromTheProjectRoot)
{
    // No Python marker is created in py. The caller supplies the root and vouches for it, so this
    // function checks only position and the presence of __pycache__.
    folders({"py/src/pkg/__pycache__", "py/__pycache__", "other/mod/__pycache__"});
    const FileURL root = fixture.url("py");
    const auto nested =
        ProjectArtifactRules::nestedPythonArtifact(fixture.url("py/src/pkg"), childrenOf(fixture, "py/src/pkg"), root);
    ASSERT_TRUE(nested);
    EXPECT_EQ(*nested, (DiscoveredArtifact{fixture.url("py/src/pkg/__pycache__"), root, Ecosystem::python,
                                           "src/pkg/__pycache__", SafetyLevel::safe, true}));
    // py/__pycache__ exists, yet the root is refused, because artifacts() already reports a
    // project's own cache and accepting it here would list it twice.
    EXPECT_FALSE(ProjectArtifactRules::nestedPythonArtifact(root, childrenOf(fixture, "py"), root)) << "the root itself";
    // other/mod has a cache too, but lies outside the root, so no label relative to the root could
    // be formed.
    EXPECT_FALSE(ProjectArtifactRules::nestedPythonArtifact(fixture.url("other/mod"), childrenOf(fixture, "other/mod"), root));
    EXPECT_FALSE(ProjectArtifactRules::nestedPythonArtifact(fixture.url("py/src"), childrenOf(fixture, "py/src"), root))
        << "no cache in that folder";
}

TEST(ProjectArtifactRules, VenvNames)
{
    // Case is ignored and one leading dot is allowed, but whatever follows "venv" must start with
    // "-" or "_". Thus "venv-" passes while ".venv3" and "venvs" do not.
    for (const char* name : {".venv", "venv", "VENV", ".Venv-3.11", "venv_old", "venv-"})
        EXPECT_TRUE(ProjectArtifactRules::isPythonVenvName(QString::fromUtf8(name))) << name;
    for (const char* name : {"myvenv", "env", ".venv3", "venvs", "a-venv", ""})
        EXPECT_FALSE(ProjectArtifactRules::isPythonVenvName(QString::fromUtf8(name))) << name;
}

TEST(ProjectArtifactRules, DescentRule)
{
    // One call to shouldDescend: the folder name, whether the walk is already inside a project and
    // inside a Godot project, and the expected answer.
    struct Row {
        const char* name;
        bool insideProject;
        bool insideGodot;
        bool descends;
    };
    // Some names are refused everywhere, with "Tool.APP" showing that the suffix ignores case.
    // Others depend on context: "Assets" is closed only inside a project, and "Builds" is closed
    // inside Godot but open in another project.
    for (const Row& row : std::initializer_list<Row>{
             {"src", true, true, true},
             {".git", false, false, false},
             {"Tool.APP", false, false, false},
             {"Pods", false, false, false},
             {"Library", false, false, false},
             {"Assets", true, false, false},
             {"Assets", false, false, true},
             {"Builds", false, true, false},
             {"Builds", true, false, true},
             {"exports", false, true, false},
         }) {
        EXPECT_EQ(ProjectArtifactRules::shouldDescend(QString::fromUtf8(row.name), row.insideProject, row.insideGodot),
                  row.descends)
            << row.name << " project " << row.insideProject << " godot " << row.insideGodot;
    }
}

TEST(ProjectArtifactRules, MarkerTests)
{
    EXPECT_TRUE(ProjectArtifactRules::isProjectRoot({"requirements.txt"}));
    EXPECT_TRUE(ProjectArtifactRules::isPythonProject({"requirements.txt", "x"}));
    EXPECT_FALSE(ProjectArtifactRules::isPythonProject({"package.json"}));
    EXPECT_FALSE(ProjectArtifactRules::isProjectRoot({"cargo.toml"})) << "exact names";
    // Pins the size of the marker set, so adding or removing a marker fails here until the number
    // is updated with it.
    EXPECT_EQ(ProjectArtifactRules::projectMarkers().size(), 11);
}
