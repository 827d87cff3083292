/*
 * Runs paths through SafetyBlocklistRules under different deletion contexts and checks which
 * refusal code comes back, an empty text standing for no objection. In the table tests, at() turns
 * a row's text into a URL, violation() judges it for the row's context, and verdictText() makes
 * the result comparable with the expected code. A verdict depends on the context, on the places
 * the rules were built with and on the system root, so the fixtures and the single tests differ
 * mainly in how they build the rules object. Other tests call the path keys, the allowed roots and
 * the temporary name filter directly.
 */
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "TestSupport/FixtureHome.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/TemporaryFileRules.h"

#include <gtest/gtest.h>

using Case = DeletionOperationContext::Case;

namespace {

// Must stay above defaultPlaces: constants at namespace scope in one source file are initialised
// from top to bottom, and defaultPlaces is built from this one.
const FileURL blocklistHome = FileURL::fromPath(QStringLiteral("/Users/me"));
const FileURL systemRoot = FileURL::fromPath(QStringLiteral("/"));

// Lets the tables write the test home as a tilde: "~/.cache/foo" becomes "/Users/me/.cache/foo".
// The tilde is replaced by plain text, without asking for a slash after it, so "~foo" would become
// "/Users/mefoo".
FileURL at(const char* path)
{
    // The tables hold UTF-8 literals such as "~/Vidéos", which a Latin-1 conversion would garble.
    QString text = QString::fromUtf8(path);
    // A tilde further on is an ordinary character and stays, as in "/a b/~C-D_e@1".
    if (text.startsWith(QLatin1Char('~')))
        text.replace(0, 1, blocklistHome.path());
    return FileURL::fromPath(text);
}

DeletionOperationContext of(Case c)
{
    return DeletionOperationContext::of(c);
}

// The context sits in the row and not beside the table, so one table can put the same path to
// several contexts and show that they answer differently.
struct Row {
    DeletionOperationContext context;
    const char* path;
    const char* expected; // "" for no objection
};

// Judges the rows independently of one another. EXPECT rather than ASSERT lets the table run on
// after a mismatch, and the path is printed because many rows share one code.
void expectVerdicts(const SafetyBlocklistRules& rules, const std::vector<Row>& rows)
{
    for (const Row& row : rows) {
        const auto verdict = rules.violation(at(row.path), row.context);
        EXPECT_EQ(verdictText(verdict).toStdString(), row.expected) << row.path;
        // The URL exists only on a refusal, so rows that expect no objection skip this check. It
        // compares with the path as the row spells it, which would catch a rule that handed back
        // its folded key instead.
        if (verdict) {
            EXPECT_EQ(verdict->url(), at(row.path)) << "a refusal carries the URL as passed in";
        }
    }
}

// The places of a home without XDG variables and without user-dirs.dirs: the default folders.
const PlatformLocations defaultPlaces = BasePlaceRule::places(blocklistHome, QProcessEnvironment());

// GoogleTest builds a new fixture object for each test, so the tests do not share a rules object.
// Its places come from an empty environment, which keeps XDG variables of the account running the
// tests out of them.
class SafetyRules : public ::testing::Test {
protected:
    SafetyBlocklistRules rules{defaultPlaces, systemRoot};
};

// All four bases lie outside the test home, so a row that passes below /data passes because of the
// variable and not because of a home-relative default. The last components differ, which shows a
// mix-up of two bases in the results.
QProcessEnvironment movedBases()
{
    QProcessEnvironment env;
    env.insert("XDG_CACHE_HOME", "/data/cache");
    env.insert("XDG_CONFIG_HOME", "/data/config");
    env.insert("XDG_DATA_HOME", "/data/data");
    env.insert("XDG_STATE_HOME", "/data/state");
    return env;
}

} // namespace

TEST(SafetyPathKeys, ComponentsResolveDotsWithoutTouchingCase)
{
    // Traced: "." is dropped, ".." takes "Library" back out, and the closing slash adds no empty
    // component, leaving Users, me, Desktop. Components keep their case; the key made from the
    // same path is lower case.
    EXPECT_EQ(SafetyBlocklistRules::components(at("/Users/me/./Library/../Desktop/")),
              (QStringList{"Users", "me", "Desktop"}));
    EXPECT_EQ(SafetyBlocklistRules::canonicalPathKey(at("/Users/me/./Library/../Desktop/")), "/users/me/desktop");
    // At the root there is nothing for ".." to take out, so it is dropped and the path cannot
    // climb above "/".
    EXPECT_EQ(SafetyBlocklistRules::components(at("/../x")), QStringList{"x"});
    EXPECT_TRUE(SafetyBlocklistRules::components(at("/")).isEmpty());
    // No components means the root, whose key is a single slash and not an empty string.
    EXPECT_EQ(SafetyBlocklistRules::key({}), "/");
    // An ASCII path's key is made without decoding its components: the same key all the same.
    for (const char* path : {"/", "/..", "//A//b/./C/..//", "/x/../../Y.Z", "/a b/~C-D_e@1"}) {
        // The two ways of making a key have to agree, because keys are compared as text: a
        // difference in one character would let a path miss the rule meant for it.
        EXPECT_EQ(SafetyBlocklistRules::canonicalPathKey(at(path)),
                  SafetyBlocklistRules::key(SafetyBlocklistRules::components(at(path))))
            << path;
    }
    // Pins the value itself, since the loop would also pass if both ways were wrong alike. Doubled
    // slashes vanish, "C" is taken out by "..", and "A" is folded: "/a/b".
    EXPECT_EQ(SafetyBlocklistRules::canonicalPathKey(at("//A//b/./C/..//")), "/a/b");
}

TEST(SafetyPathKeys, CaseAndCompositionVariantsShareOneKey)
{
    // One code unit for the accented letter here, against a plain letter followed by a combining
    // accent below. The strings differ in length, so folding case alone would not make them equal;
    // the key has to normalise composition as well.
    const QString composed = QStringLiteral("/Users/Me/Caf\u00e9");
    const QString decomposed = QStringLiteral("/users/ME/CAFE\u0301");
    EXPECT_EQ(SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(composed)),
              SafetyBlocklistRules::canonicalPathKey(FileURL::fromPath(decomposed)));
}

