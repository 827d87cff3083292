// No text of the main window is cut off, from the smallest window size up, in both languages: each
// label's text is measured with its font against the room its widget gives it.

#include "ScreenWindow.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Design/TextFit.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/ElidedTextBlock.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/MainWindow/MainSidebarView.h"
#include "NimbraApp/Views/MainWindow/SidebarItemRow.h"
#include "NimbraApp/Views/Overview/OverviewDashboard.h"
#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"
#include "NimbraApp/Views/Overview/QuickAccessSafetyCard.h"
#include "NimbraApp/Views/Overview/StorageOverviewView.h"

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;
using S = SafetyLevel;
constexpr std::int64_t fixtureMB = OverviewStoreFixture::MB;

struct FitCase {
    AppLanguage language;
    QSize size;
};

std::string caseName(const FitCase& c)
{
    return QStringLiteral("%1 %2x%3").arg(c.language.rawValue()).arg(c.size.width()).arg(c.size.height()).toStdString();
}

// The smallest window, the size it opens at and a large one: the Overview's cards sit side by side
// from the middle size on, where they are narrowest.
const std::vector<FitCase>& cases()
{
    static const std::vector<FitCase> all = [] {
        std::vector<FitCase> made;
        for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese})
            for (const QSize size : {QSize(960, 620), QSize(1180, 760), QSize(1600, 1000)})
                made.push_back({language, size});
        return made;
    }();
    return all;
}

std::unique_ptr<ScreenWindow> shownWindow(const FitCase& c)
{
    auto window = std::make_unique<ScreenWindow>(c.language);
    window->view->resize(c.size);
    window->view->show();
    DesignTest::settle();
    return window;
}

// The first results of a scan: one small safe item, so one short pill and a short Clean button.
std::vector<CleanupCategorySummary> firstResults()
{
    return {makeSummary(K::appCaches, {makeCandidate(K::appCaches, 1'100 * 1000, S::safe, true, QStringLiteral("cache"))})};
}

// Results that change while the Overview is on screen, as when the next scan step completes: a
// second pill appears and the texts grow in place.
std::vector<CleanupCategorySummary> laterResults()
{
    return {makeSummary(K::appCaches, {makeCandidate(K::appCaches, 111'100 * 1000, S::safe, true, QStringLiteral("cache"))}),
            makeSummary(K::appLogs, {makeCandidate(K::appLogs, 1'100 * 1000, S::caution, false, QStringLiteral("old.log"))}),
            makeSummary(K::largeFiles, {makeCandidate(K::largeFiles, 331'400 * 1000, S::caution, false, QStringLiteral("movie.mkv"))})};
}

// A well-stocked system, every application ticked: a three-digit application count on the
// quick-access card and a three-digit size on the sidebar's selection badge.
UninstallerState manyInstalledApps()
{
    UninstallerState state;
    for (int i = 0; i < 248; ++i) {
        state.installedApps.push_back(makeApp(QStringLiteral("App %1").arg(i), 497'600 * fixtureMB));
        state.batchSelectedAppKeys.insert(state.installedApps.back().pathKey);
    }
    return state;
}

} // namespace

TEST(MainWindowTextFit, WelcomeModulesAndSidebar)
{
    for (const FitCase& c : cases()) {
        auto window = shownWindow(c);
        window->store->setUninstaller(manyInstalledApps());
        DesignTest::settle();
        const auto* dashboard = qobject_cast<OverviewDashboard*>(window->view->currentScreen());
        ASSERT_NE(dashboard, nullptr);
        const QuickAccessSafetyCard* quickAccess = dashboard->welcome()->quickAccessCard();
        ASSERT_NE(quickAccess, nullptr);
        EXPECT_TRUE(quickAccess->modulesTitleText().startsWith(QStringLiteral("13 "))) << "every module is listed";
        EXPECT_EQ(quickAccess->findChildren<ElidedTextBlock*>().size(), 3u);
        EXPECT_EQ(window->view->sidebar()->findChildren<SidebarItemRow*>().size(), 16u) << "overview, 13 categories, apps, settings";
        EXPECT_TRUE(quickAccess->appsSubtitleText().startsWith(QStringLiteral("248 ")));
        const auto* apps = window->view->sidebar()->row(SidebarItem::category(K::appUninstaller));
        EXPECT_EQ(SidebarItemRow::trailingReadout(apps->content()).kind, SidebarItemRow::ReadoutKind::selectionBadge);
        EXPECT_TRUE(SidebarItemRow::trailingReadout(apps->content()).text.startsWith(QStringLiteral("123"))) << "123.4 GB";
        const auto cuts = TextFit::cutTexts(*window->view);
        EXPECT_TRUE(cuts.empty()) << caseName(c) << "\n" << TextFit::describe(cuts);
    }
}

TEST(MainWindowTextFit, OverviewPillsAndCleanButtonAfterTheResultsChange)
{
    for (const FitCase& c : cases()) {
        auto window = shownWindow(c);
        window->showResults(firstResults());
        DesignTest::settle();
        window->showResults(laterResults());
        DesignTest::settle();
        const auto* dashboard = qobject_cast<OverviewDashboard*>(window->view->currentScreen());
        ASSERT_NE(dashboard, nullptr);
        ASSERT_NE(dashboard->storage(), nullptr);
        EXPECT_EQ(dashboard->storage()->pillTexts().size(), 2) << "safe and caution pills";
        EXPECT_TRUE(dashboard->storage()->reviewButton()->isEnabled());
        const auto cuts = TextFit::cutTexts(*window->view);
        EXPECT_TRUE(cuts.empty()) << caseName(c) << "\n" << TextFit::describe(cuts);
    }
}

TEST(MainWindowTextFit, CategoryAndSettingsScreens)
{
    for (const FitCase& c : cases()) {
        auto window = shownWindow(c);
        window->showResults(OverviewStoreFixture::sampleResults());
        for (const SidebarItem& item : {SidebarItem::category(K::appCaches), SidebarItem::category(K::largeFiles),
                                        SidebarItem::category(K::trash), SidebarItem::settings()}) {
            window->view->setSelection(item);
            DesignTest::settle();
            const auto cuts = TextFit::cutTexts(*window->view);
            EXPECT_TRUE(cuts.empty()) << caseName(c) << " " << item.debugName().toStdString() << "\n" << TextFit::describe(cuts);
        }
    }
}
