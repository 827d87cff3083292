/*
 * Checks which folders under the fixture's home the known-application rules report for an
 * installed application, and with what category, safety level, default selection and note. A test
 * creates folders first, then builds a record and sends it through hitsFor together with the list
 * of installed applications, because both the disk and the other records influence the result. The
 * returned hits are compared as home-relative paths, in order, before their details are read by
 * index.
 */
#include "NimbraCore/Uninstaller/Leftovers/KnownAppComponentRules.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

namespace {

using Category = AppComponentCategory;
using KnownAppComponentRules::RuleHit;

// Keeps the order of the hits, so comparing the result also checks their order. The extra 1 drops
// the slash after the home path: with a home of /h/u, /h/u/.vscode becomes .vscode. Each hit must
// therefore lie below home.
QStringList hitPaths(const std::vector<RuleHit>& hits, const FileURL& home)
{
    QStringList paths;
    for (const RuleHit& hit : hits)
        paths << hit.url.path().mid(home.path().size() + 1);
    return paths;
}

class KnownAppRulesTest : public ::testing::Test {
protected:
    // An empty list stands for a machine where app is the sole installed application. Tests about
    // conflicts pass their own list, which has to contain app itself as well as its rival.
    std::vector<RuleHit> hitsFor(const InstalledAppRecord& app, std::vector<InstalledAppRecord> all = {})
    {
        if (all.empty())
            all = {app};
        return KnownAppComponentRules::hits(app, all, system.locations());
    }

