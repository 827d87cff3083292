/*
 * Drives the language row, the analytics row and the updates card of the settings screen through
 * presses on their widgets, then compares what the widgets show with what the objects behind them
 * kept. A press goes from a widget to the localization, the tracker or the updater, and the widget
 * must then show that object's answer, not the press itself. SettingsFixture carries the
 * localization, the tracker and the saved defaults they write to; UpdaterFixture carries an
 * updater over a scripted service. Tests build their own fixtures, so a changed language or switch
 * does not reach the next one.
 */
#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Settings/SettingsAnalyticsRow.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "NimbraApp/Views/Settings/SettingsUpdatesCard.h"

#include <gtest/gtest.h>

namespace {

using Availability = AppUpdater::Availability;
using L = AppLanguage;

// The card takes the updater and the tracker as plain pointers, and null is allowed for both, as
// the last test here shows. Passing the fixture's own tracker means that cards made this way have
// an analytics row.
SettingsUpdatesCard* makeUpdatesCard(SettingsFixture& fixture, AppUpdater* updater)
{
    return fixture.place(new SettingsUpdatesCard(updater, *fixture.localization, fixture.analytics.get(), false));
}

} // namespace

TEST(SettingsLanguageRow, ASegmentPressSwitchesEveryTextOnceAndTheChosenSegmentDoesNothing)
{
    SettingsFixture fixture;
    auto* row = fixture.place(new SettingsLanguageRow(*fixture.localization));
    SettingsChoiceButton* english = row->picker()->segment(L::english);
    SettingsChoiceButton* vietnamese = row->picker()->segment(L::vietnamese);
    EXPECT_EQ(english->text(), QStringLiteral("English"));
    EXPECT_EQ(vietnamese->text(), QStringLiteral("Tiếng Việt"));
    EXPECT_TRUE(english->isChosen());
    EXPECT_EQ(textOf(row->titleLabel()), QStringLiteral("Language"));
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Applies immediately across Korvane and its system tray items."));

    // One press is followed through the whole chain: the localization's language, the saved value
    // "vi", a single call of the language hook, the moved selection and the new title and note. A
    // hook count of 2 would mean that one change is announced twice.
    press(vietnamese);
    EXPECT_EQ(fixture.localization->language(), L::vietnamese);
    EXPECT_EQ(fixture.defaults->value(QStringLiteral("nimbra.appLanguage")).toString(), QStringLiteral("vi"));
    EXPECT_EQ(fixture.languageHooks, 1);
    EXPECT_TRUE(vietnamese->isChosen());
    EXPECT_FALSE(english->isChosen());
    EXPECT_EQ(textOf(row->titleLabel()), QStringLiteral("Ngôn ngữ"));
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Áp dụng ngay cho cửa sổ chính và các mục trong khay hệ thống."));
    EXPECT_EQ(english->text(), QStringLiteral("English")) << "segment labels never follow the language";
    EXPECT_EQ(vietnamese->text(), QStringLiteral("Tiếng Việt"));

    // The count stays at the 1 left by the first press, which tells a press that changes nothing
    // from one that sets Vietnamese a second time.
    press(vietnamese);
    EXPECT_EQ(fixture.languageHooks, 1) << "the chosen segment saves, posts and counts nothing";
    EXPECT_TRUE(vietnamese->isChosen()) << "a press never unchecks the chosen segment";

    // A change made elsewhere (the other program) moves the selection too.
    fixture.localization->setPlainLanguage(L::english);
    EXPECT_TRUE(english->isChosen());
}

TEST(SettingsLanguageRow, ReduceMotionMovesThePlateAtOnce)
{
    SettingsFixture fixture;
    fixture.setAccessibility({true, false, false});
    auto* row = fixture.place(new SettingsLanguageRow(*fixture.localization));
    press(row->picker()->segment(L::vietnamese));
    // No settling call stands between the press and this check, so the plate has to be at its end,
    // 1.0, without waiting for an animation to run.
    EXPECT_EQ(row->picker()->plateProgress(), 1.0);
}

