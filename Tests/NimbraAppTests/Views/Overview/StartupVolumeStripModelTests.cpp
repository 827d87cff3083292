/*
 * Checks the strip that shows how full a volume is: its bar fractions, header texts, legend and
 * extra lines. Each test builds a snapshot of total and free bytes, passes it through makeStrip to
 * StripModel::make, and compares the fields of the resulting value. The model is a plain function
 * of its arguments, so the tests need no widgets and share nothing but two constants. Texts are
 * checked in English and Vietnamese with exact strings, so a change in wording or size formatting
 * shows up here.
 */
#include "NimbraApp/Views/Overview/StartupVolumeStripModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

using StripModel = StartupVolumeStripModel;

namespace {

// Total and free, so 300 GB are used. The last member, which holds reserved bytes in other tests,
// is left at its default here.
const VolumeSpaceSnapshot volume{500 * GB, 200 * GB, 0};
const VolumeIdentity stripIdentity{QStringLiteral("Home Disk"), QStringLiteral("ext4")};

// The defaults describe the plain case, so a test spells out only what it varies.
StripModel::Strip makeStrip(const VolumeSpaceSnapshot& v, std::int64_t reclaimable, bool isLow = false,
                  const std::optional<StripModel::Containers>& containers = std::nullopt,
                  AppLanguage language = AppLanguage::english, bool contrast = false)
{
    return StripModel::make(v, reclaimable, isLow, containers, stripIdentity, language, contrast);
}

QStringList legendTexts(const StripModel::Strip& strip)
{
    QStringList out;
    for (const auto& e : strip.legend)
        out << e.text;
    return out;
}

} // namespace

TEST(StartupVolumeStripModel, FractionsSplitTheUsedSpace)
{
    struct Case {
        VolumeSpaceSnapshot volume;
        std::int64_t reclaimable;
        double primary, secondary;
    };
    // The secondary part is the reclaimable share of the total and the primary part is the rest of
    // the used space. For the first case, 300 of 500 GB are used: 30 / 500 = 0.06 and 270 / 500 =
    // 0.54. In the last case the divisor is 268 - 166 = 102 GB, of which 102 - 42 = 60 are used,
    // leaving 54 beside the 6 reclaimable.
    const std::vector<Case> cases = {
        {volume, 30 * GB, 0.54, 0.06},
        {volume, 400 * GB, 0.0, 0.6},          // capped at the used space
        {volume, -5, 0.6, 0.0},                // a negative count counts as nothing
        {{100, 300, 0}, 50, 0.0, 0.0},         // free beyond total: used 0
        {{1, 0, 0}, 1, 0.0, 1.0},              // a 1-byte total divides by 1
        {{0, 0, 0}, 10, 0.0, 0.0},
        {{268 * GB, 42 * GB, 0, 166 * GB}, 6 * GB, 54.0 / 102, 6.0 / 102}, // the reserved space is left out
    };
    for (const auto& c : cases) {
        const auto strip = makeStrip(c.volume, c.reclaimable);
        EXPECT_NEAR(strip.primaryFraction, c.primary, 1e-12) << c.reclaimable;
        EXPECT_NEAR(strip.secondaryFraction, c.secondary, 1e-12) << c.reclaimable;
    }
}

