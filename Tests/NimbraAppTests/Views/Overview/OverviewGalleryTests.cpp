// Renders the overview screen in its states (welcome, scanning, results, empty results, banners),
// in English and Vietnamese, to PNG pictures for a visual check. The pictures go to
// $KORVANE_GALLERY_DIR when it is set, else to a temporary folder that is removed afterwards.

#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Health/HealthSnapshots.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/Health/HardwareHealthCard.h"
#include "NimbraApp/Views/Overview/BannerStack.h"
#include "NimbraApp/Views/Overview/OverviewDashboard.h"
#include "NimbraApp/Views/Overview/ProportionalTreemapView.h"
#include "NimbraApp/Views/Overview/StorageOverviewView.h"
#include "NimbraApp/Views/Overview/StorageLegendRow.h"
#include "NimbraApp/Views/Overview/TreemapCanvas.h"

#include <QCoreApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct GalleryScreen {
    std::unique_ptr<LiquidGlassBackdrop> window;
    OverviewDashboard* dashboard = nullptr;
};

GalleryScreen makeScreen(CleanerStore& store, AppLanguage language, QSize size)
{
    GalleryScreen screen;
    screen.window = std::make_unique<LiquidGlassBackdrop>();
    DesignEnvironment::install(screen.window.get())->setLanguage(language);
    auto* column = new QVBoxLayout(screen.window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BannerStack(&store, [] {}, screen.window.get()));
    OverviewSources sources;
    sources.volumeIdentity = VolumeIdentity::fromMount(QStringLiteral("Home Disk"), QStringLiteral("/home"), QStringLiteral("ext4"));
    sources.makeHardwareHealthCard = [&store](const OverviewDashboardModel::HealthCardOptions& options, std::function<void()> onOpenApps) {
        return new HardwareHealthCard(&store, options, std::move(onOpenApps),
                                      [] { return WelcomeCardsModel::InstalledApps{42, 12 * OverviewStoreFixture::GB}; });
    };
    screen.dashboard = new OverviewDashboard(&store, {}, sources, screen.window.get());
    column->addWidget(screen.dashboard, 1);
    screen.window->resize(size);
    return screen;
}

void hoverAt(QWidget* widget, QPointF at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

class OverviewGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignTest::useInterfaceFont();
        folder_ = DesignTest::galleryFolder(scratch_.path());
    }

    void save(GalleryScreen& screen, const QString& name, const std::function<void(GalleryScreen&)>& before = {})
    {
        screen.window->show();
        DesignTest::spin(50);
        if (before)
            before(screen);
        ASSERT_TRUE(DesignTest::settle(*screen.window)) << "cards and bars never came to rest";
        const QImage picture = DesignTest::render(*screen.window);
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }

    void eachLanguage(const std::function<void(AppLanguage, const QString&)>& body)
    {
        body(AppLanguage::english, QStringLiteral("en"));
        body(AppLanguage::vietnamese, QStringLiteral("vi"));
    }

    ScopedLocale locale_;
    QTemporaryDir scratch_;
    QString folder_;
};

} // namespace

TEST_F(OverviewGallery, WelcomeAndScanning)
{
    eachLanguage([&](AppLanguage language, const QString& code) {
        OverviewStoreFixture welcome;
        UninstallerState listed;
        listed.installedApps = {makeApp(QStringLiteral("Editor"), 9 * OverviewStoreFixture::GB),
                                makeApp(QStringLiteral("Player"), 3 * OverviewStoreFixture::GB)};
        welcome->setUninstaller(listed);
        GalleryScreen screen = makeScreen(welcome.store(), language, {1000, 800});
        save(screen, QStringLiteral("welcome-") + code);

        OverviewStoreFixture narrow;
        GalleryScreen narrowScreen = makeScreen(narrow.store(), language, {700, 1100});
        save(narrowScreen, QStringLiteral("welcome-narrow-") + code);

        OverviewStoreFixture scanning;
        scanning.startScanning(OverviewStoreFixture::sampleProgress(QDateTime::currentDateTimeUtc().addSecs(-14)));
        GalleryScreen scanScreen = makeScreen(scanning.store(), language, {1000, 800});
        save(scanScreen, QStringLiteral("scanning-first-") + code);
    });
}

