/*
 * Runs the launch-at-login row against a test home folder, so that pressing the switch creates and
 * removes a real autostart entry there. The fixture supplies the row's environment through a
 * callback that reads the fixture's fields at the time of the call. A test can thus move the
 * autostart folder or take the helper away while the row exists, and then see how state, note,
 * switch and error respond. The texts are checked in English and Vietnamese.
 */
#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Settings/LaunchAtLoginRow.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using LoginState = LaunchAtLogin::State;

// Both programs in a build folder of the home, the autostart entries under its config folder.
struct LoginItemFixture {
    SettingsFixture settings;
    // Relative to the test home. Both the environment and the check for the entry read it anew, so
    // changing it redirects the two together.
    QString autostart = QStringLiteral("config/autostart");
    // Decides alone whether the helper counts as present; the file created below has no say in it.
    bool helperPresent = true;

    LoginItemFixture()
    {
        for (const char* program : {"bin/Korvane", "bin/KorvaneMenuBar"}) {
            settings.home.file(QLatin1String(program));
            // Mode 0755 makes the empty files executable, as programs would be.
            settings.home.setMode(QLatin1String(program), 0755);
        }
    }

    LaunchAtLoginRow::Services services()
    {
        // The callbacks capture this, so the fixture must stay where it is once a row has been
        // given its services.
        return {[this] {
                    return LaunchAtLogin::Environment{
                        QStringLiteral("com.korvane.app"), settings.home.url(QStringLiteral("bin/Korvane")),
                        settings.home.url(QStringLiteral("bin/KorvaneMenuBar")), settings.home.url(autostart),
                        [this](const FileURL&) { return helperPresent; }};
                },
                {}};
    }

    [[nodiscard]] bool entryExists() const
    {
        // The entry is named after the application id with ".menubar.desktop" added, so a change
        // to the id above has to be made here too.
        return QFile::exists(settings.home.url(autostart + QStringLiteral("/com.korvane.app.menubar.desktop")).path());
    }
};

} // namespace

TEST(LaunchAtLoginRow, TheSwitchRegistersTheHelperAndTheNoteFollowsTheStateReadAfterwards)
{
    LoginItemFixture fixture;
    auto* row = fixture.settings.place(new LaunchAtLoginRow(fixture.services()));
    EXPECT_EQ(row->state(), LoginState::disabled);
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Start Korvane in the system tray when you log in."));
    EXPECT_EQ(row->toggle()->accessibleName(), QStringLiteral("Launch at login"));
    EXPECT_TRUE(row->approvalButton()->isHidden());

    // The file on disk is checked along with the state, which shows that the switch did the work
    // and didn't only change its look.
    press(row->toggle());
    EXPECT_TRUE(fixture.entryExists());
    EXPECT_EQ(row->state(), LoginState::enabled);
    EXPECT_TRUE(row->toggle()->isChecked());
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Korvane starts in the system tray when you log in, without opening its window."));

    // The language changes while the row is enabled, so the note must be translated for the
    // current state and not reset to the first one.
    fixture.settings.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Korvane tự chạy trong khay hệ thống khi đăng nhập mà không mở cửa sổ chính."));
    EXPECT_EQ(row->toggle()->accessibleName(), QStringLiteral("Mở cùng hệ thống"));

    // A second press takes the entry away again and brings back the disabled note, still in
    // Vietnamese.
    press(row->toggle());
    EXPECT_FALSE(fixture.entryExists());
    EXPECT_EQ(row->state(), LoginState::disabled);
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Tự khởi động Korvane trong khay hệ thống khi đăng nhập."));
}

TEST(LaunchAtLoginRow, AFailureStaysThroughRefreshesUntilTheNextSuccessfulChange)
{
    LoginItemFixture fixture;
    // With a plain file named "config", the folder "config/autostart" can't be created, so
    // registering fails in the file system itself and needs no simulated error.
    fixture.settings.home.file(QStringLiteral("config")); // a file where the autostart folder's parent should be
    auto* row = fixture.settings.place(new LaunchAtLoginRow(fixture.services()));
    press(row->toggle());
    ASSERT_TRUE(row->error());
    EXPECT_FALSE(row->toggle()->isChecked()) << "the switch falls back to what the system reports";
    EXPECT_FALSE(row->errorLabel()->isHidden());
    // Kept for comparison after the refresh and the language change, neither of which may clear or
    // translate it.
    const QString error = textOf(row->errorLabel());
    EXPECT_EQ(error, *row->error());

    row->refreshState();
    fixture.settings.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(textOf(row->errorLabel()), error) << "refreshes and the language leave the error verbatim";

    // This path has no file in its way. The row needs no rebuilding, because the next press asks
    // for the environment again and finds the new folder.
    fixture.autostart = QStringLiteral("elsewhere/autostart");
    press(row->toggle());
    EXPECT_FALSE(row->error());
    EXPECT_TRUE(row->errorLabel()->isHidden());
    EXPECT_EQ(row->state(), LoginState::enabled);
}

TEST(LaunchAtLoginRow, WithoutTheHelperTheSwitchIsOffAndDisabled)
{
    LoginItemFixture fixture;
    // Set before the row is created, because the row already reports its state right after
    // construction.
    fixture.helperPresent = false;
    auto* row = fixture.settings.place(new LaunchAtLoginRow(fixture.services()));
    EXPECT_EQ(row->state(), LoginState::unavailable);
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Available when the system tray helper (KorvaneMenuBar) is installed beside Korvane."));
    fixture.settings.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Khả dụng khi trình trợ giúp khay hệ thống (KorvaneMenuBar) được cài cạnh Korvane."));

    fixture.helperPresent = true;
    // The row can't notice the changed flag by itself; the refresh asks again, and the switch
    // becomes usable but stays off because no entry exists.
    row->refreshState();
    EXPECT_EQ(row->state(), LoginState::disabled);
    EXPECT_TRUE(row->toggle()->isEnabled());
}

TEST(LaunchAtLoginRow, NotesOfEveryState)
{
    // None of the tests above brings the row into this state, so the text is taken straight from
    // the static function.
    EXPECT_EQ(LaunchAtLoginRow::note(LoginState::requiresApproval, AppLanguage::english),
              QStringLiteral("Your desktop needs your approval: allow Korvane in its startup applications settings."));
    EXPECT_EQ(LaunchAtLoginRow::note(LoginState::requiresApproval, AppLanguage::vietnamese),
              QStringLiteral("Môi trường desktop cần xác nhận của bạn: hãy cho phép Korvane trong cài đặt ứng dụng khởi động."));
}