TEST(StartupVolumeStripModel, HeaderUsesTheRealVolumeName)
{
    ScopedLocale locale;
    auto strip = makeStrip(volume, 30 * GB);
    EXPECT_EQ(strip.title, QStringLiteral("Home Disk"));
    EXPECT_EQ(strip.freeText, QStringLiteral("200 GB free of 500 GB"));
    EXPECT_FALSE(strip.lowSpaceBadge);
    EXPECT_EQ(strip.driveIconColor, ColorChoice::of(SurfaceToken::secondaryText));
    EXPECT_EQ(strip.barAccessibilityValue, QStringLiteral("300 GB / 500 GB, 30 GB"));
    EXPECT_EQ(strip.border, ColorChoice::of(SurfaceToken::border));
    EXPECT_EQ(strip.borderWidth, 1.0);

    // Here the count exceeds the 300 GB in use, and the low-space and contrast flags are both on.
    // The first drives the badge and icon colour, the second the border.
    strip = makeStrip(volume, 400 * GB, true, std::nullopt, AppLanguage::vietnamese, true);
    EXPECT_EQ(strip.freeText, QStringLiteral("Còn trống 200 GB / 500 GB"));
    EXPECT_EQ(strip.lowSpaceBadge, QStringLiteral("Sắp đầy"));
    EXPECT_EQ(strip.driveIconColor, ColorChoice::of(SurfaceToken::cautionText));
    EXPECT_EQ(strip.barAccessibilityLabel, QStringLiteral("Dung lượng ổ đĩa"));
    EXPECT_EQ(strip.barAccessibilityValue, QStringLiteral("300 GB / 500 GB, 400 GB")) << "the uncapped count";
    EXPECT_EQ(strip.border, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(strip.borderWidth, 1.5);
}

TEST(StartupVolumeStripModel, Legend)
{
    ScopedLocale locale;
    // Zero reclaimable bytes drop the middle entry, while a single byte is enough to bring it in.
    EXPECT_EQ(legendTexts(makeStrip(volume, 0)), (QStringList{"Used", "Free"}));
    EXPECT_EQ(legendTexts(makeStrip(volume, 1)), (QStringList{"Used", "Reclaimable", "Free"}));
    EXPECT_TRUE(makeStrip(volume, 1).legend.back().ringed);
    EXPECT_EQ(legendTexts(makeStrip(volume, 1, false, std::nullopt, AppLanguage::vietnamese)),
              (QStringList{"Đã dùng", "Có thể dọn", "Còn trống"}));
}

TEST(StartupVolumeStripModel, ContainerLine)
{
    ScopedLocale locale;
    struct Case {
        StripModel::Containers containers;
        AppLanguage language;
        std::optional<QString> line;
    };
    // One name labels the line, while none or several fall back to the general word. The limit is
    // mentioned at 64 GB, but not when it equals the size on disk or the volume's whole 500 GB. A
    // true flag suppresses the line altogether.
    const std::vector<Case> cases = {
        {{10 * GB, 64 * GB, false, {"Docker Desktop"}}, AppLanguage::english, QStringLiteral("Docker Desktop: 10 GB on disk (up to 64 GB)")},
        {{10 * GB, 64 * GB, false, {"Docker Desktop"}}, AppLanguage::vietnamese,
         QStringLiteral("Docker Desktop: chiếm 10 GB trên ổ (tối đa 64 GB)")},
        {{10 * GB, 10 * GB, false, {}}, AppLanguage::english, QStringLiteral("Containers: 10 GB on disk")},
        {{10 * GB, 500 * GB, false, {"a", "b"}}, AppLanguage::vietnamese, QStringLiteral("Vùng chứa: chiếm 10 GB trên ổ")},
        {{10 * GB, 64 * GB, true, {"a"}}, AppLanguage::english, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeStrip(volume, 0, false, c.containers, c.language).containerLine, c.line);
    EXPECT_FALSE(makeStrip(volume, 0).containerLine);
}

TEST(StartupVolumeStripModel, ReservedSpaceGetsItsOwnLine)
{
    ScopedLocale locale;
    const VolumeSpaceSnapshot reserving{268 * GB, 42 * GB, 0, 166 * GB};
    EXPECT_EQ(makeStrip(reserving, 0).reservedLine, QStringLiteral("Reserved for the system: 166 GB"));
    EXPECT_EQ(makeStrip(reserving, 0, false, std::nullopt, AppLanguage::vietnamese).reservedLine,
              QStringLiteral("Dành riêng cho hệ thống: 166 GB"));
    // The header keeps the full 268 GB as its total, although the bar fractions leave the reserved
    // part out.
    EXPECT_EQ(makeStrip(reserving, 0).freeText, QStringLiteral("42 GB free of 268 GB"));
    EXPECT_FALSE(makeStrip(volume, 0).reservedLine);
}
