/*
 * Checks a whole-number percentage: 1 of 8 is 12.5 and gives 13, and totals of zero or less give
 * 0.
 */
#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <gtest/gtest.h>

#include <limits>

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