TEST(SettingsAnalyticsRow, TheSwitchShowsAndWritesTheTrackersChoice)
{
    SettingsFixture fixture;
    auto* row = fixture.place(new SettingsAnalyticsRow(*fixture.analytics));
    EXPECT_TRUE(row->toggle()->isChecked()) << "on at a first launch";
    EXPECT_EQ(row->toggle()->accessibleName(), QStringLiteral("Share anonymous analytics"));
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Sends anonymous app launch and cleanup totals via Google Analytics. "
                                                       "Never uploads file paths or names."));

    press(row->toggle());
    EXPECT_FALSE(fixture.analytics->isEnabled());
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_EQ(fixture.defaults->value(AnalyticsTracker::enabledKey).toString(), QStringLiteral("false"));
    // A second tracker over the same defaults plays the restarted program. It shares no state with
    // the first but the defaults, so the false it reports comes from the saved value.
    AnalyticsTracker restarted(AnalyticsConfiguration{}, fixture.defaults, QStringLiteral("1.0"), true,
                               [](const AnalyticsTracker::Request&) {});
    EXPECT_FALSE(restarted.isEnabled()) << "the choice outlives a restart";

    // This change goes to the tracker directly and not through the switch, so the row has to
    // listen to the tracker; remembering its own presses would leave the switch off.
    fixture.analytics->setIsEnabled(true);
    EXPECT_TRUE(row->toggle()->isChecked()) << "the switch follows the tracker";

    fixture.showLanguage(L::vietnamese);
    EXPECT_EQ(textOf(row->titleLabel()), QStringLiteral("Chia sẻ thống kê ẩn danh"));
    EXPECT_EQ(row->toggle()->accessibleName(), QStringLiteral("Chia sẻ thống kê ẩn danh"));
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Gửi số liệu tổng hợp ẩn danh qua Google Analytics. Không bao giờ thu "
                                                       "thập tên tệp hay đường dẫn."));
}

TEST(SettingsAnalyticsRow, ABuildThatCannotSendSaysSoAndShowsTheSwitchOff)
{
    SettingsFixture fixture;
    // The empty configuration is what makes this tracker unable to send. isEnabled() answers with
    // the saved choice alone, so the row must weigh both: choice on but configuration empty gives
    // a switch that is off and disabled.
    AnalyticsTracker unconfigured(AnalyticsConfiguration{}, fixture.defaults, QStringLiteral("1.0"), true,
                                  [](const AnalyticsTracker::Request&) {});
    ASSERT_TRUE(unconfigured.isEnabled()) << "the saved choice is on";
    auto* row = fixture.place(new SettingsAnalyticsRow(unconfigured));
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_FALSE(row->toggle()->isEnabled());
    EXPECT_EQ(textOf(row->noteLabel()),
              QStringLiteral("Analytics are not set up in this build, so nothing is ever sent."));
    fixture.showLanguage(L::vietnamese);
    EXPECT_EQ(textOf(row->noteLabel()), QStringLiteral("Bản dựng này chưa thiết lập thống kê nên không bao giờ gửi gì."));
    EXPECT_TRUE(unconfigured.isEnabled()) << "the choice is kept for a build that can send";
}

TEST(SettingsUpdatesCard, VersionLabelIsDevOrTheVersionAfterAV)
{
    // The calls form a chain: appVersionDisplay joins version and build, then versionLabel puts
    // the v in front. Version 1.4.2 with build 57 gives v1.4.2 (57), a build equal to the version
    // is not repeated, and a missing version gives Dev without a v, even though build 31 is known.
    EXPECT_EQ(SettingsUpdatesCard::versionLabel(AppUpdater::appVersionDisplay(QStringLiteral("1.4.2"), QStringLiteral("57"))),
              QStringLiteral("v1.4.2 (57)"));
    EXPECT_EQ(SettingsUpdatesCard::versionLabel(AppUpdater::appVersionDisplay(QStringLiteral("2.0"), QStringLiteral("2.0"))),
              QStringLiteral("v2.0"));
    EXPECT_EQ(SettingsUpdatesCard::versionLabel(AppUpdater::appVersionDisplay(std::nullopt, QStringLiteral("31"))),
              QStringLiteral("Dev"));
}

TEST(SettingsUpdatesCard, BuildsWithoutUpdatesExplainWhyAndOfferNoSwitch)
{
    struct Case {
        Availability availability;
        const char* english;
        const char* vietnamese;
    };
    const Case cases[] = {
        {Availability::unbundled, "Available when Korvane is installed.", "Khả dụng khi Korvane được cài đặt."},
        {Availability::unconfigured, "Update checks are not set up in this build.",
         "Bản dựng này chưa thiết lập kiểm tra cập nhật."},
    };
    for (const Case& c : cases) {
        // The loop body ends in Vietnamese, so each case needs a new fixture to start in English
        // again.
        SettingsFixture fixture;
        UpdaterFixture updates(c.availability, QStringLiteral("Dev"));
        auto* card = makeUpdatesCard(fixture, updates.updater.get());
        EXPECT_EQ(card->versionPill()->text(), QStringLiteral("Dev"));
        EXPECT_EQ(textOf(card->statusLabel()), QString::fromUtf8(c.english));
        EXPECT_FALSE(card->checkButton()->isEnabled());
        // isHidden() tells whether the rows themselves were hidden, whatever the state of their
        // parents, so the answer does not depend on the card being on screen.
        EXPECT_TRUE(card->autoUpdateRows()->isHidden());
        fixture.showLanguage(L::vietnamese);
        EXPECT_EQ(textOf(card->statusLabel()), QString::fromUtf8(c.vietnamese));
        EXPECT_EQ(card->checkButton()->text(), QStringLiteral("Kiểm tra cập nhật"));
        EXPECT_EQ(textOf(card->titleLabel()), QStringLiteral("Ngôn ngữ & Cập nhật"));
    }
}

