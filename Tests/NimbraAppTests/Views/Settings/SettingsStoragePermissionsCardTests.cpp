#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Settings/SettingsPlainButton.h"
#include "NimbraApp/Views/Settings/SettingsStepper.h"
#include "NimbraApp/Views/Settings/SettingsStoragePermissionsCard.h"

#include <gtest/gtest.h>

namespace {

using Card = SettingsStoragePermissionsCard;

QStringList labelTextsOf(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << textOf(label);
    texts.sort();
    return texts;
}

} // namespace

TEST(SettingsStoragePermissionsCard, TheStepperWritesEachStepThroughTheStoreWithinOneTo1000)
{
    SettingsFixture fixture;
    auto* card = fixture.place(new Card(*fixture.store, false));
    EXPECT_EQ(textOf(card->thresholdChip()), QStringLiteral("20 GB"));
    EXPECT_FALSE(card->stepper()->decrementButton()->size().isEmpty()) << "both halves take their place";
    EXPECT_FALSE(card->stepper()->incrementButton()->size().isEmpty());

    QStringList shown;
    for (int i = 0; i < 4; ++i) {
        press(card->stepper()->decrementButton());
        shown << textOf(card->thresholdChip());
    }
    EXPECT_EQ(shown, (QStringList{"15 GB", "10 GB", "5 GB", "1 GB"})) << "the last step stops at 1, not 0";
    press(card->stepper()->decrementButton());
    EXPECT_EQ(fixture.store->lowDiskThresholdGB(), 1.0);
    press(card->stepper()->incrementButton());
    EXPECT_EQ(fixture.store->lowDiskThresholdGB(), 6.0);
    EXPECT_EQ(fixture.defaults->value(QLatin1String(CleanerStore::lowDiskThresholdKey)).toDouble(), 6.0)
        << "every step is saved at once";

    fixture.store->setLowDiskThreshold(998);
    finishTurn();
    press(card->stepper()->incrementButton());
    press(card->stepper()->incrementButton());
    EXPECT_EQ(fixture.store->lowDiskThresholdGB(), 1000.0);
    EXPECT_EQ(textOf(card->thresholdChip()), QStringLiteral("1000 GB")) << "no digit grouping";
    EXPECT_EQ(card->stepper()->accessibleDescription(), QStringLiteral("1000 GB"));
}

TEST(SettingsStoragePermissionsCard, AStoredFractionShowsItsWholeGigabytesAndStepsKeepIt)
{
    SettingsFixture fixture({}, FullDiskAccessStatus::granted, "[General]\nnimbra.lowDiskThresholdGB=22.7\n");
    auto* card = fixture.place(new Card(*fixture.store, false));
    EXPECT_EQ(textOf(card->thresholdChip()), QStringLiteral("22 GB"));
    EXPECT_EQ(card->stepper()->accessibleDescription(), QStringLiteral("22 GB"));
    EXPECT_EQ(Card::thresholdText(1e300), QStringLiteral("1000000000000000 GB")) << "the conversion never overflows";
}

TEST(SettingsStoragePermissionsCard, TheStatusPillAndThePrivacyActionFollowFullDiskAccess)
{
    struct Case {
        FullDiskAccessStatus status;
        const char* english;
        const char* vietnamese;
        const char* symbol;
        QColor text;
        QColor fill;
        QColor border;
    };
    const Case cases[] = {
        {FullDiskAccessStatus::granted, "Same access as your account", "Quyền như tài khoản của bạn", "checkmark.shield.fill",
         ThemeSurface::safeText(), ThemeSurface::safeSoft(), ThemeSurface::safeBorder()},
        {FullDiskAccessStatus::denied, "Some folders cannot be read", "Không đọc được một số thư mục", "xmark.shield.fill",
         ThemeSurface::destructiveText(), ThemeSurface::destructiveSoft(), ThemeSurface::destructiveBorder()},
        {FullDiskAccessStatus::indeterminate, "Status unavailable", "Không rõ trạng thái", "questionmark.circle",
         ThemeSurface::secondaryText(), ThemeSurface::cardFill(), ThemeSurface::border()},
    };
    for (const Case& c : cases) {
        SettingsFixture fixture({}, c.status);
        auto* card = fixture.place(new Card(*fixture.store, false));
        const CapsuleLabel* pill = card->accessPill();
        EXPECT_EQ(pill->text(), QString::fromUtf8(c.english));
        EXPECT_EQ(pill->look().symbol, QString::fromUtf8(c.symbol));
        EXPECT_EQ(pill->look().text, c.text);
        EXPECT_EQ(pill->look().fill, c.fill);
        EXPECT_EQ(pill->look().border, c.border);
        EXPECT_TRUE(card->findChildren<QAbstractButton*>().size() == 2) << "the stepper's two buttons and nothing to open";

        fixture.setAccessibility({false, false, true});
        EXPECT_EQ(pill->look().border, ThemeSurface::borderStrong()) << "every state's border is strong under contrast";
        fixture.showLanguage(AppLanguage::vietnamese);
        EXPECT_EQ(pill->text(), QString::fromUtf8(c.vietnamese));
    }
}

TEST(SettingsStoragePermissionsCard, EveryTextFollowsTheLanguageWhileTheChipStays)
{
    SettingsFixture fixture({}, FullDiskAccessStatus::denied);
    auto* card = fixture.place(new Card(*fixture.store, false));
    QStringList english{"Storage & Permissions", "Low disk warning",
                        "Warn when the free space you can use falls below this amount (space reserved for the system does "
                        "not count).",
                        "20 GB", "File access",
                        "Korvane reads what your user account can read; no extra permission is needed. Folders it cannot "
                        "open are listed after a scan."};
    english.sort();
    EXPECT_EQ(labelTextsOf(*card), english);
    EXPECT_EQ(card->stepper()->accessibleName(), QStringLiteral("Low disk space warning threshold"));

    fixture.showLanguage(AppLanguage::vietnamese);
    QStringList vietnamese{"Lưu trữ & Quyền truy cập", "Cảnh báo đầy ổ đĩa",
                           "Cảnh báo khi dung lượng trống bạn dùng được xuống dưới ngưỡng này (không tính phần dành riêng "
                           "cho hệ thống).",
                           "20 GB", "Quyền truy cập tệp",
                           "Korvane đọc những gì tài khoản của bạn được phép đọc, không cần cấp thêm quyền. Các thư mục "
                           "không mở được sẽ được liệt kê sau khi quét."};
    vietnamese.sort();
    EXPECT_EQ(labelTextsOf(*card), vietnamese);
    EXPECT_EQ(card->stepper()->accessibleName(), QStringLiteral("Ngưỡng cảnh báo dung lượng ổ đĩa thấp"));
}

TEST(SettingsStoragePermissionsCard, AStepSurvivesARestart)
{
    SettingsFixture fixture;
    {
        auto* card = fixture.place(new Card(*fixture.store, false));
        press(card->stepper()->incrementButton());
    }
    fixture.defaults->sync();
    CleanerStore restarted(countingServices(fixture.home.url(), fixture.calls), HostActions::inert(),
                           std::make_shared<QSettings>(fixture.defaults->fileName(), QSettings::IniFormat));
    auto* card = fixture.place(new Card(restarted, false));
    EXPECT_EQ(textOf(card->thresholdChip()), QStringLiteral("25 GB"));
}
