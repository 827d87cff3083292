/*
 * Checks the welcome widgets as they are shown: the capacity footer at several widths, the welcome
 * view with and without a volume, and the quick access card as the list of applications changes.
 * Texts and visibility are read back through the widgets' accessors. Size changes are followed by
 * a settle, and most store changes by finishing the event turn, before the result is read. Stores
 * are declared ahead of the widgets that point to them, so that they are destroyed after them.
 */
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Design/TextFit.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"
#include "NimbraApp/Views/Overview/QuickAccessSafetyCard.h"
#include "NimbraApp/Views/Overview/WelcomeCapacityFooter.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// The name and the file system given here come back in the texts below, as "Home Disk" and "Local
// ext4".
const VolumeIdentity diskIdentity = VolumeIdentity::fromMount(QStringLiteral("Home Disk"), QStringLiteral("/home"), QStringLiteral("ext4"));
} // namespace

TEST(WelcomeCapacityFooter, FiguresTakeTwoRowsWhenOneDoesNotFit)
{
    ScopedLocale locale;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    // Adding the footer to the layout makes the window its parent, so the window on the stack
    // deletes it.
    auto* footer = new WelcomeCapacityFooter({500 * GB, 200 * GB, 0}, false, diskIdentity);
    layout->addWidget(footer);
    window.resize(600, 200);
    window.show();
    DesignTest::settle();
    EXPECT_TRUE(footer->figuresOnOneRow());
    EXPECT_EQ(footer->figureTexts(), (QStringList{QStringLiteral("300 GB Used"), QStringLiteral("200 GB Free"),
                                                  QStringLiteral("500 GB Total")}));
    // Too narrow for three figures side by side, so they have to break into a second row.
    window.resize(150, 300);
    DesignTest::settle();
    EXPECT_FALSE(footer->figuresOnOneRow());

    // The same widget takes a volume with a reserve, which adds a fourth figure. The width grows
    // to 900 so that four fit, which also shows that the footer returns to one row after having
    // broken into two.
    footer->setVolume({268 * GB, 42 * GB, 0, 166 * GB}, false);
    window.resize(900, 200);
    DesignTest::settle();
    EXPECT_EQ(footer->figureTexts(), (QStringList{QStringLiteral("60 GB Used"), QStringLiteral("42 GB Free"),
                                                  QStringLiteral("166 GB Reserved for the system"), QStringLiteral("268 GB Total")}));
    EXPECT_TRUE(footer->figuresOnOneRow());
}

// Beside the low-space badge the readiness line wraps rather than lose its end, in either language.
TEST(WelcomeCapacityFooter, TheReadinessLineIsNeverCutBesideTheLowSpaceBadge)
{
    ScopedLocale locale;
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        // Each language gets a window of its own, with the language installed before the footer is
        // created.
        QWidget window;
        DesignEnvironment::install(&window)->setLanguage(language);
        auto* layout = new QVBoxLayout(&window);
        // The low-space flag is passed explicitly to bring up the badge, which competes with the
        // readiness line for the width of 420.
        layout->addWidget(new WelcomeCapacityFooter({500 * GB, 2 * GB, 0}, true, diskIdentity));
        window.resize(420, 300);
        window.show();
        DesignTest::settle();
        const auto cuts = TextFit::cutTexts(window);
        EXPECT_TRUE(cuts.empty()) << TextFit::describe(cuts);
        // Elided lines are checked on their own, by comparing what is drawn with the full text.
        // The conversion to std::string makes a failed comparison readable.
        for (const ElidedTextLine* line : window.findChildren<ElidedTextLine*>())
            EXPECT_EQ(line->shownText().toStdString(), line->text().toStdString()) << "elided, with no tooltip to read it whole";
        // Makes sure the badge was really there; without it the line would have had room and the
        // checks above would prove nothing.
        EXPECT_TRUE(window.findChild<CapsuleLabel*>()->isVisible());
    }
}