TEST_F(OverviewGallery, Results)
{
    eachLanguage([&](AppLanguage language, const QString& code) {
        OverviewStoreFixture results;
        results.finishScan(OverviewStoreFixture::sampleResults());
        results->selectSafeCleanupPreset();
        finishTurn();
        GalleryScreen screen = makeScreen(results.store(), language, {1000, 900});
        save(screen, QStringLiteral("results-") + code);
        save(screen, QStringLiteral("results-hover-") + code, [](GalleryScreen& s) {
            TreemapCanvas* canvas = s.dashboard->treemap()->canvas();
            hoverAt(canvas, QPointF(60, 60));
            StorageLegendRow* row = s.dashboard->storage()->legendRows().at(1);
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(row, &enter);
        });

        GalleryScreen narrowScreen = makeScreen(results.store(), language, {720, 1500});
        save(narrowScreen, QStringLiteral("results-narrow-") + code);

        // A large movie that is a duplicate too: the legend's duplicates row says where the rest is.
        std::vector<CleanupCategorySummary> overlapping = OverviewStoreFixture::sampleResults();
        for (CleanupCategorySummary& summary : overlapping) {
            for (CleanupCandidate& candidate : summary.candidates) {
                if (candidate.displayName == QLatin1String("holiday.mov") || candidate.displayName == QLatin1String("photos copy"))
                    candidate.identity = ItemIdentity{{5, 5}, S_IFREG, {}};
            }
        }
        OverviewStoreFixture overlap;
        overlap.finishScan(overlapping);
        finishTurn();
        GalleryScreen overlapScreen = makeScreen(overlap.store(), language, {1000, 900});
        save(overlapScreen, QStringLiteral("results-overlap-") + code);

        OverviewStoreFixture scanning;
        scanning.setResults(OverviewStoreFixture::sampleResults());
        scanning.store().setIsScanning(true);
        scanning.store().setScanProgress(OverviewStoreFixture::sampleProgress(QDateTime::currentDateTimeUtc().addSecs(-40)));
        finishTurn();
        GalleryScreen scanScreen = makeScreen(scanning.store(), language, {1000, 1200});
        save(scanScreen, QStringLiteral("scanning-with-results-") + code);
    });
}

TEST_F(OverviewGallery, EmptyResultsAndBanners)
{
    eachLanguage([&](AppLanguage language, const QString& code) {
        OverviewStoreFixture complete;
        complete.finishScan({});
        GalleryScreen screen = makeScreen(complete.store(), language, {1000, 800});
        save(screen, QStringLiteral("empty-complete-") + code);

        OverviewStoreFixture stopped(VolumeSpaceSnapshot{500 * OverviewStoreFixture::GB, 9 * OverviewStoreFixture::GB, 0});
        stopped.finishScan({}, 4, 12);
        GalleryScreen stoppedScreen = makeScreen(stopped.store(), language, {1000, 1000});
        save(stoppedScreen, QStringLiteral("empty-stopped-banners-") + code);

        OverviewStoreFixture partial(VolumeSpaceSnapshot{500 * OverviewStoreFixture::GB, 9 * OverviewStoreFixture::GB, 0});
        partial.finishScan(OverviewStoreFixture::sampleResults(), 9, 12);
        GalleryScreen partialScreen = makeScreen(partial.store(), language, {1000, 1100});
        save(partialScreen, QStringLiteral("results-low-disk-partial-") + code);
    });
}

TEST_F(OverviewGallery, HardwareHealthCard)
{
    const std::vector<std::pair<QString, HardwareHealthState>> readings{
        {QStringLiteral("healthy"), HealthSnapshots::healthy()},
        {QStringLiteral("worn-battery"), HealthSnapshots::wornBattery()},
        {QStringLiteral("failing-ssd"), HealthSnapshots::failingSsd()},
        {QStringLiteral("none"), HealthSnapshots::none()},
    };
    const std::vector<std::pair<QString, QSize>> sizes{{QStringLiteral("960x620"), {960, 620}}, {QStringLiteral("1600x1000"), {1600, 1000}}};
    eachLanguage([&](AppLanguage language, const QString& code) {
        for (const auto& [reading, state] : readings) {
            for (const auto& [sizeName, size] : sizes) {
                const QString suffix = reading + QStringLiteral("-") + sizeName + QStringLiteral("-") + code;
                OverviewStoreFixture welcome;
                welcome->setHardwareHealth(state);
                GalleryScreen welcomeScreen = makeScreen(welcome.store(), language, size);
                save(welcomeScreen, QStringLiteral("health-welcome-") + suffix);

                OverviewStoreFixture results;
                results.finishScan(OverviewStoreFixture::sampleResults());
                results->setHardwareHealth(state);
                GalleryScreen resultsScreen = makeScreen(results.store(), language, size);
                save(resultsScreen, QStringLiteral("health-results-") + suffix);
            }
        }
    });
}
