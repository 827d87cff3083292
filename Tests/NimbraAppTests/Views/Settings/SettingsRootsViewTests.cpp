#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Settings/SettingsRootsView.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"

#include "TestSupport/EventLoopWait.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

SettingsScreenSources sourcesOf(SettingsFixture& fixture)
{
    SettingsScreenSources sources{.store = *fixture.store, .localization = *fixture.localization, .monitor = *fixture.monitor};
    sources.analytics = fixture.analytics.get();
    sources.chooseFolders = [](QWidget*, const ScanFolderChooser::Request&) { return std::optional<std::vector<FileURL>>(); };
    sources.loginItem.environment = [&fixture] {
        return LaunchAtLogin::Environment{QStringLiteral("com.korvane.app"), std::nullopt, FileURL(),
                                          fixture.home.url(QStringLiteral("autostart")), [](const FileURL&) { return false; }};
    };
    return sources;
}

struct RootsScreenFixture {
    SettingsFixture settings;
    UpdaterFixture updates{AppUpdater::Availability::unconfigured};
    SettingsRootsView* screen = nullptr;

    explicit RootsScreenFixture(QSize size, bool reduceMotion = false, SettingsMenuBarCard::SyncHelper sync = {})
    {
        settings.setAccessibility({reduceMotion, false, false});
        SettingsScreenSources sources = sourcesOf(settings);
        sources.syncMenuBarHelper = std::move(sync);
        sources.updater = updates.updater.get();
        screen = new SettingsRootsView(std::move(sources));
        settings.root->layout()->setContentsMargins(0, 0, 0, 0);
        settings.place(screen, size);
    }

    void resize(QSize size)
    {
        settings.root->resize(size);
        DesignTest::settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DesignTest::settle();
    }
};

} // namespace

TEST(SettingsRootsView, TheBreakpointAndTheColumnWidthRule)
{
    EXPECT_TRUE(SettingsRootsView::isWide(820));
    EXPECT_FALSE(SettingsRootsView::isWide(819.5));
    EXPECT_DOUBLE_EQ(SettingsRootsView::columnWidth(820), 380);
    EXPECT_DOUBLE_EQ(SettingsRootsView::columnWidth(1000), 470);
    EXPECT_DOUBLE_EQ(SettingsRootsView::columnWidth(821), 380.5);
    EXPECT_DOUBLE_EQ(SettingsRootsView::columnWidth(300), 350) << "the lower bound of the rule";
}

TEST(SettingsRootsView, WideLayoutHasTwoRowsOfTwoCardsOfEqualHeight)
{
    RootsScreenFixture fixture({1000, 4000});
    SettingsRootsView* screen = fixture.screen;
    ASSERT_TRUE(screen->isWide());
    ASSERT_FALSE(screen->scrollArea()->verticalScrollBar()->isVisible());
    for (QWidget* card : screen->cards())
        EXPECT_EQ(card->width(), 470);
    const auto cards = screen->cards();
    EXPECT_EQ(cards[0]->height(), cards[1]->height()) << "the shorter card stretches to the taller one";
    EXPECT_EQ(cards[2]->height(), cards[3]->height());
    EXPECT_EQ(cards[0]->mapTo(screen, QPoint()).y(), cards[1]->mapTo(screen, QPoint()).y());
    EXPECT_LT(cards[0]->mapTo(screen, QPoint()).x(), cards[1]->mapTo(screen, QPoint()).x());
    EXPECT_GT(cards[2]->mapTo(screen, QPoint()).y(), cards[0]->mapTo(screen, QPoint()).y());
    EXPECT_EQ(cards[0]->mapTo(screen, QPoint()), QPoint(22, 16));
    EXPECT_EQ(cards[1]->mapTo(screen, QPoint()).x(), 22 + 470 + 16);
}