TEST(SafetyPathKeys, HomeRelativeKeysAndContainment)
{
    const SafetyBlocklistRules rules(blocklistHome, systemRoot);
    // The home's own key relative to itself is empty, and keys below it lose the home and the
    // slash after it: "/users/me/library/caches" gives "library/caches".
    EXPECT_EQ(rules.relativeKey(rules.homeKey()), "");
    EXPECT_EQ(rules.relativeKey(SafetyBlocklistRules::canonicalPathKey(at("~/Library/Caches/"))), "library/caches");
    EXPECT_TRUE(SafetyBlocklistRules::isAtOrBelow(u"/a/b", u"/a"));
    // A bare prefix test would accept "/ab" below "/a". The match has to end at a component
    // boundary.
    EXPECT_FALSE(SafetyBlocklistRules::isAtOrBelow(u"/ab", u"/a"));
    // The root already ends in a slash, so appending another before comparing would search for
    // "//" and find nothing below it.
    EXPECT_TRUE(SafetyBlocklistRules::isAtOrBelow(u"/anything", u"/"));
    // A folder is at or below itself but not strictly below itself. Rules that guard a container
    // yet admit its entries depend on that difference.
    EXPECT_FALSE(SafetyBlocklistRules::isStrictlyBelow(u"/a", u"/a"));
}

TEST(SafetyPathKeys, VendorCachesAndGroupContainers)
{
    const SafetyBlocklistRules rules(blocklistHome, systemRoot);
    // Asks this one rule directly, so no other rule can answer first. It takes the URL together
    // with the home-relative key, which is why the key is computed here.
    const auto verdict = [&](const char* path) {
        const QString key = SafetyBlocklistRules::canonicalPathKey(at(path));
        return verdictText(rules.appleOwnedViolation(at(path), rules.relativeKey(key)));
    };
    EXPECT_EQ(verdict("~/Library/Caches/com.apple.Safari"), "apple-system-cache");
    // This name has no com.apple prefix and is refused all the same, so a prefix test alone would
    // not do for caches.
    EXPECT_EQ(verdict("~/Library/Caches/GeoServices/x"), "apple-system-cache");
    EXPECT_EQ(verdict("~/Library/Caches/com.example.app"), "");
    // The caches folder itself draws no objection from this rule. Its refusal comes from others:
    // an uninstall gets "library-scope" for it in the table for user uninstalls.
    EXPECT_EQ(verdict("~/Library/Caches"), "");
    EXPECT_EQ(verdict("~/Library/Group Containers/group.com.apple.notes"), "apple-group-container");
    // The com.apple part stands in the middle of the name here, so group containers cannot be
    // judged by how their names begin.
    EXPECT_EQ(verdict("~/Library/Group Containers/243LU875E5.groups.com.apple.podcasts"), "apple-group-container");
    EXPECT_EQ(verdict("~/Library/Group Containers/group.com.example"), "");
}

// Each place is probed at its boundary: the shared folder is refused, an entry of it is admitted,
// and for some places a deeper path is refused again, as with /usr/local/bin, /usr/local/bin/foo
// and /usr/local/bin/a/b.
TEST_F(SafetyRules, PrivilegedUninstall)
{
    const auto p = DeletionOperationContext::privilegedAppUninstall(std::nullopt);
    // The launcher rows fix a depth limit. "wine/Programs/Vendor/Product" is four subfolders and
    // its launcher is admitted; "a/b/c/d/e" is five and its launcher is refused. A hidden
    // subfolder is refused at a depth that would otherwise do, and a folder without a .desktop
    // ending is not taken for a launcher.
    expectVerdicts(rules, {
        {p, "/Applications", "protectedSystemPath"},
        {p, "/Applications/Foo.app", ""},
        {p, "/Applications/Utilities", ""},
        {p, "/Applications/com.apple.Foo.app", "protectedSystemPath"},
        {p, "~/Applications/Foo.app", ""},
        {p, "/Library/Caches", "protectedSystemPath"},
        {p, "/Library/Caches/com.example.app", ""},
        {p, "/Library/Caches/com.apple.x", "apple-owned"},
        {p, "/Library/Keychains/x", "protectedSystemPath"},
        {p, "/Library/Extensions/x", "protectedSystemPath"},
        {p, "/Library/Fonts/x", "protectedSystemPath"},
        {p, "/Library/Application Support/Google", "shared-vendor-folder"},
        {p, "/Library/Application Support/Google/Chrome", ""},
        {p, "/Library/Application Support/CrashReporter/x", "system-support-folder"},
        {p, "/Library/Audio/Plug-Ins/HAL/Foo.driver", ""},
        {p, "/Library/Audio/Plug-Ins/HAL", "protectedSystemPath"},
        {p, "/Library/Audio/Plug-Ins/HAL/com.apple.x.driver", "protectedSystemPath"},
        {p, "/Library/Audio/MIDI Drivers/x", "protectedSystemPath"},
        {p, "/usr/local/bin/foo", ""},
        {p, "/usr/local/bin", "protectedSystemPath"},
        {p, "/usr/local/bin/a/b", "protectedSystemPath"},
        {p, "/opt/homebrew/Caskroom/foo/1.0/x", ""},
        {p, "/opt/homebrew/Caskroom", "protectedSystemPath"},
        {p, "/Users/me/Library/x", "protectedSystemPath"},
        {p, "/etc/passwd", "protectedSystemPath"},
        {p, "/etc/xdg/autostart/foo.desktop", ""},
        {p, "/etc/xdg/autostart", "protectedSystemPath"},
        {p, "/etc/xdg/autostart/.hidden.desktop", "protectedSystemPath"},
        {p, "/etc/systemd/system/foo.service", ""},
        {p, "/etc/systemd/system/multi-user.target.wants", "protectedSystemPath"},
        {p, "/etc/systemd/system/foo.service.d/override.conf", "protectedSystemPath"},
        // A hand-installed program's launcher, also in the subfolders the menu reads.
        {p, "/usr/local/share/applications/foo.desktop", ""},
        {p, "/usr/local/share/applications/wine/Programs/Foo.desktop", ""},
        {p, "/usr/local/share/applications/wine/Programs", "protectedSystemPath"},
        {p, "/usr/local/share/applications/wine/Programs/Vendor/Product/Foo.desktop", ""},
        {p, "/usr/local/share/applications/a/b/c/d/e/foo.desktop", "protectedSystemPath"},
        {p, "/usr/local/share/applications/.hidden/foo.desktop", "protectedSystemPath"},
    });
    // Among the packages' launchers, only the application's own, in the folder or its subfolders.
    for (const char* launcher : {"usr/share/applications/foo.desktop", "usr/share/applications/wine/Programs/Foo.desktop"}) {
        const FileURL url = systemRoot.appendingNative(launcher);
        EXPECT_TRUE(rules.isOwnSystemLauncher(url, url)) << launcher;
        // A launcher in the right folder with the right ending is still refused when it is not the
        // same file as the application's own.
        EXPECT_FALSE(rules.isOwnSystemLauncher(url, systemRoot.appendingNative("usr/share/applications/other.desktop")));
    }
    // Equality is not enough either: both arguments are the same here, and the answer is no for
    // five subfolders, a hidden subfolder, a folder without the ending, and a file outside the
    // applications folder.
    for (const char* other : {"usr/share/applications/a/b/c/d/e/foo.desktop", "usr/share/applications/.kde/foo.desktop",
                              "usr/share/applications/wine/Programs", "usr/share/foo.desktop"}) {
        const FileURL url = systemRoot.appendingNative(other);
        EXPECT_FALSE(rules.isOwnSystemLauncher(url, url)) << other;
    }
}

