/*
 * Rates one step's progress by the strongest evidence at hand: its completion, then its peak, then
 * its item count.
 */
#include "NimbraApp/ViewModels/ScanModuleStatus.h"

#include <algorithm>

std::optional<double> ScanModuleStatus::fraction() const
{
    if (state == State::completed)
        return 1.0;
    if (peakFraction > 0)
        return peakFraction;
    if (!totalItems || *totalItems < 1)
        return std::nullopt;
    return std::clamp(double(completedItems) / double(*totalItems), 0.0, 1.0);
}
