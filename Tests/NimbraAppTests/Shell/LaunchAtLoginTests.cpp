/*
 * Exercises the autostart entry that starts the menu bar helper at login, using real files in a
 * temporary home. The fixture points XDG_CONFIG_HOME into that home and builds an Environment
 * whose two program paths are fixture files. Tests then call state, setEnabled and
 * migrateLegacyIfNeeded with that Environment and read the entry back through DesktopEntry. In
 * setEnabled, an empty optional means success and a text is the failure to show. State depends on
 * both the entry and the programs on disk, so several tests change one of them and ask again.
 */
#include "NimbraApp/Shell/LaunchAtLogin.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "TestSupport/FixtureHome.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using LoginState = LaunchAtLogin::State;

// A build folder with both programs, and a config home whose autostart folder holds the entry.
class LaunchAtLoginTests : public ::testing::Test {
protected:
    // XDG_CONFIG_HOME has to be set before Environment::live() is called, because the autostart
    // folder is derived from it. The program paths are replaced afterwards, so that the state is
    // judged against the two executable files made here and not against whatever lies beside the
    // test program.
    void SetUp() override
    {
        home.file("bin/Korvane");
        home.file("bin/KorvaneMenuBar");
        home.setMode("bin/Korvane", 0755);
        home.setMode("bin/KorvaneMenuBar", 0755);
        previousConfigHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.url("config").native().c_str());
        env = LaunchAtLogin::Environment::live();
        env.executablePath = home.url("bin/Korvane");
        env.helperExecutablePath = home.url("bin/KorvaneMenuBar");
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previousConfigHome); }

    FileURL entry() const { return home.url("config/autostart/com.korvane.app.menubar.desktop"); }
    // Empty in two cases: the entry cannot be read as a desktop entry, or its Exec line cannot be
    // split into arguments.
    std::optional<QStringList> entryArguments() const
    {
        const auto parsed = DesktopEntry::read(entry());
        return parsed ? parsed->execArguments() : std::nullopt;
    }

    FixtureHome home;
    QByteArray previousConfigHome;
    LaunchAtLogin::Environment env;
};

TEST_F(LaunchAtLoginTests, EntryIsWrittenReadAndRemovedUnderTheConfigHome)
{
    EXPECT_EQ(env.autostartDir, home.url("config/autostart"));
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::disabled);

    EXPECT_EQ(LaunchAtLogin::setEnabled(true, env), std::nullopt);
    EXPECT_EQ(entryArguments(), QStringList{home.url("bin/KorvaneMenuBar").path()});
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::enabled);

    EXPECT_EQ(LaunchAtLogin::setEnabled(false, env), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry().path()));
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::disabled);
    // Switching off when there is no entry is a success too, so callers need not ask for the state
    // first.
    EXPECT_EQ(LaunchAtLogin::setEnabled(false, env), std::nullopt);
}

TEST_F(LaunchAtLoginTests, HelperPathWithBlanksAndQuotesSurvivesTheEntry)
{
    // Blanks, double quotes and a dollar sign have special meaning in an Exec line. The path must
    // be escaped on writing and unescaped on reading to come back as one argument equal to the
    // original.
    home.file("my \"odd\" $dir/KorvaneMenuBar");
    home.setMode("my \"odd\" $dir/KorvaneMenuBar", 0755);
    env.helperExecutablePath = home.url("my \"odd\" $dir/KorvaneMenuBar");
    ASSERT_EQ(LaunchAtLogin::setEnabled(true, env), std::nullopt);
    EXPECT_EQ(entryArguments(), QStringList{env.helperExecutablePath.path()});
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::enabled);
}

TEST_F(LaunchAtLoginTests, EnabledOnlyWhenTheEntryRunsTheHelperThatIsThere)
{
    struct Case {
        const char* name;
        QByteArray contents;
        LoginState expected;
    };
    const QByteArray helper = home.url("bin/KorvaneMenuBar").native().c_str();
    // The "switched off" and "hidden" rows name the right helper, so the extra key alone turns
    // them off. The first row quotes the path and the later ones do not; both forms are valid.
    const Case cases[] = {
        {"helper", "[Desktop Entry]\nType=Application\nExec=\"" + helper + "\"\n", LoginState::enabled},
        {"other program", "[Desktop Entry]\nType=Application\nExec=/usr/bin/true\n", LoginState::disabled},
        {"switched off", "[Desktop Entry]\nType=Application\nExec=" + helper + "\nX-GNOME-Autostart-enabled=false\n", LoginState::disabled},
        {"hidden", "[Desktop Entry]\nType=Application\nExec=" + helper + "\nHidden=true\n", LoginState::disabled},
        {"malformed", "garbage", LoginState::disabled},
    };
    for (const Case& c : cases) {
        home.fileWithContents("config/autostart/com.korvane.app.menubar.desktop", c.contents.toStdString());
        EXPECT_EQ(LaunchAtLogin::state(env), c.expected) << c.name;
    }

    // Puts back the entry that counted as enabled, so the missing helper is the only difference. A
    // missing helper outranks a matching entry: the state is unavailable, not disabled.
    home.fileWithContents("config/autostart/com.korvane.app.menubar.desktop", cases[0].contents.toStdString());
    ASSERT_TRUE(QFile::remove(home.url("bin/KorvaneMenuBar").path()));
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::unavailable);
    EXPECT_EQ(LaunchAtLogin::setEnabled(true, env), LaunchAtLogin::unavailableMessage);
}

