#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Tray/TrayIconPainter.h"
#include "TestSupport/QtPrinters.h"

#include <QFontMetricsF>
#include <QIcon>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

using Layout = TrayIconPainter::Layout;

// The run that holds the value's digits (the largest type).
const TrayIconPainter::Run& valueRun(const Layout& layout)
{
    return *std::max_element(layout.runs.begin(), layout.runs.end(), [](const auto& a, const auto& b) {
        return a.font.pixelSize() < b.font.pixelSize();
    });
}

QRectF ink(const TrayIconPainter::Run& run)
{
    return QFontMetricsF(run.font).tightBoundingRect(run.text).translated(run.baseline);
}

TEST(TrayIconPainterTests, EveryValueFitsItsSquareAtEverySize)
{
    QStringList labels{"7%", "42%", "100%", "⚡100%", "63°", "100°", "↓999M ↑999M", "↓1.5M ↑20K", "↓0B ↑0B"};
    for (const StatusMetric metric : StatusMetrics::allCases)
        labels << MenuBarLabelFormatter::widestValue(metric);
    for (const int side : TrayIconPainter::sides) {
        const QRectF square(0, 0, side, side);
        for (const QString& label : labels) {
            const Layout layout = TrayIconPainter::layout(label, side);
            EXPECT_TRUE(square.contains(TrayIconPainter::inkBounds(layout))) << label.toStdString() << " at " << side;
        }
        EXPECT_TRUE(square.contains(TrayIconPainter::inkBounds(TrayIconPainter::layout(std::nullopt, side))));
    }
}

TEST(TrayIconPainterTests, TheValueTakesTheRoomAndTheSymbolShrinksOrGoes)
{
    // A 22-pixel tray: the digits stand at least half the icon high (they were 6 pixels high under
    // the symbol), with the symbol and the unit in a band above them.
    const Layout usual = TrayIconPainter::layout(QStringLiteral("42%"), 22);
    ASSERT_TRUE(usual.symbol);
    EXPECT_EQ(valueRun(usual).text, "42");
    EXPECT_GE(ink(valueRun(usual)).height(), 11);
    EXPECT_LE(usual.symbol->bottom(), ink(valueRun(usual)).top());
    EXPECT_TRUE(std::any_of(usual.runs.begin(), usual.runs.end(), [](const auto& run) { return run.text == "%"; }));

    // Wider values get smaller type, never a clipped one; a 16-pixel tray has no room for the symbol.
    EXPECT_LT(TrayIconPainter::layout(QStringLiteral("100%"), 22).valuePixels, usual.valuePixels);
    const Layout small = TrayIconPainter::layout(QStringLiteral("42%"), 16);
    EXPECT_FALSE(small.symbol);
    ASSERT_EQ(small.runs.size(), 1);
    EXPECT_GE(ink(small.runs.first()).height(), 8);
    EXPECT_GT(TrayIconPainter::layout(QStringLiteral("42%"), 32).valuePixels, usual.valuePixels);

    // The network's two rates on two lines of one size, each with its arrow and unit.
    const Layout network = TrayIconPainter::layout(QStringLiteral("↓1.5M ↑20K"), 22);
    EXPECT_FALSE(network.symbol);
    QStringList texts;
    for (const auto& run : network.runs)
        texts << run.text;
    EXPECT_EQ(texts, QStringList({"↓", "1.5", "M", "↑", "20", "K"}));
    EXPECT_LT(network.runs[0].baseline.y(), network.runs[3].baseline.y());
}

TEST(TrayIconPainterTests, NoReadingShowsADashUnderTheSymbol)
{
    const Layout missing = TrayIconPainter::layout(std::nullopt, 22);
    ASSERT_TRUE(missing.symbol) << "not a bare symbol";
    EXPECT_EQ(valueRun(missing).text, "–");
    EXPECT_EQ(missing.valuePixels, TrayIconPainter::layout(QStringLiteral("88%"), 22).valuePixels)
        << "as large as a two-digit value";

    const QImage icon = TrayIconPainter::image(QStringLiteral("battery.75percent"), std::nullopt, 22, 2);
    EXPECT_EQ(icon.size(), QSize(44, 44));
    int inkedBelowBand = 0;
    for (int y = 22; y < 44; ++y)
        for (int x = 0; x < 44; ++x)
            inkedBelowBand += qAlpha(icon.pixel(x, y)) > 128 ? 1 : 0;
    EXPECT_GT(inkedBelowBand, 20) << "the dash is drawn";
}

TEST(TrayIconPainterTests, TheTrayIconOffersEverySideAndKeepsNoPictureOnceItIsGone)
{
    // A tray host reads every size an item offers after each change of its reading: whatever it was
    // handed must go with the icon, or each reading shown leaves a set of pictures behind.
    QList<QPixmap> handed;
    {
        const QIcon icon = TrayIconPainter::icon(QStringLiteral("cpu"), QStringLiteral("42%"), 1);
        QList<QSize> offered;
        for (const int side : TrayIconPainter::sides)
            offered << QSize(side, side);
        EXPECT_EQ(icon.availableSizes(), offered);
        for (const QSize& size : offered) {
            handed << icon.pixmap(size);
            EXPECT_EQ(handed.last().size(), size);
        }
        // Between two sides the next larger one is scaled down; beyond the largest, it stays as drawn.
        EXPECT_EQ(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
        EXPECT_EQ(icon.pixmap(QSize(64, 64)).size(), QSize(48, 48));
        EXPECT_EQ(icon.actualSize(QSize(64, 64)), QSize(48, 48));
    }
    for (const QPixmap& picture : handed)
        EXPECT_TRUE(picture.isDetached()) << picture.width() << " px: a copy stays elsewhere";
}

TEST(TrayIconPainterTests, TooltipsSayWhyThereIsNoReading)
{
    const AppLanguage en = AppLanguage::english;
    const AppLanguage vi = AppLanguage::vietnamese;
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::cpu, std::nullopt, std::nullopt, en, DiskKind::other), "CPU – Measuring…");
    SystemMetricsSnapshot desktop; // a machine without battery or temperature sensor
    desktop.memoryTotalBytes = 8'000'000'000;
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::battery, std::nullopt, desktop, en, DiskKind::other),
              "Battery – No battery found on this computer.");
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::battery, std::nullopt, desktop, vi, DiskKind::other),
              "Pin – Không tìm thấy pin trên máy này.");
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::temperature, std::nullopt, desktop, en, DiskKind::other),
              "Temperature – No CPU temperature sensor found on this computer.");
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::network, std::nullopt, desktop, vi, DiskKind::other), "Mạng – Đang đo…")
        << "a rate needs a second reading";
    EXPECT_EQ(MenuBarLabelFormatter::tooltip(StatusMetric::cpu, QStringLiteral("42%"), desktop, en, DiskKind::other), "CPU 42%");
}

} // namespace