TEST(SettingsRootsView, NarrowLayoutStacksTheCardsInReadingOrderAndScrolls)
{
    RootsScreenFixture fixture({700, 700});
    SettingsRootsView* screen = fixture.screen;
    ASSERT_FALSE(screen->isWide());
    int previous = -1;
    for (QWidget* card : screen->cards()) {
        const int y = card->mapTo(screen->scrollArea()->widget(), QPoint()).y();
        EXPECT_GT(y, previous);
        previous = y;
        EXPECT_EQ(card->mapTo(screen->scrollArea()->widget(), QPoint()).x(), 22);
    }
    EXPECT_TRUE(screen->scrollArea()->verticalScrollBar()->isVisible()) << "the whole screen scrolls as one";
}

TEST(SettingsRootsView, EveryTextGetsTheRoomItNeedsInBothLayoutsAndLanguages)
{
    for (const AppLanguage language : AppLanguage::allCases()) {
        for (const QSize size : {QSize(700, 3000), QSize(820, 3000), QSize(900, 3000)}) {
            RootsScreenFixture fixture(size);
            fixture.settings.showLanguage(language);
            drainPostedEvents(); // the relayout the new texts ask for
            QCoreApplication::processEvents();
            SCOPED_TRACE(language.rawValue().toStdString() + " " + std::to_string(size.width()));
            expectTextsFit(*fixture.screen);
        }
    }
}

TEST(SettingsRootsView, CrossingTheBreakpointMakesTheCardsAnew)
{
    RootsScreenFixture fixture({1000, 3000});
    QPointer<QWidget> wideCard = fixture.screen->developerCard();
    fixture.resize({800, 3000});
    EXPECT_FALSE(fixture.screen->isWide());
    EXPECT_FALSE(wideCard) << "the old cards are gone";
    ASSERT_TRUE(fixture.screen->developerCard());
    EXPECT_FALSE(fixture.screen->developerCard()->findChild<StaggeredAppearModifier*>()) << "the narrow layout does not fade";
    fixture.resize({1200, 3000});
    EXPECT_TRUE(fixture.screen->isWide());
    EXPECT_EQ(fixture.screen->storageCard()->width(), (1200 - 44 - 16) / 2);
}

// A press on the language picker holds the page's height while the texts reflow; cards made anew
// (the window crossed the breakpoint meanwhile) take the picker with them, and the hold with it.
TEST(SettingsRootsView, CardsMadeAnewEndTheHoldOfTheLanguagePicker)
{
    RootsScreenFixture fixture({1000, 600});
    auto* picker = fixture.screen->findChild<SettingsLanguagePicker*>();
    ASSERT_TRUE(picker);
    QWidget* content = fixture.screen->scrollArea()->widget();
    QTest::mousePress(picker->segment(AppLanguage::vietnamese), Qt::LeftButton);
    EXPECT_GT(content->minimumHeight(), 0) << "the press holds the page";
    fixture.resize({800, 600});
    EXPECT_FALSE(fixture.screen->isWide());
    EXPECT_EQ(content->minimumHeight(), 0);
}

TEST(SettingsRootsView, RowsFadeInOneAfterTheOtherUnlessMotionIsReduced)
{
    {
        RootsScreenFixture fixture({1000, 3000});
        const auto* first = fixture.screen->developerCard()->findChild<StaggeredAppearModifier*>();
        const auto* second = fixture.screen->updatesCard()->findChild<StaggeredAppearModifier*>();
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->index(), 1);
        EXPECT_EQ(second->index(), 2);
    }
    RootsScreenFixture reduced({1000, 3000}, true);
    for (QWidget* card : reduced.screen->cards()) {
        const auto* fade = card->findChild<StaggeredAppearModifier*>();
        ASSERT_TRUE(fade);
        EXPECT_EQ(fade->opacity(), 1.0) << "visible from the first frame";
    }
}

TEST(SettingsRootsView, TheMenuBarCardStandsSecondAndSynchronisesTheHelperItWasGiven)
{
    std::vector<bool> syncs;
    RootsScreenFixture fixture({1000, 3000}, false, [&syncs](bool visible) { syncs.push_back(visible); });
    SettingsMenuBarCard* card = fixture.screen->menuBarCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(fixture.screen->cards()[1], card);
    press(card->showInMenuBarRow()->toggle());
    EXPECT_EQ(syncs, std::vector<bool>{false});
    EXPECT_FALSE(fixture.settings.monitor->isMenuBarEnabled());
}
