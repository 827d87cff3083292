#include "NimbraAppTests/ViewModels/StoreRunSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Health/HealthSnapshots.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Health/HardwareHealthCard.h"
#include "NimbraApp/Views/Health/HealthAppsRow.h"
#include "NimbraApp/Views/Health/HealthColumnHeader.h"
#include "NimbraApp/Views/Health/HealthMetricGrid.h"
#include "NimbraApp/Views/Health/RadialArcGaugeView.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Options = HardwareHealthCard::Options;

// The card in a window of its own over a store the test builds; motion is reduced so gauges show
// their values at once.
struct CardHost {
    explicit CardHost(CleanerStore& store, Options options = {true, true, false}, bool withOpenApps = true)
    {
        DesignTest::useInterfaceFont();
        environment = DesignEnvironment::install(&window);
        environment->setAccessibility({true, false, false});
        auto* layout = new QVBoxLayout(&window);
        std::function<void()> onOpenApps;
        if (withOpenApps)
            onOpenApps = [this] { ++openedApps; };
        card = new HardwareHealthCard(&store, options, onOpenApps, [this] { return apps; }, &window);
        layout->addWidget(card);
        window.resize(560, 700);
        window.show();
        drainPostedEvents();
    }

    [[nodiscard]] bool shows(const QWidget* part) const { return part != nullptr && part->isVisibleTo(card); }

    [[nodiscard]] QString batteryBadge() const
    {
        return card->batteryColumnView()->findChild<HealthColumnHeader*>()->badge()->text();
    }

    ScopedLocale locale;
    QWidget window;
    DesignEnvironment* environment = nullptr;
    HardwareHealthCard* card = nullptr;
    WelcomeCardsModel::InstalledApps apps;
    int openedApps = 0;
};

// A store whose hardware-health readings each wait for the test and then give `next`.
struct GatedHealth {
    struct Shared {
        std::mutex mutex;
        std::shared_ptr<ThreadGate> gate = std::make_shared<ThreadGate>();
        std::vector<bool> forced;
        HardwareHealthSnapshot next = *HealthSnapshots::healthy().snapshot;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    RunFixture fixture;
    std::unique_ptr<CleanerStore> store;

    GatedHealth()
    {
        fixture.services.hardwareHealth = [shared = shared](bool force) {
            std::shared_ptr<ThreadGate> gate;
            {
                std::lock_guard lock(shared->mutex);
                shared->forced.push_back(force);
                gate = shared->gate;
            }
            gate->wait();
            std::lock_guard lock(shared->mutex);
            return shared->next;
        };
        store = fixture.make();
    }

    // Lets the reading under way finish, once it has begun to wait; the next one waits again.
    [[nodiscard]] bool release()
    {
        std::shared_ptr<ThreadGate> gate;
        {
            std::lock_guard lock(shared->mutex);
            gate = shared->gate;
        }
        if (!waitUntil([&] { return gate->arrived() > 0; }))
            return false;
        std::lock_guard lock(shared->mutex);
        shared->gate = std::make_shared<ThreadGate>();
        gate->open();
        return true;
    }

    [[nodiscard]] std::vector<bool> forced() const
    {
        std::lock_guard lock(shared->mutex);
        return shared->forced;
    }
};

BatteryStatus batteryWithoutHealth() { return BatteryStatus(0.6, false, true); }

} // namespace

TEST(HardwareHealthCard, EachReadingShowsItsOwnStateAndNeverABlankCard)
{
    struct Case {
        const char* name;
        HardwareHealthState state;
        bool loading;
        bool message;
        std::optional<QString> pill;
        bool ssdGauge;
        bool batteryGauge;
        std::size_t quickFigures;
    };
    const Case cases[] = {
        {"first reading", HealthSnapshots::loading(), true, false, std::nullopt, false, false, 0},
        {"nothing read yet", {}, false, true, std::nullopt, false, false, 0},
        {"no sensors", HealthSnapshots::none(), false, true, std::nullopt, false, false, 0},
        {"healthy laptop", HealthSnapshots::healthy(), false, false, QStringLiteral("Optimal"), true, true, 4},
        {"worn battery", HealthSnapshots::wornBattery(), false, false, QStringLiteral("Critical"), true, true, 4},
        {"failing desktop drive", HealthSnapshots::failingSsd(), false, false, QStringLiteral("Critical"), true, false, 3},
        {"battery without health", {HealthSnapshots::snapshot(std::nullopt, batteryWithoutHealth()), false}, false, false,
         QStringLiteral("Optimal"), false, true, 0},
    };
    OverviewStoreFixture fixture;
    CardHost host(fixture.store());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixture->setHardwareHealth(c.state);
        drainPostedEvents();
        EXPECT_EQ(host.shows(host.card->loadingRow()), c.loading);
        EXPECT_EQ(host.shows(host.card->messageLabel()), c.message);
        if (c.message) {
            EXPECT_EQ(host.card->messageLabel()->text(), QStringLiteral("Hardware health sensors are unavailable on this computer."));
        }
        EXPECT_EQ(host.shows(host.card->statusPill()), c.pill.has_value());
        EXPECT_EQ(host.shows(host.card->detailsToggle()), c.pill.has_value());
        if (c.pill) {
            EXPECT_EQ(host.card->statusPill()->text(), *c.pill);
        }
        EXPECT_EQ(host.shows(host.card->ssdGauge()), c.ssdGauge);
        EXPECT_EQ(host.shows(host.card->batteryGauge()), c.batteryGauge);
        EXPECT_EQ(host.card->quickGrid() ? host.card->quickGrid()->items().size() : 0u, c.quickFigures);
        EXPECT_EQ(host.shows(host.card->quickGrid()), c.quickFigures > 0);
        EXPECT_TRUE(host.shows(host.card->appsRowView()));
    }
}

