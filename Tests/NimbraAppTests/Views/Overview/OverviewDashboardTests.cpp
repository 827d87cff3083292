#include "NimbraAppTests/ViewModels/StoreRunSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Platform/VolumeIdentityProbe.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Design/DockerNoteCard.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Overview/OverviewDashboard.h"
#include "NimbraApp/Views/Overview/OverviewWelcomeView.h"
#include "NimbraApp/Views/Overview/ProportionalTreemapView.h"
#include "NimbraApp/Views/Overview/QuickAccessSafetyCard.h"
#include "NimbraApp/Views/Overview/ScanProgressCard.h"
#include "NimbraApp/Views/Overview/StorageOverviewView.h"
#include "NimbraCore/Models/Hardware/HardwareHealthSnapshot.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;
using DashboardScreen = OverviewDashboardModel::Screen;

struct OpenedDashboard {
    K kind;
    std::optional<QUuid> candidate;
    friend bool operator==(const OpenedDashboard&, const OpenedDashboard&) = default;
};

// The dashboard in a window over a store the test builds, with a stand-in hardware-health card
// that records the options it was made with.
class DashboardHost {
public:
    explicit DashboardHost(CleanerStore& store, QSize size = {1000, 800})
    {
        OverviewActions actions;
        actions.onOpen = [this](K kind, std::optional<QUuid> id) { opened.push_back({kind, id}); };
        actions.onReview = [this] { ++reviews; };
        actions.onOpenSettings = [this] { ++settings; };
        OverviewSources sources;
        sources.makeHardwareHealthCard = [this](const OverviewDashboardModel::HealthCardOptions& options,
                                                std::function<void()> onOpenApps) {
            healthOptions.push_back(options);
            openApps = std::move(onOpenApps);
            auto* card = new CardSurface(options.fillsHeight);
            card->setContent(new QLabel(QStringLiteral("health")));
            return card;
        };
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        dashboard = new OverviewDashboard(&store, actions, sources);
        layout->addWidget(dashboard);
        window.resize(size);
        window.show();
        DesignTest::settle();
    }

    ScopedLocale locale;
    QWidget window;
    OverviewDashboard* dashboard = nullptr;
    std::vector<OpenedDashboard> opened;
    int reviews = 0;
    int settings = 0;
    std::vector<OverviewDashboardModel::HealthCardOptions> healthOptions;
    std::function<void()> openApps;
};

CleanupCategorySummary cachesOf(std::int64_t bytes)
{
    return makeSummary(K::appCaches, {makeCandidate(K::appCaches, bytes, SafetyLevel::safe, true, "cache")});
}

} // namespace

TEST(OverviewDashboard, AFirstScanGoesFromTheWelcomePageToTheResults)
{
    RunFixture fixture;
    const auto health = std::make_shared<std::atomic<int>>(0);
    fixture.services.hardwareHealth = [health](bool) {
        ++*health;
        return HardwareHealthSnapshot{};
    };
    const auto firstGate = std::make_shared<ThreadGate>();
    fixture.services.scanSteps = {
        fakeStep("caches", [firstGate](const ScanProgressHandler&, std::stop_token) {
            firstGate->wait();
            return outputOf({cachesOf(4096)});
        }),
        fakeStep("slow", [](const ScanProgressHandler&, std::stop_token stop) {
            waitForStop(stop);
            return outputOf({});
        }),
    };
    const auto store = fixture.make();
    DashboardHost host(*store);
    EXPECT_TRUE(waitUntil([&] { return *health == 1; })) << "shown: one hardware-health reading";
    EXPECT_EQ(host.dashboard->choice(), (OverviewDashboardModel::Choice{DashboardScreen::welcome, {}}));
    EXPECT_EQ(host.dashboard->welcome()->titleText(), QStringLiteral("Keep your computer\nfast and clean"));

    host.dashboard->welcome()->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return host.dashboard->welcome()->flags().isInitialScan; }));
    EXPECT_TRUE(host.dashboard->welcome()->scanCard()->isVisibleTo(&host.window));
    EXPECT_FALSE(host.dashboard->welcome()->primaryButton()->isEnabled());

    firstGate->open();
    ASSERT_TRUE(waitUntil([&] { return host.dashboard->choice().screen == DashboardScreen::results; }));
    const auto children = host.dashboard->visibleResultChildren();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.front(), host.dashboard->scanCard()) << "the live scan card leads while the scan runs";

    store->scanTask()->cancel();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    drainPostedEvents();
    EXPECT_EQ(host.dashboard->choice().screen, DashboardScreen::results) << "partial results stay on show";
    EXPECT_TRUE(host.dashboard->scanCard()->isHidden());
}

TEST(OverviewDashboard, StopOnTheFirstScanShowsTheStoppedHero)
{
    RunFixture fixture;
    fixture.services.scanSteps = {fakeStep("slow", [](const ScanProgressHandler&, std::stop_token stop) {
        waitForStop(stop);
        return outputOf({});
    })};
    const auto store = fixture.make();
    DashboardHost host(*store);
    OverviewWelcomeView* welcome = host.dashboard->welcome();
    welcome->stopButton()->click();
    EXPECT_FALSE(store->isScanning()) << "Stop without a scan does nothing";

    store->startScan();
    ASSERT_TRUE(waitUntil([&] { return welcome->flags().isInitialScan; }));
    welcome->stopButton()->click();
    ASSERT_TRUE(waitUntil([&] { return scanEnded(*store); }));
    drainPostedEvents();
    EXPECT_EQ(host.dashboard->choice(), (OverviewDashboardModel::Choice{DashboardScreen::welcome, {false, true, true}}));
    EXPECT_EQ(welcome->badgeText(), QStringLiteral("SCAN STOPPED"));
    EXPECT_EQ(welcome->primaryButton()->text(), QStringLiteral("Rescan"));
    EXPECT_FALSE(welcome->scanCard()->isVisibleTo(&host.window));
}