TEST_F(SafetyRules, UserUninstall)
{
    const auto u = DeletionOperationContext::appUninstall(std::nullopt);
    // Shared containers are refused while one entry in them is admitted: Google is a vendor's
    // folder for several programs, Google/Foo belongs to one. The desktop's own folders are
    // refused with everything in them, so dconf and dconf/user get the same code, yet
    // systemd/user/foo.service is admitted although systemd/foo is not. In ~/.cache the entry
    // itself is the unit, which makes ~/.cache/foo/x "app-place-scope".
    expectVerdicts(rules, {
        {u, "/Applications", "protectedSystemPath"},
        {u, "/Applications/Utilities", "protectedSystemPath"},
        {u, "/Applications/Utilities/Foo.app", ""},
        {u, "/Applications/Foo.app", ""},
        {u, "~/Library/Preferences/ByHost", "library-scope"},
        {u, "~/Library/Preferences/ByHost/com.example.plist", ""},
        {u, "~/Library/Application Support/Google", "shared-vendor-folder"},
        {u, "~/Library/Application Support/Google/Foo", ""},
        {u, "~/Library/Application Support/CloudStorage/x", "system-support-folder"},
        {u, "~/Library/Fonts/x", "library-scope"},
        {u, "~/Library/Containers/com.apple.mail", "apple-owned"},
        {u, "~/Library/Caches", "library-scope"},
        {u, "~/Applications", "protected-folder"},
        {u, "~/Applications/Foo.app", ""},
        {u, "~/.config", "protected-folder"},
        {u, "~/.config/foo", ""},
        {u, "~/.vscode", ""},
        {u, "~/.vscode/extensions", "app-dotfile-scope"},
        {u, "~/Documents/x", "library-scope"},
        // The places of this system.
        {u, "~/.local/share/foo", ""},
        {u, "~/.local/share/google", "shared-vendor-folder"},
        {u, "~/.local/share/google/chrome", ""},
        {u, "~/.cache/foo/x", "app-place-scope"},
        {u, "~/.local/state/foo", ""},
        {u, "~/.config/dconf", "shared-desktop-folder"},
        {u, "~/.config/dconf/user", "shared-desktop-folder"},
        {u, "~/.local/share/keyrings/login.keyring", "shared-desktop-folder"},
        {u, "~/.local/share/Trash/files/x", "shared-desktop-folder"},
        {u, "~/.config/autostart", "protected-folder"},
        {u, "~/.config/autostart/foo.desktop", ""},
        {u, "~/.config/systemd/user", "protected-folder"},
        {u, "~/.config/systemd/user/foo.service", ""},
        {u, "~/.config/systemd/foo", "shared-desktop-folder"},
        {u, "~/.var/app", "protected-folder"},
        {u, "~/.var/app/org.example.Foo", ""},
        {u, "~/snap/foo/common", "app-place-scope"},
        {u, "~/.local", "protected-folder"},
        {u, "~/.local/bin/foo", "library-scope"},
    });
}

TEST_F(SafetyRules, EditorDotFolders)
{
    // isAllowedAppDotfile() takes a canonical key, not a URL, so case is already folded:
    // "~/.Cursor" passes as "/users/me/.cursor". The key must name the dot folder itself in this
    // home; contents, unlisted names and other homes fail.
    const auto isDotfile = [&](const char* path) {
        return rules.isAllowedAppDotfile(SafetyBlocklistRules::canonicalPathKey(at(path)));
    };
    EXPECT_TRUE(isDotfile("~/.Cursor"));
    EXPECT_FALSE(isDotfile("~/.cursor/x"));
    EXPECT_FALSE(isDotfile("~/.vimrc"));
    EXPECT_FALSE(isDotfile("/Users/other/.cursor"));
}

