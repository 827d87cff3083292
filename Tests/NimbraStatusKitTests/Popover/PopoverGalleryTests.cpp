// Renders every popover and its sections, and the status items, from fixture samples in English
// and Vietnamese to PNG pictures for a visual check. The pictures go to $KORVANE_GALLERY_DIR when
// it is set, else to a temporary folder that is removed afterwards.

#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"
#include "NimbraStatusKitTests/Popover/PopoverFixtures.h"

#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "NimbraStatusKit/Tray/TrayIconPainter.h"
#include "TestSupport/EventLoopWait.h"

#include <QDir>
#include <QLayout>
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
    void save(M metric, const std::optional<SystemMetricsSnapshot>& sample, AppLanguage language, const QString& name,
              const QByteArray& ini = {})
    {
        MonitorHarness harness(ini);
        auto monitor = harness.make(false);
        monitor->setLanguage(language);
        if (sample) {
            PopoverFixtures::fillHistory(*monitor);
            monitor->commitSnapshot(*sample);
            monitor->setPanelVisible(metric, true);
            monitor->apply(*sample, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
        }
        StatusPopover popover;
        auto* content = new MetricPopoverViewController(metric, monitor.get(), {}, {}, PopoverFixtures::sources());
        popover.setContentViewController(content);
        popover.showRelativeTo(QRect(600, 0, 41, 24));
        if (content->topProcessesView())
            waitUntil([&] { return content->topProcessesView()->listStack()->layout()->count() > 0; }, patience);
        drainPostedEvents();
        popover.adjustSize();
        QImage picture(popover.size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(QColor(0x3A, 0x3F, 0x4A));
        popover.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        EXPECT_EQ(content->width(), 320);
        popover.close();
    }

    QTemporaryDir scratch;
    QString folder;
};

TEST_F(PopoverGallery, EveryPopoverInBothLanguages)
{
    const std::pair<AppLanguage, const char*> languages[] = {{AppLanguage::english, "en"}, {AppLanguage::vietnamese, "vi"}};
    SystemMetricsSnapshot charging = PopoverFixtures::laptop();
    charging.battery = BatteryStatus(0.64, true, true, 48,
                                     PopoverFixtures::batteryHealth(BatteryHealthSource::macOS, 2100));
    SystemMetricsSnapshot worn = PopoverFixtures::laptop();
    worn.ssdHealth = PopoverFixtures::ssd(86, 3, 0x1);
    worn.gpu.reset();
    worn.fans.clear();
    for (const auto& [language, code] : languages) {
        const QString suffix = QStringLiteral("-") + QLatin1String(code);
        for (M metric : StatusMetrics::allCases) {
            save(metric, PopoverFixtures::laptop(), language, QStringLiteral("popover-") + rawValue(metric) + suffix);
            save(metric, std::nullopt, language, QStringLiteral("popover-") + rawValue(metric) + QStringLiteral("-waiting") + suffix);
        }
        save(M::battery, charging, language, QStringLiteral("popover-battery-charging") + suffix);
        save(M::disk, worn, language, QStringLiteral("popover-disk-worn") + suffix);
        save(M::cpu, worn, language, QStringLiteral("popover-cpu-nogpu-nofans") + suffix);
        save(M::cpu, PopoverFixtures::laptop(), language, QStringLiteral("popover-cpu-trimmed") + suffix,
             "[General]\nnimbra.menuBar.hiddenDetails=\"cpuGraph,cpuSystemInfo,cpuProcesses\"\n");
    }
}

// The item images, and the square icons a tray shows at each of its sizes, on a dark and a light
// panel at both scales, with and without a reading.
TEST_F(PopoverGallery, StatusItemsOnDarkAndLightPanels)
{
    const SystemMetricsSnapshot sample = PopoverFixtures::laptop();
    for (const double scale : {1.0, 2.0}) {
        QList<QImage> images;
        for (M metric : StatusMetrics::allCases)
            images << MenuBarItemRenderer::image(metric, MenuBarLabelFormatter::value(metric, sample), scale);
        for (const int side : TrayIconPainter::sides) {
            for (M metric : StatusMetrics::allCases)
                images << TrayIconPainter::image(symbol(metric), MenuBarLabelFormatter::value(metric, sample), side, scale);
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