TEST(HardwareHealthCard, TheQuickFiguresShowOnlyWhereTheHostAsksForThem)
{
    OverviewStoreFixture fixture;
    fixture->setHardwareHealth(HealthSnapshots::healthy());
    CardHost host(fixture.store(), {false, false, false});
    EXPECT_FALSE(host.card->quickGrid());
    EXPECT_FALSE(host.card->appsRowView());
    EXPECT_EQ(host.card->titleText(), QStringLiteral("Hardware Health"));
    EXPECT_TRUE(host.shows(host.card->ssdGauge()));
}

TEST(HardwareHealthCard, TheRefreshButtonForcesAReadingAndTheHeldGaugesStayMeanwhile)
{
    GatedHealth health;
    CardHost host(*health.store);
    health.store->refreshHardwareHealth(false);
    drainPostedEvents();
    EXPECT_TRUE(host.shows(host.card->loadingRow())) << "the first reading";
    EXPECT_FALSE(host.card->refreshButton()->isEnabled());
    ASSERT_TRUE(health.release());
    ASSERT_TRUE(waitUntil([&] { return host.card->ssdGauge() != nullptr; }));
    EXPECT_TRUE(host.card->refreshButton()->isEnabled());
    EXPECT_EQ(host.card->refreshButton()->toolTip(), QStringLiteral("Refresh disk and battery health"));
    EXPECT_EQ(host.card->refreshButton()->accessibleName(), QStringLiteral("Refresh hardware health"));

    QPointer<RadialArcGaugeView> battery = host.card->batteryGauge();
    {
        std::lock_guard lock(health.shared->mutex);
        health.shared->next = *HealthSnapshots::wornBattery().snapshot;
    }
    host.card->refreshButton()->click();
    drainPostedEvents();
    ASSERT_TRUE(waitUntil([&] { return health.forced().size() == 2; }));
    EXPECT_EQ(health.forced(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(host.card->refreshButton()->isEnabled());
    EXPECT_FALSE(host.shows(host.card->loadingRow())) << "a reading over a held one keeps it on show";
    EXPECT_TRUE(host.shows(host.card->batteryGauge()));
    ASSERT_TRUE(health.release());
    ASSERT_TRUE(waitUntil([&] { return host.card->refreshButton()->isEnabled(); }));
    EXPECT_EQ(host.card->batteryGauge(), battery) << "the same tile moves on to the new value";
    EXPECT_EQ(host.card->batteryGauge()->content().valueText, QStringLiteral("76%"));
}

TEST(HardwareHealthCard, DetailsOpenOnTheToggleAndStayOpenAcrossReadings)
{
    OverviewStoreFixture fixture;
    fixture->setHardwareHealth(HealthSnapshots::healthy());
    CardHost host(fixture.store());
    EXPECT_EQ(host.card->detailsToggle()->text(), QStringLiteral("Details"));
    host.card->detailsToggle()->click();
    drainPostedEvents();
    EXPECT_TRUE(host.card->showDetails());
    EXPECT_EQ(host.card->detailsToggle()->text(), QStringLiteral("Summary"));
    EXPECT_EQ(host.card->detailsToggle()->symbol(), QStringLiteral("chevron.up"));
    EXPECT_FALSE(host.card->quickGrid()) << "details replace the quick figures";
    ASSERT_TRUE(host.shows(host.card->ssdColumnView()));
    ASSERT_TRUE(host.shows(host.card->batteryColumnView()));
    const auto rules = host.card->detailsView()->findChildren<DividerLine*>();
    ASSERT_EQ(rules.size(), 1) << "a rule between the two columns";
    host.environment->setAccessibility({true, false, true});
    EXPECT_EQ(rules.front()->color(), ThemeSurface::borderStrong()) << "strong under increased contrast";
    host.environment->setAccessibility({true, false, false});
    EXPECT_EQ(host.card->ssdColumnView()->findChild<HealthMetricGrid*>()->rowCount(), 4);

    fixture->setHardwareHealth({HealthSnapshots::snapshot(std::nullopt, batteryWithoutHealth()), true});
    drainPostedEvents();
    EXPECT_FALSE(host.card->ssdColumnView());
    EXPECT_EQ(host.batteryBadge(), QStringLiteral("Reading…"));
    EXPECT_FALSE(host.card->batteryColumnView()->findChild<HealthMetricGrid*>());
    fixture->setHardwareHealth({HealthSnapshots::snapshot(std::nullopt, batteryWithoutHealth()), false});
    drainPostedEvents();
    EXPECT_EQ(host.batteryBadge(), QStringLiteral("Unavailable"));

    fixture->setHardwareHealth(HealthSnapshots::none());
    drainPostedEvents();
    EXPECT_FALSE(host.shows(host.card->detailsToggle()));
    fixture->setHardwareHealth(HealthSnapshots::failingSsd());
    drainPostedEvents();
    EXPECT_TRUE(host.card->showDetails()) << "the choice outlives readings without data";
    EXPECT_TRUE(host.shows(host.card->ssdColumnView()));
    EXPECT_TRUE(host.card->detailsView()->findChildren<DividerLine*>().isEmpty());
    const QStringList texts = [&] {
        QStringList all;
        for (const QLabel* label : host.card->ssdColumnView()->findChildren<QLabel*>())
            all << label->text();
        return all;
    }();
    EXPECT_TRUE(texts.contains(QStringLiteral("Available spare capacity below threshold. NVM subsystem reliability degraded. "
                                              "Media integrity errors detected. Drive endurance below 20%.")));

    host.card->detailsToggle()->click();
    drainPostedEvents();
    EXPECT_FALSE(host.card->detailsView());
    EXPECT_EQ(host.card->quickGrid()->rowCount(), 2) << "three figures: the second row has one cell";
}

TEST(HardwareHealthCard, TextsFollowTheInterfaceLanguage)
{
    OverviewStoreFixture fixture;
    CardHost host(fixture.store());
    host.environment->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(host.card->titleText(), QStringLiteral("Sức khỏe phần cứng & Ứng dụng"));
    EXPECT_EQ(host.card->messageLabel()->text(), QStringLiteral("Không đọc được cảm biến sức khỏe phần cứng trên máy tính này."));
    EXPECT_EQ(host.card->refreshButton()->toolTip(), QStringLiteral("Làm mới thông số ổ đĩa và pin"));
    fixture->setHardwareHealth(HealthSnapshots::wornBattery());
    drainPostedEvents();
    EXPECT_EQ(host.card->statusPill()->text(), QStringLiteral("Nghiêm trọng"));
    EXPECT_EQ(host.card->detailsToggle()->text(), QStringLiteral("Chi tiết"));
    EXPECT_EQ(host.card->batteryGauge()->content().microLabel, QStringLiteral("PIN"));
    EXPECT_EQ(host.card->appsRowView()->titleText(), QStringLiteral("Ứng dụng & Tệp sót lại"));
    host.environment->setLanguage(AppLanguage::english);
    EXPECT_EQ(host.card->batteryGauge()->content().microLabel, QStringLiteral("BATTERY"));
}

TEST(HardwareHealthCard, TheAppsRowOpensTheUninstallerAndCountsWhatItHasListed)
{
    OverviewStoreFixture fixture;
    CardHost host(fixture.store());
    HealthAppsRow* row = host.card->appsRowView();
    EXPECT_EQ(row->subtitleText(), QStringLiteral("Find apps & leftovers in your home folder"));
    ASSERT_TRUE(row->manageButton());
    row->manageButton()->click();
    EXPECT_EQ(host.openedApps, 1);

    host.apps = {3, 2'500'000'000};
    host.card->hide();
    host.card->show();
    EXPECT_EQ(row->subtitleText(), QStringLiteral("3 installed · 2.5 GB")) << "read again each time the card is shown";

    host.apps = {4, 3'000'000'000};
    UninstallerState reloading;
    reloading.isLoadingApps = true;
    fixture->setUninstaller(reloading);
    drainPostedEvents();
    EXPECT_EQ(row->subtitleText(), QStringLiteral("4 installed · 3 GB")) << "read again when the uninstaller's lists change";

    OverviewStoreFixture other;
    CardHost withoutCallback(other.store(), {false, true, false}, false);
    EXPECT_FALSE(withoutCallback.card->appsRowView()->manageButton());
}