TEST(OverviewDashboard, ResultsHoldTheOptionalCardsOnlyUnderTheirConditions)
{
    OverviewStoreFixture fixture;
    fixture.finishScan({cachesOf(1000)});
    DashboardHost host(fixture.store());
    auto children = host.dashboard->visibleResultChildren();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], host.dashboard->storage());

    fixture->setDockerSize(DockerSizeInfo{10, 20, false, {QStringLiteral("Docker")}});
    finishTurn();
    EXPECT_TRUE(host.dashboard->dockerNote()->isHidden()) << "no note without a host override";
    fixture->setDockerSize(DockerSizeInfo{10, 20, true, {QStringLiteral("Docker")}});
    fixture.setResults({makeSummary(K::appCaches, {makeCandidate(K::appCaches, 1000, SafetyLevel::safe)},
                                    {QStringLiteral("Cannot read /x: Permission denied")})});
    children = host.dashboard->visibleResultChildren();
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0], host.dashboard->dockerNote());
    EXPECT_EQ(children.back(), host.dashboard->warningsCard()) << "the unreadable folders come last";
}

TEST(OverviewDashboard, WidthDecidesTheRowLayoutAndTheHealthCardOptions)
{
    OverviewStoreFixture fixture;
    fixture.finishScan({cachesOf(1000)});
    DashboardHost host(fixture.store(), {860, 700});
    EXPECT_TRUE(host.dashboard->isWide());
    EXPECT_TRUE(host.dashboard->storage()->isWide());
    EXPECT_TRUE(host.dashboard->treemap()->fillsAvailableHeight());
    ASSERT_FALSE(host.healthOptions.empty());
    EXPECT_EQ(host.healthOptions.back(), (OverviewDashboardModel::HealthCardOptions{true, true, true}));
    EXPECT_EQ(host.dashboard->treemap()->y(), host.dashboard->healthCard()->y()) << "side by side";

    host.window.resize(859, 700);
    DesignTest::settle();
    EXPECT_FALSE(host.dashboard->isWide());
    EXPECT_FALSE(host.dashboard->treemap()->fillsAvailableHeight());
    EXPECT_EQ(host.healthOptions.back(), (OverviewDashboardModel::HealthCardOptions{false, true, false}));
    EXPECT_GT(host.dashboard->healthCard()->y(), host.dashboard->treemap()->y()) << "stacked";

    host.openApps();
    EXPECT_EQ(host.opened, (std::vector<OpenedDashboard>{{K::appUninstaller, std::nullopt}}));
}

TEST(OverviewDashboard, WelcomeCardsOpenTheUninstallerAndTheSettings)
{
    OverviewStoreFixture fixture;
    DashboardHost host(fixture.store());
    OverviewWelcomeView* welcome = host.dashboard->welcome();
    welcome->quickAccessCard()->manageButton()->click();
    welcome->quickAccessCard()->scanFolderButton()->click();
    welcome->secondaryButton()->click();
    EXPECT_EQ(host.opened, (std::vector<OpenedDashboard>{{K::appUninstaller, std::nullopt}}));
    EXPECT_EQ(host.settings, 2);
    const VolumeIdentity probed = VolumeIdentityProbe::probe(fixture->services().home.path());
    EXPECT_EQ(welcome->quickAccessCard()->volumeTagText(), probed.localTag(AppLanguage::english)) << "the real volume by default";
}

TEST(OverviewDashboard, ACleanupThatEmptiesEverythingShowsTheCompleteHero)
{
    OverviewStoreFixture fixture;
    fixture.finishScan({cachesOf(1000)});
    DashboardHost host(fixture.store());
    EXPECT_EQ(host.dashboard->choice().screen, DashboardScreen::results);
    fixture.setResults({});
    EXPECT_EQ(host.dashboard->choice(), (OverviewDashboardModel::Choice{DashboardScreen::welcome, {false, true, false}}));
    EXPECT_EQ(host.dashboard->welcome()->badgeText(), QStringLiteral("SCAN COMPLETE"));
}

TEST(OverviewDashboard, SwitchingTheLanguageRewritesTheScreen)
{
    OverviewStoreFixture fixture;
    fixture.finishScan(OverviewStoreFixture::sampleResults());
    DashboardHost host(fixture.store());
    DesignEnvironment* environment = DesignEnvironment::install(&host.window);
    environment->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(host.dashboard->storage()->categoryBadgeText(), QStringLiteral("7 danh mục"));
    EXPECT_EQ(host.dashboard->storage()->selectSafeButton()->text(), QStringLiteral("Chọn an toàn"));
    EXPECT_EQ(host.dashboard->treemap()->canvas()->accessibleName(), QStringLiteral("Bản đồ dung lượng"));
    environment->setLanguage(AppLanguage::english);
    EXPECT_EQ(host.dashboard->storage()->categoryBadgeText(), QStringLiteral("7 categories"));
    EXPECT_EQ(host.dashboard->storage()->pillTexts().front(), QStringLiteral("18.25 GB safe"));
}