TEST_F(LaunchAtLoginTests, WithoutMainExecutableNothingIsTouched)
{
    // The helper is still there, but without the path of the main program the feature is
    // unavailable, and setEnabled must return before it writes an entry.
    env.executablePath.reset();
    EXPECT_EQ(LaunchAtLogin::state(env), LoginState::unavailable);
    EXPECT_EQ(LaunchAtLogin::setEnabled(true, env), QString("Available when the system tray helper is installed beside Korvane."));
    EXPECT_FALSE(QFile::exists(entry().path()));
}

TEST_F(LaunchAtLoginTests, EntryThatStartsAnotherProgramIsMigratedToTheHelper)
{
    // The entry starts the main program with --menu-bar-only. Migration has to replace the whole
    // command, since the arguments read back are the helper's path alone, without the old flag.
    home.fileWithContents("config/autostart/com.korvane.app.menubar.desktop",
                          "[Desktop Entry]\nType=Application\nExec=\"" + home.native("bin/Korvane") + "\" --menu-bar-only\n");
    LaunchAtLogin::migrateLegacyIfNeeded(env);
    EXPECT_EQ(entryArguments(), QStringList{home.url("bin/KorvaneMenuBar").path()});

    // Nobody without an entry is enrolled, and an unreadable entry is left alone.
    ASSERT_EQ(LaunchAtLogin::setEnabled(false, env), std::nullopt);
    LaunchAtLogin::migrateLegacyIfNeeded(env);
    EXPECT_FALSE(QFile::exists(entry().path()));
    // The open quote makes the Exec line impossible to split. Had the migration rewritten the
    // entry, entryArguments() would give the helper's path instead of nothing.
    home.fileWithContents("config/autostart/com.korvane.app.menubar.desktop", "[Desktop Entry]\nExec=\"unterminated\n");
    LaunchAtLogin::migrateLegacyIfNeeded(env);
    EXPECT_EQ(entryArguments(), std::nullopt);
}

TEST_F(LaunchAtLoginTests, FailuresAreReportedAsText)
{
    // A file where the autostart folder belongs: the entry cannot be written.
    home.file("config/autostart");
    const auto writing = LaunchAtLogin::setEnabled(true, env);
    ASSERT_TRUE(writing.has_value());
    EXPECT_FALSE(writing->isEmpty());

    // A folder where the entry belongs: it cannot be removed, and the failure is not a success.
    ASSERT_TRUE(QFile::remove(home.url("config/autostart").path()));
    // Creating a file below the entry's own path turns that path into a folder, and one that is
    // not empty, so removing it as a file fails.
    home.file("config/autostart/com.korvane.app.menubar.desktop/keep");
    const auto removal = LaunchAtLogin::setEnabled(false, env);
    ASSERT_TRUE(removal.has_value());
    EXPECT_FALSE(removal->isEmpty());
}

TEST(LaunchAtLoginArgumentsTests, OnlyTheExactArgumentMeansALoginLaunch)
{
    // The flag may stand at any position after the program name, but it must match whole and in
    // case: "=1" at the end or a capital Y is enough to reject it.
    EXPECT_TRUE(LaunchAtLogin::wasLaunchedAsLoginItem({"Korvane", "-v", "--menu-bar-only"}));
    EXPECT_FALSE(LaunchAtLogin::wasLaunchedAsLoginItem({"Korvane", "--menu-bar-only=1"}));
    EXPECT_FALSE(LaunchAtLogin::wasLaunchedAsLoginItem({"Korvane", "--menu-bar-onlY"}));
    EXPECT_FALSE(LaunchAtLogin::wasLaunchedAsLoginItem({"Korvane"}));
}

} // namespace
