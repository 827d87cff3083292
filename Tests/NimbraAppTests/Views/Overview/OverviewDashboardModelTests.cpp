#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"

#include <gtest/gtest.h>

using DashboardModel = OverviewDashboardModel;
using Screen = DashboardModel::Screen;

TEST(OverviewDashboardModel, ChoosesTheScreenFromTheScanState)
{
    struct Case {
        const char* name;
        DashboardModel::StoreState state;
        DashboardModel::Choice expected;
    };
    const std::vector<Case> cases = {
        {"never scanned", {false, false, false, 0, 0}, {Screen::welcome, {false, false, false}}},
        {"first scan, nothing yet", {true, false, false, 0, 12}, {Screen::welcome, {true, false, false}}},
        {"rescan cleared the tree", {true, true, false, 0, 12}, {Screen::welcome, {true, false, false}}},
        {"scan running with a tree", {true, false, true, 3, 12}, {Screen::results, {false, false, false}}},
        {"scan done, nothing found", {false, true, false, 12, 12}, {Screen::welcome, {false, true, false}}},
        {"scan stopped, nothing found", {false, true, false, 4, 12}, {Screen::welcome, {false, true, true}}},
        {"scan done with results", {false, true, true, 12, 12}, {Screen::results, {false, false, false}}},
        {"stopped with partial results", {false, true, true, 4, 12}, {Screen::results, {false, false, false}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardModel::choose(c.state), c.expected) << c.name;
}

TEST(OverviewDashboardModel, WidthAndHeightThresholds)
{
    EXPECT_TRUE(DashboardModel::geometry({860, 700}).wide);
    EXPECT_FALSE(DashboardModel::geometry({859.5, 700}).wide);
    EXPECT_TRUE(DashboardModel::geometry({900, 680}).quickSummary);
    EXPECT_FALSE(DashboardModel::geometry({900, 679.5}).quickSummary);
    EXPECT_DOUBLE_EQ(DashboardModel::geometry({900, 700}).minContentHeight, 668);
    EXPECT_DOUBLE_EQ(DashboardModel::geometry({900, 20}).minContentHeight, 0);
}

TEST(OverviewDashboardModel, HealthCardShowsItsQuickSummaryOnlyWhenWide)
{
    using Options = DashboardModel::HealthCardOptions;
    EXPECT_EQ(DashboardModel::rowTwoHealthCard(DashboardModel::geometry({900, 700})), (Options{true, true, true}));
    EXPECT_EQ(DashboardModel::rowTwoHealthCard(DashboardModel::geometry({900, 600})), (Options{false, true, true}));
    EXPECT_EQ(DashboardModel::rowTwoHealthCard(DashboardModel::geometry({859.5, 2000})), (Options{false, true, false}));
}

TEST(OverviewDashboardModel, DockerNoteNeedsAnActiveHostOverride)
{
    EXPECT_TRUE(DashboardModel::showsDockerNote(true, true));
    EXPECT_FALSE(DashboardModel::showsDockerNote(true, false));
    EXPECT_FALSE(DashboardModel::showsDockerNote(false, true));
}
