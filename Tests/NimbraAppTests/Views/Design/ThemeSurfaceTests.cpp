#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <gtest/gtest.h>

namespace {

struct TokenCase {
    const char* name;
    const QColor& (*token)();
    int r, g, b;
};

const TokenCase tokens[] = {
    {"canvas", ThemeSurface::canvas, 244, 246, 250},
    {"cardFill", ThemeSurface::cardFill, 255, 255, 255},
    {"cardSubtleFill", ThemeSurface::cardSubtleFill, 248, 250, 252},
    {"rowHover", ThemeSurface::rowHover, 241, 245, 249},
    {"rowSelected", ThemeSurface::rowSelected, 239, 246, 255},
    {"primaryText", ThemeSurface::primaryText, 15, 23, 42},
    {"secondaryText", ThemeSurface::secondaryText, 71, 85, 105},
    {"tertiaryText", ThemeSurface::tertiaryText, 82, 96, 117},
    {"border", ThemeSurface::border, 226, 232, 240},
    {"borderStrong", ThemeSurface::borderStrong, 148, 163, 184},
    {"divider", ThemeSurface::divider, 232, 237, 245},
    {"track", ThemeSurface::track, 226, 232, 240},
    {"accent", ThemeSurface::accent, 0, 122, 255},
    {"accentText", ThemeSurface::accentText, 0, 94, 196},
    {"accentHover", ThemeSurface::accentHover, 0, 89, 189},
    {"accentSoft", ThemeSurface::accentSoft, 235, 244, 255},
    {"safe", ThemeSurface::safe, 16, 185, 129},
    {"safeText", ThemeSurface::safeText, 4, 120, 87},
    {"safeSoft", ThemeSurface::safeSoft, 236, 253, 245},
    {"safeBorder", ThemeSurface::safeBorder, 167, 243, 208},
    {"caution", ThemeSurface::caution, 245, 158, 11},
    {"cautionText", ThemeSurface::cautionText, 180, 83, 9},
    {"cautionSoft", ThemeSurface::cautionSoft, 255, 251, 235},
    {"cautionBorder", ThemeSurface::cautionBorder, 253, 230, 138},
    {"destructive", ThemeSurface::destructive, 220, 38, 38},
    {"destructiveText", ThemeSurface::destructiveText, 185, 28, 28},
    {"destructiveSoft", ThemeSurface::destructiveSoft, 254, 242, 242},
    {"destructiveBorder", ThemeSurface::destructiveBorder, 254, 202, 202},
    {"adminTint", ThemeSurface::adminTint, 79, 70, 229},
    {"adminSoft", ThemeSurface::adminSoft, 238, 242, 255},
    {"adminBorder", ThemeSurface::adminBorder, 199, 210, 254},
    {"sheetBackdrop", ThemeSurface::sheetBackdrop, 246, 248, 251},
};

} // namespace

TEST(ThemeSurface, EveryTokenIsItsOpaqueEightBitColour)
{
    for (const TokenCase& t : tokens) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.token(), QColor(t.r, t.g, t.b));
        EXPECT_EQ(t.token().alpha(), 255);
    }
    EXPECT_NE(ThemeSurface::secondaryText(), ThemeSurface::tertiaryText());
}

TEST(ThemeSurface, OpacityIsAppliedToACopyOnly)
{
    const QColor washed = ThemeSurface::withOpacity(ThemeSurface::accent(), 0.08);
    EXPECT_NEAR(washed.alphaF(), 0.08, 0.001);
    EXPECT_EQ(washed.rgb(), ThemeSurface::accent().rgb());
    EXPECT_EQ(ThemeSurface::accent().alpha(), 255);
}

TEST(CategoryPalette, UninstallerHasAFullRowThoughNoScanProducesIt)
{
    const auto& row = CategoryPalette::entry(CleanupCategoryKind::appUninstaller);
    EXPECT_STREQ(row.title, "Applications");
    EXPECT_STREQ(row.shortTitle, "Apps");
    EXPECT_STREQ(row.symbol, "square.grid.2x2");
    EXPECT_EQ(row.hex, 0x6366F1u);
}

TEST(CategoryPalette, TitlesFollowTheLanguageWithEnglishAsTheDefault)
{
    using K = CleanupCategoryKind;
    struct Case {
        K kind;
        const char *title, *shortTitle, *titleVi, *shortTitleVi;
    };
    const Case cases[] = {
        {K::aiModels, "AI Models", "AI Models", "Mô hình AI", "Mô hình AI"},
        {K::appCaches, "App Caches", "App Caches", "Bộ đệm ứng dụng", "Bộ đệm"},
        {K::trash, "Trash", "Trash", "Thùng rác", "Thùng rác"},
        {K::appUninstaller, "Applications", "Apps", "Ứng dụng", "Ứng dụng"},
        {K::xcodeAndSimulators, "Xcode & Simulators", "Xcode", "Xcode & Giả lập", "Xcode"},
        {K::temporaryFiles, "Temporary Files", "Temp Files", "Tệp tạm hệ thống", "Tệp tạm"},
        {K::docker, "Docker & Containers", "Containers", "Docker & vùng chứa", "Vùng chứa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CategoryPalette::title(c.kind, AppLanguage::english), QString::fromUtf8(c.title));
        EXPECT_EQ(CategoryPalette::shortTitle(c.kind, AppLanguage::english), QString::fromUtf8(c.shortTitle));
        EXPECT_EQ(CategoryPalette::title(c.kind, AppLanguage::vietnamese), QString::fromUtf8(c.titleVi));
        EXPECT_EQ(CategoryPalette::shortTitle(c.kind, AppLanguage::vietnamese), QString::fromUtf8(c.shortTitleVi));
    }
}

TEST(CategoryPalette, ColoursAreTheHexValuesAndMatchTheirTokens)
{
    const QColor artifacts = CategoryPalette::color(CleanupCategoryKind::projectArtifacts);
    EXPECT_EQ(artifacts.red(), 0);
    EXPECT_EQ(artifacts.green(), 122);
    EXPECT_EQ(artifacts.blue(), 255);
    EXPECT_EQ(artifacts, ThemeSurface::accent());
    EXPECT_EQ(CategoryPalette::color(CleanupCategoryKind::xcodeAndSimulators), ThemeSurface::caution());
    EXPECT_EQ(CategoryPalette::color(CleanupCategoryKind::packageManagers), ThemeSurface::safe());
    EXPECT_EQ(CategoryPalette::color(CleanupCategoryKind::trash), QColor(0x64, 0x74, 0x8B));
    for (CleanupCategoryKind kind : CleanupCategoryKinds::allCases)
        EXPECT_EQ(CategoryPalette::color(kind).alpha(), 255);
}
