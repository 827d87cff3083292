/*
 * Draws menu bar images and checks their size, their sharpness and how long they are cached. The
 * renderer is used through static calls and keeps its images per metric, so the fixture empties
 * the cache around each test. Width depends on the metric's reserved text, pixel size on the
 * scale, and a change of scale discards what was cached for the old one.
 */
#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "TestSupport/QtPrinters.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class MenuBarItemRendererTests : public ::testing::Test {
protected:
    // Images left by another test would change the counts and could hide a redraw.
    void SetUp() override { MenuBarItemRenderer::purgeAll(); }
    void TearDown() override { MenuBarItemRenderer::purgeAll(); }

    // Pixels divided by the ratio: an image 36 pixels high at scale 2 is 18 points high.
    static QSizeF pointSize(const QImage& image) { return QSizeF(image.size()) / image.devicePixelRatio(); }
};

TEST_F(MenuBarItemRendererTests, LabelsWithinTheWidestValueKeepOneWidth)
{
    // Having no value at all must take the same room as "100%", or neighbouring items would shift
    // when the first reading arrives.
    const QImage absent = MenuBarItemRenderer::image(StatusMetric::cpu, std::nullopt, 1);
    const QImage narrow = MenuBarItemRenderer::image(StatusMetric::cpu, QString("7%"), 1);
    const QImage widest = MenuBarItemRenderer::image(StatusMetric::cpu, QString("100%"), 1);
    EXPECT_EQ(absent.size(), widest.size());
    EXPECT_EQ(narrow.size(), widest.size());
    EXPECT_EQ(widest.height(), MenuBarItemRenderer::imageHeight);
    EXPECT_EQ(widest.width(), 14 + MenuBarItemRenderer::symbolGap + MenuBarItemRenderer::reservedTextWidth(StatusMetric::cpu));

    const QImage usual = MenuBarItemRenderer::image(StatusMetric::network, QString("↓999K ↑12K"), 1);
    // The longer text is given more room and is not cut off.
    const QImage wider = MenuBarItemRenderer::image(StatusMetric::network, QString("↓1000K ↑1000K"), 1);
    EXPECT_GT(wider.width(), usual.width()) << "a label beyond the widest value widens the item";

    // Something is drawn: the text reaches the right edge.
    bool inked = false;
    // One opaque or partly opaque pixel in the second column from the right is enough. At scale 1,
    // pixels and points are the same.
    for (int y = 0; y < widest.height(); ++y)
        inked = inked || qAlpha(widest.pixel(widest.width() - 2, y)) > 0;
    EXPECT_TRUE(inked);
}

TEST_F(MenuBarItemRendererTests, BitmapsFollowTheBackingScaleAndAScaleChangeDropsTheCache)
{
    const QImage twice = MenuBarItemRenderer::image(StatusMetric::memory, QString("63%"), 2);
    EXPECT_EQ(twice.devicePixelRatio(), 2);
    EXPECT_EQ(twice.height(), 36);
    const QSizeF points = pointSize(twice);
    // Qt gives separately drawn images different keys, so equal keys show that nothing was drawn
    // again.
    EXPECT_EQ(MenuBarItemRenderer::image(StatusMetric::memory, QString("63%"), 2).cacheKey(), twice.cacheKey())
        << "the same label at the same scale is the cached image";
    (void)MenuBarItemRenderer::image(StatusMetric::cpu, QString("5%"), 2);

    // The new scale clears all metrics, not just the one asked for: the CPU image drawn above goes
    // too, and memory is left with this single image.
    const QImage once = MenuBarItemRenderer::image(StatusMetric::memory, QString("63%"), 1);
    // At scale 1 the pixel size equals the point size measured at scale 2, so the item's layout
    // does not depend on the scale.
    EXPECT_EQ(QSizeF(once.size()), points);
    EXPECT_NE(once.cacheKey(), twice.cacheKey());
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::cpu), 0) << "every metric's images went";
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::memory), 1);
}

TEST_F(MenuBarItemRendererTests, EachMetricKeepsAtMostSixteenImages)
{
    // Labels "0%" to "15%" are all different, so they fill the metric's cache exactly to its
    // limit.
    for (int i = 0; i < MenuBarItemRenderer::maximumImagesPerMetric; ++i)
        (void)MenuBarItemRenderer::image(StatusMetric::disk, QString::number(i) + u'%', 1);
    (void)MenuBarItemRenderer::image(StatusMetric::cpu, QString("1%"), 1);
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::disk), 16);
    (void)MenuBarItemRenderer::image(StatusMetric::disk, QString("99%"), 1);
    // The seventeenth label empties the metric's cache before it is stored, which leaves 1 image
    // and not 16. Other metrics keep theirs.
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::disk), 1);
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::cpu), 1);
    MenuBarItemRenderer::purge(StatusMetric::disk);
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::disk), 0);
    EXPECT_EQ(MenuBarItemRenderer::cachedImageCount(StatusMetric::cpu), 1);
}

TEST_F(MenuBarItemRendererTests, TheScaleIsTheLargestScreensAndNeverBelowOne)
{
    EXPECT_EQ(MenuBarItemRenderer::backingScale({1.0, 2.0, 1.5}), 2.0);
    // With no screen to ask, 2 is assumed, which gives a sharp image on either kind of screen.
    EXPECT_EQ(MenuBarItemRenderer::backingScale({}), 2.0);
    EXPECT_EQ(MenuBarItemRenderer::backingScale({0.5}), 1.0);
    // The real screens differ between machines, so just the lower bound can be checked.
    EXPECT_GE(MenuBarItemRenderer::currentBackingScale(), 1.0);
}

} // namespace
