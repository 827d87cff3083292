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
        bool prominent;
    };
    const Case cases[] = {
        {FullDiskAccessStatus::granted, "Full Disk Access is on", "Đã cấp quyền ổ đĩa", "checkmark.shield.fill",
         ThemeSurface::safeText(), ThemeSurface::safeSoft(), ThemeSurface::safeBorder(), false},
        {FullDiskAccessStatus::denied, "Full Disk Access is off", "Chưa cấp quyền ổ đĩa", "xmark.shield.fill",
         ThemeSurface::destructiveText(), ThemeSurface::destructiveSoft(), ThemeSurface::destructiveBorder(), true},
        {FullDiskAccessStatus::indeterminate, "Status unavailable", "Không rõ trạng thái", "questionmark.circle",
         ThemeSurface::secondaryText(), ThemeSurface::cardFill(), ThemeSurface::border(), true},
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
        EXPECT_EQ(card->privacyButton()->isVisible(), c.prominent);
        EXPECT_EQ(card->privacyLink()->isVisible(), !c.prominent);
        press(c.prominent ? static_cast<QAbstractButton*>(card->privacyButton()) : card->privacyLink());
        EXPECT_EQ(fixture.privacyRequests, 1);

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
    QStringList english{"Storage & Permissions", "Low disk warning", "Warn when free space is below (excludes purgeable storage).",
                              "20 GB", "Full Disk Access", "Required to inspect protected ~/Library caches, logs, and leftovers."};
    english.sort();
    EXPECT_EQ(labelTextsOf(*card), english);
    EXPECT_EQ(card->privacyButton()->text(), QStringLiteral("Open Privacy Settings"));
    EXPECT_EQ(card->stepper()->accessibleName(), QStringLiteral("Low disk space warning threshold"));

    fixture.showLanguage(AppLanguage::vietnamese);
    QStringList vietnamese{"Lưu trữ & Quyền truy cập", "Cảnh báo đầy ổ đĩa",
                                 "Cảnh báo khi dung lượng trống xuống dưới ngưỡng (không tính purgeable).", "20 GB",
                                 "Quyền Truy cập toàn bộ ổ đĩa",
                                 "Cần để đọc cache, nhật ký và dữ liệu ứng dụng được bảo vệ trong ~/Library."};
    vietnamese.sort();
    EXPECT_EQ(labelTextsOf(*card), vietnamese);
    EXPECT_EQ(card->privacyButton()->text(), QStringLiteral("Mở Quyền riêng tư"));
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