TEST_F(SafetyRules, ToolLeftoversAreTheToolsOwnFoldersSpelledExactly)
{
    // Two contexts that differ in one capital letter. Their canonical keys would be equal, so the
    // rows for them pass only if the rule compares the spelling in the URL as well as the key.
    const auto foo = DeletionOperationContext::cliToolLeftover(QStringLiteral("foo"));
    const auto Foo = DeletionOperationContext::cliToolLeftover(QStringLiteral("Foo"));
    // Order shows in the codes: ~/Documents gets "protected-folder", so the general rule answers
    // before the tool's own scope. An exact name may still be refused: "npm" is as long as "foo"
    // but has no leftover dot folder, and "go" is too short for one. The vendor rule depends on
    // the place: Google is refused in ~/.local/share and admitted in ~/.cache.
    expectVerdicts(rules, {
        {foo, "~/.config/foo", ""},
        {foo, "~/.cache/foo", ""},
        {foo, "~/.local/share/foo", ""},
        {foo, "~/.foo", ""},
        {foo, "~/Library/Application Support/foo", "cli-leftover-scope"},
        {foo, "~/.config/foo/settings.json", "cli-leftover-scope"},
        {foo, "~/.config/bar", "cli-leftover-scope"},
        {foo, "~/.local/state/foo", "cli-leftover-scope"},
        {foo, "~/Documents", "protected-folder"},
        {foo, "~/foo", "cli-leftover-scope"},
        // On a case-sensitive file system ~/.cache/FOO is another folder than the tool's own.
        {Foo, "~/.cache/FOO", "cli-leftover-scope"},
        {Foo, "~/.config/foo", "cli-leftover-scope"},
        {Foo, "~/.config/Foo", ""},
        {Foo, "~/.Foo", ""},
        {Foo, "~/.foo", "cli-leftover-scope"},
        {DeletionOperationContext::cliToolLeftover("npm"), "~/.npm", "cli-leftover-scope"},
        {DeletionOperationContext::cliToolLeftover("go"), "~/.go", "cli-leftover-scope"},
        {DeletionOperationContext::cliToolLeftover("Google"), "~/.local/share/Google", "shared-vendor-folder"},
        {DeletionOperationContext::cliToolLeftover("Google"), "~/.cache/Google", ""},
        {DeletionOperationContext::cliToolLeftover("dconf"), "~/.config/dconf", "system-support-folder"},
        {DeletionOperationContext::cliToolLeftover("com.apple.tool"), "~/.config/com.apple.tool", "apple-owned"},
    });
}

// Checks both directions of a move: the new folders gain the rules, and the old defaults lose
// their role for tool leftovers and logs. The model folder below ~/.cache is an exception and
// stays admitted beside the moved one.
TEST(SafetyRulesPlaces, MovedBaseFoldersCarryTheirRulesAndTheDefaultsNoLonger)
{
    const SafetyBlocklistRules rules(BasePlaceRule::places(blocklistHome, movedBases()), systemRoot);
    const auto foo = DeletionOperationContext::cliToolLeftover(QStringLiteral("foo"));
    const auto l = DeletionOperationContext::of(Case::appLog);
    const auto m = DeletionOperationContext::of(Case::aiModel);
    // Codes can change with the move although the answer does not. A path inside a tool's folder
    // is "library-scope" at /data/data/foo/x, while ~/.config/foo/settings.json is
    // "cli-leftover-scope" with the default places.
    expectVerdicts(rules, {
        {foo, "/data/config/foo", ""},
        {foo, "/data/cache/foo", ""},
        {foo, "/data/data/foo", ""},
        {foo, "/data/data/foo/x", "library-scope"},
        {foo, "~/.config/foo", "cli-leftover-scope"},
        {l, "/data/state/app/logs", ""},
        {l, "/data/state/app/settings.ini", "log-scope"},
        {l, "/data/state", "protected-folder"},
        {l, "~/.local/state/app/logs", "log-scope"},
        {m, "/data/cache/huggingface/hub/models--a--b", ""},
        {m, "/data/cache/huggingface/token", "ai-model-scope"},
        {m, "~/.cache/huggingface/hub/models--a--b", ""},
        {DeletionOperationContext::appUninstall(std::nullopt), "/data/data/foo", ""},
        {DeletionOperationContext::appUninstall(std::nullopt), "/data/data/dconf", "system-support-folder"},
        {DeletionOperationContext::of(Case::appCache), "/data/cache", "protected-folder"},
        {DeletionOperationContext::of(Case::appCache), "/data/cache/x", ""},
    });
    // Dereferences the result without a check, so it may be called only for contexts that have
    // roots.
    const auto roots = [&](DeletionOperationContext context) {
        std::vector<std::string> out;
        // Kept in a local variable so that the list outlives the loop: a range-for over a
        // dereferenced temporary would not keep its owner alive.
        const auto allowed = rules.allowedRoots(context);
        for (const FileURL& root : *allowed)
            out.push_back(root.path().toStdString());
        return out;
    };
    EXPECT_EQ(roots(DeletionOperationContext::of(Case::appCache)), std::vector<std::string>{"/data/cache"});
    // Whole vectors are compared, so the order of the roots counts too. The cache folder is absent
    // here, in line with "~/.cache/foo/logs" being refused as a log, and the state folder is
    // absent from the tool's roots below.
    EXPECT_EQ(roots(DeletionOperationContext::of(Case::appLog)),
              (std::vector<std::string>{"/data/state", "/data/config", "/data/data"}));
    EXPECT_EQ(roots(foo), (std::vector<std::string>{"/data/config", "/data/cache", "/data/data"}));
    // The trash has no variable of its own; its root is the data home with Trash/files appended.
    EXPECT_EQ(roots(DeletionOperationContext::of(Case::trash)), std::vector<std::string>{"/data/data/Trash/files"});
}

