// Renders every popover and its sections, and the status items, from fixture samples in English
// and Vietnamese to PNG pictures for a visual check. The pictures go to $KORVANE_GALLERY_DIR when
// it is set, else to a temporary folder that is removed afterwards.

#include "NimbraStatusKitTests/Popover/PopoverOnScreen.h"

#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Tray/TrayIconPainter.h"
#include "TestSupport/EventLoopWait.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using M = StatusMetric;

class PopoverGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR") ? qEnvironmentVariable("KORVANE_GALLERY_DIR")
                                                                  : scratch.path();
        QDir().mkpath(folder);
    }

    // One popover as it shows on screen, with its frame, at twice the size.
    void save(const PopoverFixtures::Scene& scene, AppLanguage language, const QString& name)
    {
        PopoverOnScreen shown(scene, language);
        StatusPopover& popover = shown.popover();
        // A panel taller than the test screen scrolls there; the picture shows all of it.
        popover.setFixedSize(shown.content().size());
        drainPostedEvents();
        QImage picture(popover.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(QColor(0x3A, 0x3F, 0x4A));
        popover.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(shown.content().width(), 320);
    }

    QTemporaryDir scratch;
    QString folder;
};

TEST_F(PopoverGallery, EveryPopoverInBothLanguages)
{
    const std::pair<AppLanguage, const char*> languages[] = {{AppLanguage::english, "en"}, {AppLanguage::vietnamese, "vi"}};
    for (const auto& [language, code] : languages)
        for (const PopoverFixtures::Scene& scene : PopoverFixtures::scenes())
            save(scene, language, QStringLiteral("popover-") + scene.name + QStringLiteral("-") + QLatin1String(code));
}

// The item images, and the square icons a tray shows at each of its sizes, on a dark and a light
// panel at both scales, with and without a reading.
TEST_F(PopoverGallery, StatusItemsOnDarkAndLightPanels)
{
    const SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    for (const double scale : {1.0, 2.0}) {
        QList<QImage> images;
        for (M metric : StatusMetrics::allCases)
            images << MenuBarItemRenderer::image(metric, MenuBarLabelFormatter::value(metric, sample, AppLanguage::english), scale);
        for (const int side : TrayIconPainter::sides) {
            for (M metric : StatusMetrics::allCases)
                images << TrayIconPainter::image(symbol(metric), MenuBarLabelFormatter::value(metric, sample, AppLanguage::english), side, scale);
            images << TrayIconPainter::image(symbol(M::cpu), QStringLiteral("100%"), side, scale)
                   << TrayIconPainter::image(symbol(M::battery), std::nullopt, side, scale);
        }
        int width = 8;
        for (const QImage& image : images)
            width += static_cast<int>(image.width() / scale) + 10;
        const int zoom = 3;
        const int row = 56;
        QImage strip(QSize(width, 2 * row) * scale * zoom, QImage::Format_ARGB32_Premultiplied);
        strip.setDevicePixelRatio(scale * zoom);
        QPainter painter(&strip);
        painter.fillRect(QRect(0, 0, width, row), QColor(0x1E, 0x1E, 0x1E));
        painter.fillRect(QRect(0, row, width, row), QColor(0xEF, 0xEF, 0xEF));
        for (int y = 0; y < 2; ++y) {
            int x = 8;
            for (const QImage& image : images) {
                const QSizeF points = QSizeF(image.size()) / scale;
                painter.drawImage(QPointF(x, y * row + (row - points.height()) / 2), image);
                x += static_cast<int>(points.width()) + 10;
            }
        }
        painter.end();
        ASSERT_TRUE(strip.save(QDir(folder).filePath(QStringLiteral("status-items-%1x.png").arg(scale))));
    }
    MenuBarItemRenderer::purgeAll();
}

} // namespace
