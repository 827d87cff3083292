/*
 * Turns a store snapshot and the detail area's size into plain values. choose() builds on flags(),
 * and rowTwoHealthCard() reads only the Geometry that geometry() made, so no state is kept between
 * calls.
 */
#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"

#include <algorithm>

OverviewDashboardModel::WelcomeFlags OverviewDashboardModel::flags(const StoreState& state)
{
    WelcomeFlags f;
    f.isInitialScan = state.isScanning && !state.hasTree;
    f.isEmptyDone = state.hasScanned && !state.isScanning && !state.hasTree;
    // A cancelled scan is a special case of an empty one: without a tree, 3 of 7 steps sets both
    // flags, 7 of 7 only isEmptyDone.
    f.isCancelledEmpty = f.isEmptyDone && state.completedSteps < state.totalSteps;
    return f;
}

OverviewDashboardModel::Choice OverviewDashboardModel::choose(const StoreState& state)
{
    const WelcomeFlags f = flags(state);
    if (!state.hasScanned && !state.isScanning)
        return {Screen::welcome, {}};
    if (f.isInitialScan || f.isEmptyDone)
        return {Screen::welcome, f};
    return {Screen::results, f};
}

OverviewDashboardModel::Geometry OverviewDashboardModel::geometry(const QSizeF& detailArea)
{
    return {detailArea.width() >= wideFrom, std::max(detailArea.height() - 32, 0.0), detailArea.height() >= quickSummaryFrom};
}

OverviewDashboardModel::HealthCardOptions OverviewDashboardModel::rowTwoHealthCard(const Geometry& geometry)
{
    if (geometry.wide)
        return {geometry.quickSummary, true, true};
    return {false, true, false};
}