TEST(OverviewWelcomeView, NamesTheRealVolumeAndLeavesTheFooterOutWithoutOne)
{
    ScopedLocale locale;
    OverviewStoreFixture withVolume;
    OverviewSources sources;
    sources.volumeIdentity = diskIdentity;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* welcome = new OverviewWelcomeView(&withVolume.store(), sources, {}, {});
    layout->addWidget(welcome);
    window.resize(1000, 800);
    window.show();
    // The free and total figures come from the store's volume and the disk name from the sources,
    // which is why the name survives when the volume is removed below.
    EXPECT_EQ(welcome->badgeText(), QStringLiteral("Home Disk · 180 GB FREE OF 500 GB"));
    EXPECT_TRUE(welcome->subtitleText().startsWith(QStringLiteral("See how much disk space")));
    EXPECT_EQ(welcome->quickAccessCard()->volumeTagText(), QStringLiteral("Local ext4"));
    ASSERT_NE(welcome->capacityFooter(), nullptr);

    withVolume->setVolume(std::nullopt);
    // The view reacts to the store once the turn has finished. The footer is then gone and not
    // just hidden, so a pointer to it must not be kept across such a change.
    finishTurn();
    EXPECT_EQ(welcome->capacityFooter(), nullptr);
    EXPECT_EQ(welcome->badgeText(), QStringLiteral("Home Disk · READY TO SCAN"));
}

TEST(OverviewWelcomeView, WarningsShowOnlyAfterAnEmptyResult)
{
    OverviewStoreFixture fixture;
    // A category without candidates but with one warning: there is something to list, yet nothing
    // to clean.
    fixture->setCategories({makeSummary(CleanupCategoryKind::appCaches, {}, {QStringLiteral("Cannot read /x: Permission denied")})});
    finishTurn();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* welcome = new OverviewWelcomeView(&fixture.store(), {}, {}, {});
    layout->addWidget(welcome);
    window.show();
    // Visibility is asked relative to the window, so the answer depends on the widgets in between
    // and not on whether the window is on screen.
    EXPECT_FALSE(welcome->warnings()->isVisibleTo(&window)) << "the welcome hero never lists warnings";
    // Setting the second flag on the existing view brings the warnings up at once, without another
    // change in the store.
    welcome->setFlags({false, true, false});
    EXPECT_TRUE(welcome->warnings()->isVisibleTo(&window));
}

// The applications row follows the uninstaller's list: the hint while it is loading or empty, the
// count and size once listed, in the interface language; Manage opens the uninstaller.
TEST(QuickAccessSafetyCard, ApplicationsSummaryFollowsTheInstalledList)
{
    ScopedLocale locale;
    OverviewStoreFixture fixture;
    CleanerStore& store = fixture.store();
    int opened = 0;
    // The click callback captures the counter by reference, so the counter is declared before the
    // card and outlives it.
    QuickAccessSafetyCard card(&store, diskIdentity, [&] { ++opened; }, {});
    const QString hint = QStringLiteral("Uninstall apps and the files they leave behind");
    EXPECT_EQ(card.appsSubtitleText(), hint);

    UninstallerState state;
    // Loading is tested with an empty list, the state in which a count would wrongly read as zero
    // applications.
    state.isLoadingApps = true;
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(card.appsSubtitleText(), hint) << "loading";

    state.isLoadingApps = false;
    // Two records of 9 and 3 GB give "2 installed · 12 GB".
    state.installedApps = {makeApp(QStringLiteral("Editor"), 9 * GB), makeApp(QStringLiteral("Player"), 3 * GB)};
    store.setUninstaller(state);
    finishTurn();
    EXPECT_EQ(card.appsSubtitleText(), QStringLiteral("2 installed · 12 GB"));

    // Only the language changes here, so the card has to rewrite the summary from the list it
    // already follows.
    DesignEnvironment::install(&card)->setLanguage(AppLanguage::vietnamese);
    finishTurn();
    EXPECT_EQ(card.appsSubtitleText(), QStringLiteral("2 đã cài · 12 GB"));

    // A default state has no applications, so the hint returns, now in Vietnamese because the
    // language set above stays in force.
    store.setUninstaller(UninstallerState{});
    finishTurn();
    EXPECT_EQ(card.appsSubtitleText(), QStringLiteral("Gỡ ứng dụng và các tệp chúng để lại")) << "a released list";

    card.manageButton()->click();
    EXPECT_EQ(opened, 1);
}