TEST(SafetyRulesPlaces, LocalizedUserFoldersAreThePersonalAndInstallerPlaces)
{
    // A real folder, because user-dirs.dirs has to be read from disk. The test home stays
    // /Users/me, and $HOME in the file stands for that home, not for this folder.
    FixtureHome config;
    // The "c" is written as \x63 because a hex escape takes in all hex digits that follow it: a
    // plain "c" after \xa9 would be read as part of that escape. The "l" and "o" after the other
    // accents are no hex digits and need no such care.
    config.fileWithContents("user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                                              "XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
    QProcessEnvironment env;
    // The variable names the fixture folder itself, so the file lies directly in it and not in a
    // .config below.
    env.insert("XDG_CONFIG_HOME", config.path());
    const SafetyBlocklistRules rules(BasePlaceRule::places(blocklistHome, env), systemRoot);
    const auto verdict = [&](const char* path, Case c) {
        return verdictText(rules.violation(at(path), DeletionOperationContext::of(c))).toStdString();
    };
    EXPECT_EQ(verdict("~/Vidéos/clip.mkv", Case::personalFile), "");
    EXPECT_EQ(verdict("~/Videos/clip.mkv", Case::personalFile), "personal-scope") << "the English name is not the folder";
    EXPECT_EQ(verdict("~/Pictures/x.jpg", Case::personalFile), "") << "a folder user-dirs.dirs leaves out keeps its name";
    EXPECT_EQ(verdict("~/Vidéos", Case::personalFile), "protected-folder");
    // Installers follow the download folder named in the file, and the English name loses that
    // role. The folder itself stays protected for other contexts too, as the last check shows for
    // a cache.
    EXPECT_EQ(verdict("~/Téléchargements/setup.deb", Case::oldInstaller), "");
    EXPECT_EQ(verdict("~/Downloads/setup.deb", Case::oldInstaller), "installer-scope");
    EXPECT_EQ(verdict("~/Téléchargements", Case::appCache), "protected-folder");
}

TEST_F(SafetyRules, ToolDotFolderKey)
{
    const SafetyBlocklistRules capitalHome(FileURL::fromPath("/Users/Me"), systemRoot);
    // The result is a key and not a path, so both the home's capital and the tool's are folded.
    EXPECT_EQ(capitalHome.cliToolDotDirKey("Foo"), std::optional<QString>("/users/me/.foo"));
    // Too short to be tied to one tool, while the three letters of "foo" are enough.
    EXPECT_EQ(rules.cliToolDotDirKey("go"), std::nullopt);
    // Counting code units would give four and let this name through. The length has to be counted
    // in characters, each letter together with its accent.
    EXPECT_EQ(rules.cliToolDotDirKey(QStringLiteral("e\u0301e\u0301")), std::nullopt) << "two characters, four code units";
    // A slash would make the name reach into a subfolder, and a leading dot, as in the next check,
    // would produce "..foo". Both give no key rather than a repaired one.
    EXPECT_EQ(rules.cliToolDotDirKey("a/bc"), std::nullopt);
    EXPECT_EQ(rules.cliToolDotDirKey(".foo"), std::nullopt);
}

// Each cleaner has its own idea of a removable unit: a model folder, a log or log folder, an
// installer file, a personal file. The rows stand on both sides of that unit, so loosening a depth
// or a name test turns at least one of them.
TEST_F(SafetyRules, GeneralCleaners)
{
    const auto m = of(Case::aiModel), l = of(Case::appLog), i = of(Case::oldInstaller), p = of(Case::personalFile);
    // Models go by exact spelling and depth: ~/.ollama/models passes, Models and models/blobs do
    // not. Logs accept any case in the folder name and rotated endings such as .log.1.gz, but
    // app.log/x fails since the log must be the last component. Installers go by the final
    // extension, so archive.dmg.tar.gz counts as .gz. Personal files need no extension, but hidden
    // items and packages are refused, the latter also when the package is a parent folder.
    expectVerdicts(rules, {
        {m, "~/.ollama", "ai-model-scope"},
        {m, "~/.ollama/models", ""},
        {m, "~/.ollama/Models", "ai-model-scope"},
        {m, "~/.ollama/models/blobs", "ai-model-scope"},
        {m, "~/.lmstudio/models", "ai-model-scope"},
        {m, "~/.lmstudio/models/pub/model", ""},
        {m, "~/.lmstudio/models/pub/model/file.gguf", "ai-model-scope"},
        {m, "~/.lmstudio/models/.cache", "ai-model-scope"},
        {m, "~/.cache/lm-studio/models/pub", ""},
        {m, "~/.cache/huggingface/hub/models--org--name", ""},
        {m, "~/.cache/huggingface/hub/.locks", "ai-model-scope"},
        {m, "~/.cache/huggingface/hub", "ai-model-scope"},

        {l, "~/Library/Logs/Foo", "log-scope"},
        {l, "~/.local/state/nvim/log", ""},
        {l, "~/.local/state/nvim/lsp.log", ""},
        {l, "~/.local/state/nvim", "log-scope"},
        {l, "~/.local/state/nvim/shada", "log-scope"},
        {l, "~/.config/Code/logs", ""},
        {l, "~/.config/Code/Logs/20240101/main.log", ""},
        {l, "~/.config/Code/settings.json", "log-scope"},
        {l, "~/.config/foo/sub/app.log", "log-scope"},
        {l, "~/.config/foo/app.log/x", "log-scope"},
        {l, "~/.local/share/xorg/Xorg.0.log.old", ""},
        {l, "~/.local/share/xorg/Xorg.0.log.1.gz", ""},
        {l, "~/.config/.hidden/logs", "log-scope"},
        {l, "~/.config/foo/.logs", "log-scope"},
        {l, "~/.config/com.apple.x/logs", "apple-system-log"},
        {l, "~/.cache/foo/logs", "log-scope"},
        {l, "~/.local/state", "protected-folder"},
        {l, "~/.xsession-errors.old", ""},
        {l, "~/.xsession-errors", "log-scope"},
        {l, "~/logs", "log-scope"},

        {i, "~/Downloads/Setup.dmg", ""},
        {i, "~/Downloads/tool_1.0_amd64.deb", ""},
        {i, "~/Downloads/Tool-x86_64.AppImage", ""},
        {i, "~/Downloads/app.flatpakref", ""},
        {i, "~/Downloads/sub/app.rpm", ""},
        {i, "~/Downloads/Tools/Setup.PKG", ""},
        {i, "~/Downloads/setup.zip", "non-installer-extension"},
        {i, "~/Downloads/archive.dmg.tar.gz", "non-installer-extension"},
        {i, "~/Downloads/README", "non-installer-extension"},
        {i, "~/Downloads/.Setup.dmg", "hidden-installer-path"},
        {i, "~/Downloads/Foo.app/Contents/x.dmg", "package-or-cloud-path"},
        {i, "~/Downloads/x.icloud/y.pkg", "package-or-cloud-path"},
        {i, "~/Documents/Setup.dmg", "installer-scope"},
        {i, "~/Downloads", "protected-folder"},

        {p, "~/Videos/clip.mov", ""},
        {p, "~/Movies/clip.mov", "personal-scope"},
        {p, "~/Documents/Makefile", ""},
        {p, "~/Documents/Report.pages", "package-or-cloud-path"},
        {p, "~/Documents/Photos Library.photoslibrary/x", "package-or-cloud-path"},
        {p, "~/Desktop/photo.jpg.icloud", "package-or-cloud-path"},
        {p, "~/Desktop/.DS_Store", "hidden-personal-path"},
        {p, "~/Documents/Mobile Documents/x", "hidden-personal-path"},
        {p, "~/Music/song.mp3", ""},
        {p, "~/Pictures/x.jpg", ""},
        {p, "~/Templates/x.odt", "personal-scope"},
        {p, "~/Documents/Setup.pkg", "package-or-cloud-path"},
    });
}

TEST(TemporaryFileRules, BlockedNames)
{
    // Endings are matched after a dot and without regard to case: "db.LOCK" is blocked, while
    // "lock" has no dot and "trailing." has nothing after it. An empty name is blocked rather than
    // let through. Of the two nimbra names, only the one with the "priv" part is blocked, so the
    // common prefix must not decide.
    const std::pair<const char*, bool> rows[] = {
        {"", true}, {".X11-unix", true}, {"com.apple.launchd.abc", true}, {"COM.APPLE.foo", true},
        {"powerlog", true}, {"PowerLog", true}, {"agent.sock", true}, {"x.pid", true}, {"db.LOCK", true},
        {"report.txt", false}, {"lock", false}, {"nimbra-work", false}, {"nimbra-priv-1234", true},
        {"tmux-1000", true}, {"trailing.", false},
    };
    for (const auto& [name, blocked] : rows)
        EXPECT_EQ(TemporaryFileRules::isBlockedName(QString::fromUtf8(name)), blocked) << name;
}

TEST_F(SafetyRules, TemporaryItems)
{
    // This context carries its own temporary folder, and the rules measure depth from there:
    // /tmp/foo is an entry, /tmp/foo/bar is one level too deep, and /tmp is no entry at all.
    const auto t = DeletionOperationContext::temporaryItem(FileURL::fromPath("/tmp"), 501);
    // Naming /var/tmp in the context does not open it; the system path rule still refuses its
    // entries.
    const auto elsewhere = DeletionOperationContext::temporaryItem(FileURL::fromPath("/var/tmp"), 501);
    // The codes show the order again. Paths in the home such as ~/.ssh/id_rsa meet the blocklist
    // first and keep its code, and "outsideAllowedRoots" is left for paths like ~/foo that no
    // earlier rule refuses.
    expectVerdicts(rules, {
        {t, "/tmp/foo", ""},
        {t, "/tmp/foo/bar", "temp-depth-scope"},
        {t, "/tmp/.hidden", "hidden-temp-entry"},
        {t, "/tmp/ssh-abc", "protected-temp-entry"},
        {t, "/tmp/x.sock", "protected-temp-entry"},
        {t, "/tmp", "outsideAllowedRoots"},
        {t, "/etc/foo", "outsideAllowedRoots"},
        {elsewhere, "/var/tmp/foo", "protectedSystemPath"},
        {t, "/Users/me", "protected-folder"},
        {t, "~/.ssh/id_rsa", ".ssh"},
        {t, "~/.colima/default", ".colima"},
        {t, "~/Library/Caches/com.apple.x", "apple-system-cache"},
        {t, "~/foo", "outsideAllowedRoots"},
    });
}

TEST_F(SafetyRules, AgentDataShapes)
{
    const auto a = of(Case::aiAgentData);
    expectVerdicts(rules, {
        {a, "~/.codex/sessions/2025/01/05", ""},
        {a, "~/.codex/sessions/2025/01/05/rollout-1.jsonl", ""},
        {a, "~/.codex/sessions/\u0662\u0660\u0662\u0665/01/05", ""},
        {a, "~/.codex/sessions/2025/jan/05", "ai-agent-data-scope"},
        {a, "~/.codex/sessions/2025/01/05/.tmp", "ai-agent-data-scope"},
        {a, "~/.codex/sessions", "ai-agent-data-scope"},
        {a, "~/.codex/SESSIONS/2025/01/05", "ai-agent-data-scope"},
        {a, "~/.codex/cache", ""},
        {a, "~/.codex/packages/p/releases/r", ""},
        {a, "~/.codex/packages/.p/releases/r", "ai-agent-data-scope"},
        {a, "~/.gemini", "ai-agent-data-scope"},
        {a, "~/.gemini/logs", ""},
        {a, "~/.gemini/logs/x", "ai-agent-data-scope"},
        {a, "~/.gemini/antigravity/cache", ""},
        {a, "~/.gemini/antigravity-ide/brain/x", ""},
        {a, "~/.gemini/antigravity-ide/brain/.x", "ai-agent-data-scope"},
        {a, "~/.gemini/other/cache", "ai-agent-data-scope"},
        {a, "~/.claude/projects/p/e", ""},
        {a, "~/.claude/projects/p/memory", "ai-agent-data-scope"},
        {a, "~/.claude/projects/p/CLAUDE.md", "ai-agent-data-scope"},
        {a, "~/.claude/projects/p", "ai-agent-data-scope"},
        {a, "~/.claude/paste-cache", ""},
        {a, "~/orca/workspaces/w", "ai-agent-data-scope"},
        {a, "~/orca/workspaces/w/x", ""},
        {a, "~/orca/local-evidence/x", ""},
    });
}

TEST_F(SafetyRules, XcodeCachesAndSimulatorPrune)
{
    const auto x = of(Case::xcodeCache), c = of(Case::cliPrune);
    // Unlike the agent folders, these names match in any case: DERIVEDDATA/App passes. An archive
    // is admitted at one depth, the .xcarchive below its date folder; the date folder and the
    // archive's contents are refused. Pruning takes the whole Devices folder or nothing, but its
    // scope reaches no further than the simulator's folder, so ~/Library/Caches/x draws no
    // objection.
    expectVerdicts(rules, {
        {x, "~/Library/Developer/Xcode/DerivedData", "xcode-cache-scope"},
        {x, "~/Library/Developer/Xcode/DerivedData/App-abc", ""},
        {x, "~/Library/Developer/Xcode/DERIVEDDATA/App", ""},
        {x, "~/Library/Developer/Xcode/iOS DeviceSupport/17.0", ""},
        {x, "~/Library/Developer/Xcode/Archives/2025-01-05", "xcode-archive-scope"},
        {x, "~/Library/Developer/Xcode/Archives/2025-01-05/App.xcarchive", ""},
        {x, "~/Library/Developer/Xcode/Archives/2025-01-05/App.xcarchive/Info.plist", "xcode-archive-scope"},
        {x, "~/Library/Containers/com.apple.CoreDevice.CoreDeviceService/Data/Library/Caches/AppInstallationBinaryDeltas", ""},
        {x, "~/Library/Caches/x", "xcode-cache-scope"},
        {c, "~/Library/Developer/CoreSimulator/Devices", ""},
        {c, "~/Library/Developer/CoreSimulator", "simulator-devices-scope"},
        {c, "~/Library/Developer/CoreSimulator/Devices/ABC", "simulator-devices-scope"},
        {c, "~/Library/Caches/x", ""},
    });
}

TEST_F(SafetyRules, RulesEveryContextMeets)
{
    // Walks the enumeration by number, which requires contiguous values with cliPrune last. A
    // context added after it would not be tested here. The number is printed because the verdict
    // does not tell which context failed.
    for (int i = 0; i <= int(Case::cliPrune); ++i) {
        const auto context = of(Case(i));
        EXPECT_EQ(verdictText(rules.violation(at("/"), context)), "protectedSystemPath") << i;
        // These two contexts have their own system and temporary path rules, so the home's code is
        // not asserted for them here; their tables cover their paths.
        const bool judgedElsewhere = context.kind == Case::privilegedAppUninstall || context.kind == Case::temporaryItem;
        if (!judgedElsewhere) {
            EXPECT_EQ(verdictText(rules.violation(at("/Users/me"), context)), "protected-folder") << i;
        }
    }
    const auto cache = of(Case::appCache);
    // Some folders are protected only as themselves, so ~/Music is refused and ~/Music/x is not;
    // others with all they hold, and then the code is the matching entry, as ".ssh" for
    // ~/.ssh/known_hosts. The match ends at a component, so .sshkeys passes. Contexts may lift an
    // entry: pruning reaches .colima, which package caches may not. No objection is not yet
    // permission, since allowed roots are a separate question: /Volumes/Data/x passes here.
    expectVerdicts(rules, {
        {cache, "~/Library", "protected-folder"},
        {cache, "~/APPLICATIONS", "protected-folder"},
        {cache, "~/Music", "protected-folder"},
        {cache, "~/.local/share/Trash/files", "protected-folder"},
        {cache, "~/.local/share/Trash", "protected-folder"},
        {cache, "~/.cache", "protected-folder"},
        {cache, "~/.cache/x", ""},
        {cache, "~/Videos", "protected-folder"},
        {cache, "~/Music/x", ""},
        {cache, "~/.ssh/known_hosts", ".ssh"},
        {cache, "~/.android/avd/x.avd", ".android/avd"},
        {cache, "~/.sshkeys", ""},
        {cache, "~/Library/Keychains/login.keychain-db", "library/keychains"},
        {cache, "~/Library/Containers/com.docker.docker/Data", "library/containers/com.docker.docker"},
        {cache, "/private/var/folders/x", "protectedSystemPath"},
        {cache, "/proc/self", "protectedSystemPath"},
        {cache, "/root/.bashrc", "protectedSystemPath"},
        {cache, "/Volumes/Data/x", ""},
        {of(Case::personalFile), "~/Library/Developer/Xcode/Archives/2024", "library/developer/xcode/archives"},
        {of(Case::xcodeCache), "~/Library/Developer/Xcode/Archives/2024", "xcode-archive-scope"},
        {of(Case::packageManagerCache), "~/.colima/default", ".colima"},
        {of(Case::cliPrune), "~/.colima/default", ""},
        {of(Case::cliPrune), "~/Library/Containers/com.docker.docker/x", ""},
        {of(Case::trash), "/Applications/Foo.app", ""},
    });
}

TEST(SafetyRulesHome, HomeBelowASystemFolderIsProtectedEverywhereButTheSystemContexts)
{
    // The home itself lies below a protected system folder. Being in the user's home does not lift
    // that, so even a cache there is refused.
    const SafetyBlocklistRules rules(FileURL::fromPath("/private/var/folders/h"), systemRoot);
    const FileURL inside = FileURL::fromPath("/private/var/folders/h/Library/Caches/x");
    EXPECT_EQ(verdictText(rules.violation(inside, DeletionOperationContext::of(Case::appCache))), "protectedSystemPath");
    // The uninstall context still reaches /Applications, because its path is judged by itself and
    // not by where the home lies.
    EXPECT_EQ(verdictText(rules.violation(FileURL::fromPath("/Applications/Foo.app"),
                                          DeletionOperationContext::appUninstall(std::nullopt))), "");
}

TEST(SafetyRulesRoots, ApplicationsStayAbsoluteAndTheTrashFollowsTheDataHome)
{
    QProcessEnvironment env;
    env.insert("XDG_DATA_HOME", "/data/me");
    // A system root other than "/" makes visible which roots are built on it: the privileged and
    // temporary ones are, the user's /Applications and the trash are not.
    const SafetyBlocklistRules rules(BasePlaceRule::places(blocklistHome, env), FileURL::fromPath("/sysroot"));
    const auto uninstall = rules.allowedRoots(DeletionOperationContext::appUninstall(std::nullopt));
    // ASSERT ends the test here if there are no roots; the next line would otherwise dereference
    // an empty result.
    ASSERT_TRUE(uninstall);
    EXPECT_EQ(uninstall->front().path(), "/Applications");
    EXPECT_EQ(rules.allowedRoots(DeletionOperationContext::of(Case::trash))->front().path(), "/data/me/Trash/files");
    // The context names no temporary folder, so the root falls back to tmp below the system root.
    EXPECT_EQ(rules.allowedRoots(DeletionOperationContext::temporaryItem({}, 0))->front().path(), "/sysroot/tmp");
    const auto privileged = rules.allowedRoots(DeletionOperationContext::privilegedAppUninstall(std::nullopt));
    EXPECT_EQ(privileged->front().path(), "/sysroot/Library");
    // Searches the list instead of fixing a position, so roots may be added or reordered behind
    // the first one, which is pinned above.
    EXPECT_NE(std::find(privileged->begin(), privileged->end(), FileURL::fromPath("/sysroot/etc/systemd/system")),
              privileged->end());
}

namespace {

// The uninstaller's places follow the XDG variables; these tables assume the default ones.
class SafetyRulesForApplications : public ::testing::Test {
protected:
    // Must stay declared before rules: members are built in order of declaration and destroyed in
    // reverse, so the default folders are in force from before the rules are built until after
    // they are gone.
    DefaultXdgFolders xdg;
    // Built from the home alone, not from a given set of places as in SafetyRules.
    SafetyBlocklistRules rules{blocklistHome, systemRoot};
};

} // namespace

TEST_F(SafetyRulesForApplications, OneEntryOfTheDesktopsFoldersNeverTheSharedOnes)
{
    const auto u = DeletionOperationContext::appUninstall(std::nullopt);
    // Launchers may lie up to four subfolders deep, and the name needs something before its
    // ending: "wine/.desktop" is refused. Autostart and service entries get no such depth, so a
    // link in default.target.wants is refused. Dot folders differ by program: .thunderbird goes as
    // a whole, but for .mozilla only the firefox folder does, because the parent also holds things
    // such as extensions.
    expectVerdicts(rules, {
        {u, "~/.config/Slack", ""},
        {u, "~/.config/Slack/Cache", "app-place-scope"},
        {u, "~/.config", "protected-folder"},
        {u, "~/.local/share", "protected-folder"},
        {u, "~/.config/dconf", "shared-desktop-folder"},
        {u, "~/.cache/fontconfig", "shared-desktop-folder"},
        {u, "~/.local/share/Trash", "protected-folder"},
        {u, "~/.config/systemd", "protected-folder"},
        {u, "~/.config/autostart", "protected-folder"},
        {u, "~/.config/autostart/slack.desktop", ""},
        {u, "~/.config/systemd/user/sync.service", ""},
        {u, "~/.config/systemd/user/default.target.wants/sync.service", "app-place-scope"},
        {u, "~/.local/share/applications", "protected-folder"},
        {u, "~/.local/share/applications/slack.desktop", ""},
        // A launcher in the subfolders the menu reads, as Wine files a Windows program's.
        {u, "~/.local/share/applications/wine/Programs/Notepad++.desktop", ""},
        {u, "~/.local/share/applications/kde/slack.desktop", ""},
        {u, "~/.local/share/applications/wine/Programs", "app-place-scope"},
        {u, "~/.local/share/applications/wine/Programs/notes.txt", "app-place-scope"},
        {u, "~/.local/share/applications/wine/Programs/Vendor/Product/Notepad++.desktop", ""},
        {u, "~/.local/share/applications/a/b/c/d/e/deep.desktop", "app-place-scope"},
        {u, "~/.local/share/applications/.hidden/x.desktop", "app-place-scope"},
        {u, "~/.local/share/applications/wine/.desktop", "app-place-scope"},
        {u, "~/.local/share/JetBrains", "shared-vendor-folder"},
        {u, "~/.local/share/JetBrains/PyCharm2024.1", ""},
        {u, "~/.cache/mozilla/firefox", ""},
        {u, "~/.local/state/editor", ""},
        {u, "~/.var/app", "protected-folder"},
        {u, "~/.var/app/org.example.App", ""},
        {u, "~/.var/app/org.example.App/data", "app-place-scope"},
        {u, "~/snap/notes", ""},
        {u, "~/.mozilla/firefox", ""},
        {u, "~/.mozilla", "app-dotfile-scope"},
        {u, "~/.mozilla/extensions", "app-dotfile-scope"},
        {u, "~/.thunderbird", ""},
        {u, "~/.local", "protected-folder"},
    });
}

TEST_F(SafetyRulesForApplications, AnApplicationsOwnItemInEtcOnly)
{
    const auto p = DeletionOperationContext::privilegedAppUninstall(std::nullopt);
    // An application's own folder in /etc is admitted with its contents, as firefox-esr and its
    // prefs.js show, while names that belong to the system are refused at any depth tested, as
    // with ssh and ssh/ssh_config. X11 is shared: the folder is refused, but one file in its
    // app-defaults may go.
    expectVerdicts(rules, {
        {p, "/etc", "protectedSystemPath"},
        {p, "/etc/firefox-esr", ""},
        {p, "/etc/firefox-esr/prefs.js", ""},
        {p, "/etc/X11/app-defaults/XTerm", ""},
        {p, "/etc/ssh/ssh_config", "protectedSystemPath"},
        {p, "/etc/X11", "protectedSystemPath"},
        {p, "/etc/xdg/autostart/sync.desktop", ""},
        {p, "/etc/xdg/autostart", "protectedSystemPath"},
        {p, "/etc/systemd/system/sync.service", ""},
        {p, "/etc/systemd/user/sync.service", ""},
        {p, "/etc/fstab", "protectedSystemPath"},
        {p, "/etc/ssh", "protectedSystemPath"},
        {p, "/etc/.pwd.lock", "protectedSystemPath"},
    });
}
