#include "NimbraApp/ViewModels/AppListFilter.h"
#include "NimbraApp/ViewModels/AppSortOrder.h"
#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraApp/ViewModels/ScanProgress.h"
#include "NimbraApp/ViewModels/UninstallerTab.h"

#include <gtest/gtest.h>

namespace {

using State = ScanModuleStatus::State;

ScanModuleStatus moduleStatus(State state, int completed, std::optional<int> total, double peak = 0)
{
    ScanModuleStatus m;
    m.id = QStringLiteral("m");
    m.state = state;
    m.completedItems = completed;
    m.totalItems = total;
    m.peakFraction = peak;
    return m;
}

} // namespace

TEST(ScanModuleStatus, FractionPrefersCompletionThenPeakThenRatio)
{
    struct Row {
        ScanModuleStatus module;
        std::optional<double> expected;
    };
    const Row rows[] = {
        {moduleStatus(State::completed, 0, std::nullopt, 0), 1.0},
        {moduleStatus(State::running, 9, 10, 0.4), 0.4},
        {moduleStatus(State::running, 3, 4), 0.75},
        {moduleStatus(State::running, 12, 4), 1.0},
        {moduleStatus(State::running, -2, 4), 0.0},
        {moduleStatus(State::running, 3, 0), std::nullopt},
        {moduleStatus(State::running, 3, std::nullopt), std::nullopt},
        {moduleStatus(State::cancelled, 1, 2), 0.5},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.module.fraction(), row.expected) << row.module.completedItems;
}

TEST(ScanProgress, DetailedFractionAveragesOneValuePerModule)
{
    ScanProgress progress;
    EXPECT_EQ(progress.detailedFraction(), 0.0) << "no modules and no steps";
    progress.completedSteps = 3;
    progress.totalSteps = 2;
    EXPECT_EQ(progress.detailedFraction(), 1.5) << "without modules the step ratio is not clamped";

    progress.modules = {moduleStatus(State::running, 0, std::nullopt), moduleStatus(State::running, 0, std::nullopt),
                        moduleStatus(State::running, 0, std::nullopt)};
    EXPECT_DOUBLE_EQ(progress.detailedFraction(), 0.05);
    progress.modules[0].completedItems = 1;
    EXPECT_DOUBLE_EQ(progress.detailedFraction(), (0.25 + 0.05 + 0.05) / 3);

    progress.modules = {moduleStatus(State::running, 9, 10, 0.4), moduleStatus(State::completed, 0, std::nullopt),
                        moduleStatus(State::cancelled, 5, std::nullopt), moduleStatus(State::cancelled, 1, 4)};
    EXPECT_DOUBLE_EQ(progress.detailedFraction(), (0.4 + 1.0 + 0.0 + 0.25) / 4);
}

TEST(StoreEnumerations, RawValuesAndTitles)
{
    const AppLanguage en = AppLanguage::english;
    const AppLanguage vi = AppLanguage::vietnamese;
    EXPECT_EQ(rawValue(CategoryFilter::caution), QStringLiteral("caution"));
    EXPECT_EQ(title(CategoryFilter::safe, vi), QStringLiteral("An toàn"));
    EXPECT_EQ(title(CategoryFilter::caution, vi), QStringLiteral("Xem xét"));
    EXPECT_EQ(title(CategoryFilter::all, en), QStringLiteral("All"));
    EXPECT_EQ(title(UninstallerTab::orphaned, en), QStringLiteral("Orphaned Leftovers"));
    EXPECT_EQ(title(UninstallerTab::commandLine, vi), QStringLiteral("Công cụ CLI"));
    EXPECT_EQ(rawValue(UninstallerTab::commandLine), QStringLiteral("commandLine"));
    EXPECT_EQ(title(AppListFilter::large, vi), QStringLiteral("Dung lượng lớn"));
    EXPECT_EQ(title(AppSortOrder::newest, vi), QStringLiteral("Mới nhất"));
    EXPECT_EQ(title(AppSortOrder::name, en), QStringLiteral("Name"));

    EXPECT_EQ(categoryFilterFromRawValue(QStringLiteral("safe")), CategoryFilter::safe);
    EXPECT_FALSE(categoryFilterFromRawValue(QStringLiteral("Safe"))) << "titles are not raw values";
    EXPECT_EQ(appSortOrderFromRawValue(QStringLiteral("smallest")), AppSortOrder::smallest);
    EXPECT_FALSE(uninstallerTabFromRawValue(QStringLiteral("commandline")));
    EXPECT_EQ(AppListFilters::allCases.back(), AppListFilter::running);
}
