/*
 * Averages the modules into one bar, each weighing the same however many items it has. One
 * completed, one at peak 0.5 and one that has reported nothing give (1 + 0.5 + 0.05) / 3, about
 * 0.52.
 */
#include "NimbraApp/ViewModels/ScanProgress.h"

#include <algorithm>

namespace {

std::optional<double> itemRatio(const ScanModuleStatus& module)
{
    if (!module.totalItems || *module.totalItems < 1)
        return std::nullopt;
    return std::clamp(double(module.completedItems) / double(*module.totalItems), 0.0, 1.0);
}

double moduleValue(const ScanModuleStatus& module)
{
    using State = ScanModuleStatus::State;
    if (module.state == State::completed)
        return 1.0;
    if (module.peakFraction > 0)
        return module.peakFraction;
    if (const auto ratio = itemRatio(module))
        return *ratio;
    // A cancelled module with no peak or ratio gets no starting share, as no more work will come.
    if (module.state == State::cancelled)
        return 0.0;
    return module.completedItems > 0 ? 0.25 : 0.05;
}

} // namespace

double ScanProgress::detailedFraction() const
{
    if (modules.empty())
        return totalSteps != 0 ? double(completedSteps) / double(totalSteps) : 0.0;
    double sum = 0;
    for (const auto& module : modules)
        sum += moduleValue(module);
    return std::clamp(sum / double(modules.size()), 0.0, 1.0);
}
