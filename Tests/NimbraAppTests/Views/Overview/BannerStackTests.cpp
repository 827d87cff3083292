#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PlainButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Overview/BannerStack.h"
#include "NimbraApp/Views/Overview/LowDiskAlertBanner.h"
#include "NimbraApp/Views/Overview/PartialScanNote.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// A store whose services answer with a low volume; the window holds the stack.
struct BannerHost {
    explicit BannerHost(std::optional<VolumeSpaceSnapshot> volume = VolumeSpaceSnapshot{500 * GB, 9 * GB, 0})
        : fixture(volume)
    {
        auto* layout = new QVBoxLayout(&window);
        stack = new BannerStack(&fixture.store(), [this] { ++reviews; });
        layout->addWidget(stack);
        window.resize(1000, 400);
        window.show();
    }

    [[nodiscard]] bool shows(const QWidget* banner) const { return !stack->isHidden() && !banner->isHidden(); }

    ScopedLocale locale;
    OverviewStoreFixture fixture;
    QWidget window;
    BannerStack* stack = nullptr;
    int reviews = 0;
};

} // namespace

TEST(BannerStack, ShowsEachBannerOnlyWhileItsConditionHolds)
{
    BannerHost quiet(VolumeSpaceSnapshot{500 * GB, 200 * GB, 0});
    EXPECT_TRUE(quiet.stack->isHidden());
    quiet.fixture.finishScan({}, 4, 12);
    EXPECT_FALSE(quiet.stack->isHidden());
    EXPECT_TRUE(quiet.shows(quiet.stack->partialScanNote()));
    EXPECT_FALSE(quiet.shows(quiet.stack->lowDiskBanner()));
    quiet.fixture->setIsScanning(true);
    finishTurn();
    EXPECT_TRUE(quiet.stack->isHidden()) << "a new scan hides the partial-scan note";

    BannerHost all(VolumeSpaceSnapshot{500 * GB, 9 * GB, 0});
    all.fixture.finishScan({}, 4, 12);
    EXPECT_TRUE(all.shows(all.stack->lowDiskBanner()));
    EXPECT_TRUE(all.shows(all.stack->partialScanNote()));
    DesignTest::settle(); // the stack lays out the banners it has just shown
    EXPECT_LT(all.stack->lowDiskBanner()->y(), all.stack->partialScanNote()->y());
}

TEST(BannerStack, LowDiskBannerLeadsFromThePresetToTheReview)
{
    BannerHost host;
    LowDiskAlertBanner* banner = host.stack->lowDiskBanner();
    EXPECT_EQ(banner->titleText(), QStringLiteral("Low disk space: 9 GB free"));
    EXPECT_FALSE(banner->scanNowButton()->isHidden());

    const auto safe = makeCandidate(K::appCaches, 3 * GB, SafetyLevel::safe, false, "cache");
    const auto risky = makeCandidate(K::largeFiles, 5 * GB, SafetyLevel::caution, false, "movie");
    host.fixture.finishScan({makeSummary(K::appCaches, {safe}), makeSummary(K::largeFiles, {risky})});
    EXPECT_TRUE(banner->scanNowButton()->isHidden());
    EXPECT_TRUE(banner->reviewButton()->isHidden());
    EXPECT_EQ(banner->subtitleText(), QStringLiteral("Below your 20 GB limit. Safe items can free up to 3 GB."));

    banner->presetButton()->click();
    finishTurn();
    EXPECT_EQ(host.fixture->selectedCandidateIDs(), QSet<QUuid>{safe.id});
    EXPECT_EQ(banner->subtitleText(), QStringLiteral("Safe items selected: 3 GB."));
    ASSERT_FALSE(banner->reviewButton()->isHidden());
    banner->reviewButton()->click();
    EXPECT_EQ(host.reviews, 1);

    host.fixture->setSelected(risky, true); // any other selection takes the review away again
    finishTurn();
    EXPECT_TRUE(banner->reviewButton()->isHidden());

    host.fixture->setIsCleaning(true);
    finishTurn();
    EXPECT_FALSE(banner->presetButton()->isEnabled());
}

TEST(BannerStack, ADismissedLowDiskBannerReturnsWithTheNextVolumeReading)
{
    BannerHost host;
    LowDiskAlertBanner* banner = host.stack->lowDiskBanner();
    EXPECT_EQ(banner->dismissButton()->accessibleName(), QStringLiteral("Dismiss low disk space warning"));
    banner->dismissButton()->click();
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FALSE(host.stack->isHidden()) << "the stack follows the disk, not the dismissal";

    host.fixture->setVolume(VolumeSpaceSnapshot{500 * GB, 8 * GB, 0});
    finishTurn();
    EXPECT_FALSE(banner->isHidden());

    banner->dismissButton()->click();
    host.fixture->setLowDiskThreshold(5); // no longer low: the stack drops the banner
    finishTurn();
    host.fixture->setLowDiskThreshold(20);
    finishTurn();
    EXPECT_FALSE(banner->isHidden()) << "a banner shown again starts undismissed";
}