    UninstallerFixture system;
};

TEST_F(KnownAppRulesTest, TableRowsMatchTheEntryOrTheProgramAndOnlyExistingPaths)
{
    system.fixture.folder("home/.config/Code");
    system.fixture.folder("home/.vscode");
    system.fixture.folder("home/.mozilla/firefox");
    system.fixture.folder("home/.config/mozilla/firefox");
    system.fixture.folder("home/.config/mozilla/firefox-esr");
    system.fixture.folder("home/.cache/mozilla/firefox");
    system.fixture.symlink("home/.cursor", "/tmp");

    const auto code = hitsFor(UninstallerFixture::app("com.visualstudio.Code", "Visual Studio Code", {}, "code"));
    // An assertion that stops the test is needed here, since the lines below index code[0] and
    // code[1] and would read past the end of a shorter result.
    ASSERT_EQ(hitPaths(code, system.home), (QStringList{".config/Code", ".vscode"})) << hitPaths(code, system.home).join(" ").toStdString();
    EXPECT_EQ(code[0].safety, SafetyLevel::caution) << "settings.json and keybindings are the user's";
    EXPECT_FALSE(code[0].isSelectedByDefault);
    EXPECT_EQ(code[1].category, Category::userConfig);
    EXPECT_EQ(code[1].safety, SafetyLevel::caution);
    EXPECT_FALSE(code[1].isSelectedByDefault);
    EXPECT_EQ(code[1].note, "VS Code extensions and user settings (~/.vscode). Review before removing.");

    // Matched by its Debian package too.
    const auto firefox = hitsFor(UninstallerFixture::app("org.example.Browser", "Firefox ESR", UninstallerFixture::package("firefox-esr")));
    // The order is part of the expectation and is not creation order: .mozilla/firefox was created
    // before .config/mozilla/firefox but comes second.
    ASSERT_EQ(hitPaths(firefox, system.home), (QStringList{".config/mozilla/firefox", ".mozilla/firefox",
                                                            ".cache/mozilla/firefox", ".config/mozilla/firefox-esr"}));
    EXPECT_EQ(firefox[0].safety, SafetyLevel::caution);
    EXPECT_FALSE(firefox[0].isSelectedByDefault);
    // The folder text is the parent of the hit with the home path shortened to a tilde, so
    // ~/.config/mozilla/firefox gives ~/.config/mozilla.
    EXPECT_EQ(firefox[0].folder, "~/.config/mozilla");
    EXPECT_EQ(firefox[1].safety, SafetyLevel::caution);
    EXPECT_EQ(firefox[2].category, Category::caches);
    EXPECT_TRUE(firefox[2].isSelectedByDefault);
    EXPECT_EQ(firefox[3].safety, SafetyLevel::caution) << "the ESR profile folder";
    EXPECT_FALSE(firefox[3].isSelectedByDefault);
    // The four Firefox folders are still on disk, so a count of 3 comes from the record and not
    // from a missing folder.
    EXPECT_EQ(hitsFor(UninstallerFixture::app("firefox", "Firefox", {}, "firefox")).size(), 3u) << "ESR's own folder is ESR's";

    // This query takes no application, just a location. The profile folder is accepted while its
    // parent, which here holds firefox and firefox-esr side by side, is not.
    EXPECT_TRUE(KnownAppComponentRules::isKnownPlace(system.fixture.url("home/.config/mozilla/firefox"), system.locations()));
    EXPECT_FALSE(KnownAppComponentRules::isKnownPlace(system.fixture.url("home/.config/mozilla"), system.locations()));

    EXPECT_TRUE(hitsFor(UninstallerFixture::app("cursor", "Cursor", {}, "cursor")).empty()) << "a link is not the folder";
    // The program is still "code" and both folders from the first check still exist, so the empty
    // result shows that a Flatpak installation gets none of these home folders.
    const InstalledAppRecord sandboxed = UninstallerFixture::app(
        "com.visualstudio.code", "Code", {AppInstallOwner::Kind::flatpak, "com.visualstudio.code", false, {}, {}}, "code");
    EXPECT_TRUE(hitsFor(sandboxed).empty());
}

TEST_F(KnownAppRulesTest, JetBrainsFoldersByProductKeyAndEditionsConflict)
{
    // Each name is created under both .config and .cache, giving twelve folders in all. They mix
    // versioned names, an edition suffix, a name without a version and a backup copy.
    for (const char* name : {"IntelliJIdea2024.2", "IdeaIC2024.1", "PyCharm2024.1", "PyCharmCE2024.1", "PyCharmEAP", "PyCharm-backup"}) {
        system.fixture.folder(QStringLiteral("home/.config/JetBrains/") + name);
        system.fixture.folder(QStringLiteral("home/.cache/JetBrains/") + name);
    }
    const InstalledAppRecord idea = UninstallerFixture::app("jetbrains-idea", "IntelliJ IDEA Ultimate 2024.2");
    const InstalledAppRecord pycharm = UninstallerFixture::app("jetbrains-pycharm", "PyCharm Professional Edition");
    const InstalledAppRecord pycharmCE = UninstallerFixture::app("jetbrains-pycharm-ce", "PyCharm Community Edition");
    // The key is lower case and leaves out edition and version. Both PyCharm editions thus share
    // "pycharm", which is what lets them conflict below. The display name alone is not enough:
    // "PyCharm" with the id "editor" yields an empty key.
    EXPECT_EQ(KnownAppComponentRules::jetBrainsProductKey(idea), "intellijidea");
    EXPECT_EQ(KnownAppComponentRules::jetBrainsProductKey(pycharmCE), "pycharm");
    EXPECT_EQ(KnownAppComponentRules::jetBrainsProductKey(UninstallerFixture::app("editor", "PyCharm")), "");

    const auto ideaHits = hitsFor(idea);
    EXPECT_EQ(hitPaths(ideaHits, system.home),
              (QStringList{".config/JetBrains/IntelliJIdea2024.2", ".cache/JetBrains/IntelliJIdea2024.2"}));
    EXPECT_EQ(ideaHits[0].safety, SafetyLevel::caution);
    EXPECT_TRUE(ideaHits[1].isSelectedByDefault);

    const auto pycharmHits = hitsFor(pycharm);
    // Four PyCharm names in two places make eight folders, and two of those are not reported.
    EXPECT_EQ(pycharmHits.size(), 6u) << hitPaths(pycharmHits, system.home).join(' ').toStdString();
    // The record is the same as above and just the installed list differs. With a second edition
    // present, cache folders also lose their default selection, because removing them could affect
    // the other edition.
    for (const RuleHit& hit : hitsFor(pycharm, {pycharm, pycharmCE})) {
        EXPECT_EQ(hit.safety, SafetyLevel::caution);
        EXPECT_FALSE(hit.isSelectedByDefault);
        EXPECT_EQ(hit.note, "Another JetBrains edition may use this folder.");
    }
}

TEST_F(KnownAppRulesTest, ConfigurationFolderByTheApplicationsOwnNameWhenUnambiguous)
{
    system.fixture.folder("home/.config/alacritty");
    system.fixture.folder("home/.config/zed");
    system.fixture.folder("home/.config/my.app");
    const InstalledAppRecord alacritty = UninstallerFixture::app("Alacritty", "Alacritty");
    const auto hits = hitsFor(alacritty);
    // The record says "Alacritty" and the folder is lower case, so the match does not depend on
    // case.
    ASSERT_EQ(hitPaths(hits, system.home), QStringList{".config/alacritty"});
    EXPECT_EQ(hits[0].category, Category::userConfig);
    EXPECT_EQ(hits[0].note, "Matched ~/.config folder by app name. Review before removing.");
    // The folders zed and my.app both exist, so these empty results come from the matching rule
    // and not from the disk.
    EXPECT_TRUE(hitsFor(UninstallerFixture::app("org.example.Zed", "Zed")).empty());
    EXPECT_TRUE(hitsFor(UninstallerFixture::app("org.example.My", "My.app")).empty());
    // A second record with the same display name but another id makes the folder's owner
    // ambiguous, and then neither may claim it by name.
    const InstalledAppRecord other = UninstallerFixture::app("org.other.Alacritty", "Alacritty");
    EXPECT_TRUE(hitsFor(alacritty, {alacritty, other}).empty());
}

} // namespace