TEST(SettingsUpdatesCard, AvailableUpdatesOfferTheCheckAndTheTwoSwitches)
{
    SettingsFixture fixture;
    UpdaterFixture updates(Availability::available);
    auto* card = makeUpdatesCard(fixture, updates.updater.get());
    EXPECT_EQ(card->versionPill()->text(), QStringLiteral("v1.4.2 (57)"));
    EXPECT_EQ(textOf(card->titleLabel()), QStringLiteral("Language & Updates"));
    ASSERT_FALSE(card->autoUpdateRows()->isHidden());
    EXPECT_EQ(textOf(card->automaticCheckRow()->titleLabel()), QStringLiteral("Automatically check for updates"));
    EXPECT_EQ(card->automaticDownloadRow()->toggle()->accessibleName(), QStringLiteral("Download updates automatically"));

    // The language and analytics rows stand between the header and the update box.
    auto* column = card->content()->layout();
    // The header holds index 0. indexOf() gives -1 for a widget that is not directly in this
    // layout, so these checks also fail if a row is wrapped in another container.
    EXPECT_EQ(column->indexOf(card->languageRow()), 1);
    EXPECT_EQ(column->indexOf(card->analyticsRow()), 2);
    EXPECT_EQ(column->indexOf(card->updateBox()), 3);

    press(card->checkButton());
    EXPECT_EQ(updates.service->checkRequests, 1);

    // Checking is off at the start, so the download row begins disabled and dimmed to 0.55. The
    // press on the check switch below must come before the press on the download switch, which
    // takes no input until then.
    EXPECT_FALSE(card->automaticDownloadRow()->isEnabled()) << "downloading waits for automatic checking";
    EXPECT_DOUBLE_EQ(card->downloadRowOpacity(), 0.55);
    press(card->automaticCheckRow()->toggle());
    EXPECT_TRUE(updates.updater->automaticallyChecksForUpdates());
    EXPECT_TRUE(card->automaticCheckRow()->toggle()->isChecked());
    EXPECT_TRUE(card->automaticDownloadRow()->isEnabled());
    EXPECT_DOUBLE_EQ(card->downloadRowOpacity(), 1.0);
    press(card->automaticDownloadRow()->toggle());
    EXPECT_TRUE(updates.service->downloads);

    press(card->automaticCheckRow()->toggle());
    EXPECT_FALSE(updates.service->checks);
    EXPECT_TRUE(updates.service->downloads) << "turning checking off leaves the download choice alone";
    EXPECT_TRUE(card->automaticDownloadRow()->toggle()->isChecked());
    EXPECT_FALSE(card->automaticDownloadRow()->isEnabled());

    fixture.showLanguage(L::vietnamese);
    EXPECT_EQ(textOf(card->automaticCheckRow()->titleLabel()), QStringLiteral("Tự động kiểm tra cập nhật"));
    EXPECT_EQ(textOf(card->automaticDownloadRow()->titleLabel()), QStringLiteral("Tự động tải xuống bản cập nhật"));
}

TEST(SettingsUpdatesCard, ASwitchShowsWhatTheMechanismKeptAndTheCheckFollowsItsFlag)
{
    SettingsFixture fixture;
    UpdaterFixture updates(Availability::available);
    // The refusal is set before the press. The press travels from the switch through the updater
    // to the service, which keeps its old value, and the switch has to read that value back.
    updates.service->refuseChecks = true;
    auto* card = makeUpdatesCard(fixture, updates.updater.get());
    press(card->automaticCheckRow()->toggle());
    EXPECT_FALSE(card->automaticCheckRow()->toggle()->isChecked()) << "a refused value springs back";

    updates.service->canCheck = false;
    // canCheck is a plain field of the service, so changing it tells nobody; the signal has to be
    // sent by hand.
    Q_EMIT updates.service->canCheckForUpdatesChanged();
    DesignTest::settle(); // the updater reads the flag again on a later turn
    EXPECT_FALSE(card->checkButton()->isEnabled());
}

TEST(SettingsUpdatesCard, WithoutUpdaterOrTrackerTheirPartsAreLeftOut)
{
    SettingsFixture fixture;
    // Only the localization is passed by reference and must exist. For the parts left out the
    // accessors return null, so a caller has to test them before use.
    auto* card = fixture.place(new SettingsUpdatesCard(nullptr, *fixture.localization, nullptr, false));
    EXPECT_EQ(card->versionPill(), nullptr);
    EXPECT_EQ(card->updateBox(), nullptr);
    EXPECT_EQ(card->analyticsRow(), nullptr);
    EXPECT_NE(card->languageRow(), nullptr);
}
