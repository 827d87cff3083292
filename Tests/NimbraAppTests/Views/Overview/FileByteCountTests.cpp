#include "NimbraApp/Views/Overview/FileByteCount.h"
#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FileByteCount, DecimalUnitsWithPerUnitPrecision)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'250'000, "1.3 MB"},
        {12'000'000, "12 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000, "2 GB"},
        {64'000'000'000, "64 GB"},
        {999'999'999'999, "1 TB"},
        {1'500'000'000'000, "1.5 TB"},
        {-2'500'000, "-2.5 MB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FileByteCount::format(bytes, en), QString::fromUtf8(text)) << bytes;
}

TEST(FileByteCount, FollowsTheLocaleNotTheInterfaceLanguage)
{
    const QLocale vi(QLocale::Vietnamese, QLocale::Vietnam);
    EXPECT_EQ(FileByteCount::format(0, vi), QStringLiteral("Không KB"));
    EXPECT_EQ(FileByteCount::format(1'250'000, vi), QStringLiteral("1,3 MB"));
    EXPECT_EQ(FileByteCount::format(5, vi), QStringLiteral("5 byte"));
    EXPECT_EQ(FileByteCount::format(1'250'000, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1,3 MB"));
}

TEST(ShareOfTotal, RoundsHalfAwayFromZeroAndGuardsEmptyTotals)
{
    EXPECT_EQ(shareOfTotal(1, 3), 33);
    EXPECT_EQ(shareOfTotal(1, 8), 13);
    EXPECT_EQ(shareOfTotal(1, 200), 1);
    EXPECT_EQ(shareOfTotal(1, 201), 0);
    EXPECT_EQ(shareOfTotal(5, 0), 0);
    EXPECT_EQ(shareOfTotal(5, -10), 0);
    EXPECT_EQ(shareOfTotal(7, 7), 100);
}
