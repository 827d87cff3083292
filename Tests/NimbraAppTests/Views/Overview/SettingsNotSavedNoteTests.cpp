/*
 * Follows a failed settings save from the settings object to a note in the window. The settings
 * and the banner stack share one notices object: the first reports into it and the second shows
 * what it holds. The order matters, since the file has to be ordinary when opened and is swapped
 * only afterwards.
 */
#include "NimbraAppTests/ViewModels/StoreTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Overview/BannerStack.h"
#include "NimbraApp/Views/Overview/SettingsNotSavedNote.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"
#include "NimbraCore/Platform/Files/Settings/SettingsFileNotices.h"
#include "TestSupport/FifoWatchdog.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/WaitingFifoWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <unistd.h>

// The preferences file replaced by a FIFO while the window is open: choosing another language
// answers at once, without opening the FIFO, and the window says, in its language, that settings
// could not be saved to that file; before that it says nothing.
TEST(SettingsNotSavedNote, TheWindowSaysSoWhenAChangeCouldNotBeSaved)
{
    ScopedLocale locale;
    FixtureHome home;
    const QString relative = QStringLiteral("config/Korvane/com.korvane.app.ini");
    const FileURL file = home.fileWithContents(relative, "");
    SettingsFileNotices notices;
    const auto settings = SettingsFile::open(file.path(), &notices);
    AppLocalization localization(settings, AppLanguage::english);

    OverviewStoreFixture fixture(VolumeSpaceSnapshot{500 * GB, 200 * GB, 0});
    // Declared after the fixture and the notices, so it is destroyed first, along with the stack
    // that holds pointers to both.
    QWidget window;
    DesignEnvironment* environment = DesignEnvironment::install(&window);
    auto* layout = new QVBoxLayout(&window);
    auto* stack = new BannerStack(&fixture.store(), [] {}, nullptr, &notices);
    layout->addWidget(stack);
    window.resize(1000, 400);
    window.show();
    EXPECT_TRUE(stack->isHidden());

    ::unlink(file.c_str());
    // The name has to be free first, because a FIFO cannot be created over an existing file.
    home.fifo(relative);
    {
        // Opening a FIFO can block until the other end is opened, so the writer and the watchdog
        // stay alive for just this block, around the save attempt.
        WaitingFifoWriter writer(file.native());
        const FifoWatchdog watchdog(file.native());
        localization.setLanguage(AppLanguage::vietnamese);
        // Delivers a pending update request now, the kind of event QSettings posts to itself to
        // delay a write, so that the write happens while the FIFO is being watched.
        QCoreApplication::sendPostedEvents(settings.get(), QEvent::UpdateRequest);
        finishTurn();
        EXPECT_FALSE(writer.release()) << "the change opened the FIFO";
        EXPECT_FALSE(watchdog.fired()) << "the change waited on the FIFO";
    }
    // The choice holds in memory even though it could not be stored.
    EXPECT_EQ(localization.language(), AppLanguage::vietnamese);
    SettingsNotSavedNote* note = stack->settingsNotSavedNote();
    EXPECT_FALSE(stack->isHidden());
    EXPECT_FALSE(note->isHidden());
    // Still English: the note takes its language from the window's environment, which the change
    // above did not touch.
    EXPECT_EQ(note->noteText(), QStringLiteral("Settings could not be saved to %1: it is not a regular file. Changes last until "
                                               "Korvane quits.")
                                    .arg(file.path()));
    environment->setLanguage(AppLanguage::vietnamese);
    finishTurn();
    EXPECT_EQ(note->noteText(), QStringLiteral("Không thể lưu cài đặt vào %1: đây không phải là tệp thông thường. Các thay đổi "
                                               "chỉ được giữ đến khi Korvane thoát.")
                                    .arg(file.path()));
}
