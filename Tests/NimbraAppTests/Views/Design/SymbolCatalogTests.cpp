/*
 * Checks that symbol names resolve to icon files that load and draw, and that the names used by
 * the category palette and the badges are in the catalog. The tinting tests then look at single
 * pixels to confirm that an icon keeps its shape while its colours are replaced.
 */
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QFileInfo>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace {

// Counts pixels with more than about half coverage, so faint antialiased edges do not pass for a
// drawn icon.
int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

} // namespace

TEST(SymbolCatalog, EverySymbolHasAnInstalledIconThatDrawsSomething)
{
    for (const SymbolCatalog::Symbol& symbol : SymbolCatalog::all()) {
        const QString name = QString::fromLatin1(symbol.name);
        SCOPED_TRACE(symbol.name);
        const std::optional<QString> file = SymbolCatalog::iconFile(name);
        // Stops here when the file is absent, because the next checks dereference it.
        ASSERT_TRUE(file.has_value());
        EXPECT_TRUE(QFileInfo(*file).isFile()) << file->toStdString();
        EXPECT_TRUE(QSvgRenderer(*file).isValid());
        // More than 20 of the 576 pixels is a low bar that only a blank or nearly blank icon
        // fails.
        EXPECT_GT(opaquePixels(SymbolCatalog::image(name, 24, Qt::black)), 20);
    }
}

TEST(SymbolCatalog, CoversTheSymbolsOfThePaletteAndTheBadges)
{
    for (CleanupCategoryKind kind : CleanupCategoryKinds::allCases)
        EXPECT_TRUE(SymbolCatalog::contains(QString::fromLatin1(CategoryPalette::entry(kind).symbol)))
            << CategoryPalette::entry(kind).symbol;
    for (StatusBadge::Kind kind : {StatusBadge::Kind::safe, StatusBadge::Kind::caution, StatusBadge::Kind::irreversible,
                                   StatusBadge::Kind::locked, StatusBadge::Kind::admin})
        EXPECT_TRUE(SymbolCatalog::contains(StatusBadge::symbol(kind))) << StatusBadge::symbol(kind).toStdString();
}

TEST(SymbolCatalog, UnknownNamesHaveNoIconAndDrawNothing)
{
    EXPECT_FALSE(SymbolCatalog::contains(QStringLiteral("no.such.symbol")));
    EXPECT_FALSE(SymbolCatalog::iconFile(QStringLiteral("Trash")).has_value()); // names are exact
    EXPECT_TRUE(SymbolCatalog::image(QStringLiteral("no.such.symbol"), 16, Qt::black).isNull());
}

TEST(SymbolCatalog, TintColoursTheCoverageAndCutsOutWhiteDetails)
{
    QImage icon(3, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(246, 116, 0, 255)); // a coloured emblem body
    icon.setPixel(1, 0, qRgba(255, 255, 255, 255)); // its white mark
    icon.setPixel(2, 0, qRgba(35, 38, 41, 128));   // half-covered dark edge
    const QImage tinted = SymbolCatalog::tinted(icon, QColor(0, 122, 255));
    // The tint replaces the source colour entirely, and alpha carries over: the half-covered edge
    // below stays at 128. Opaque white is the exception and becomes fully transparent.
    EXPECT_EQ(tinted.pixel(0, 0), qRgba(0, 122, 255, 255));
    EXPECT_EQ(qAlpha(tinted.pixel(1, 0)), 0);
    EXPECT_EQ(qAlpha(tinted.pixel(2, 0)), 128);
    EXPECT_EQ(qRed(tinted.pixel(2, 0)), 0);
}

TEST(SymbolCatalog, WarningTriangleKeepsItsExclamationAsAHole)
{
    const QImage triangle = SymbolCatalog::image(QStringLiteral("exclamationmark.triangle.fill"), 32, QColor(180, 83, 9));
    ASSERT_FALSE(triangle.isNull());
    // The mark runs down the middle of the emblem; the body around it is the tint.
    EXPECT_LT(qAlpha(triangle.pixel(16, 18)), 40);
    // rgb() sets alpha to opaque on both sides, so this compares the colour alone.
    EXPECT_EQ(QColor::fromRgba(triangle.pixel(10, 28)).rgb(), QColor(180, 83, 9).rgb());
}
