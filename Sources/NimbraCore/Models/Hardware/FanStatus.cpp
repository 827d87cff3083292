#include "NimbraCore/Models/Hardware/FanStatus.h"

#include "NimbraCore/Models/Text/UnitFraction.h"

FanStatus::FanStatus(std::int64_t index, double rpm, std::optional<double> minimumRPM, std::optional<double> maximumRPM)
    : index_(index)
    , rpm_(rpm > 0.0 ? rpm : 0.0)
    , minimumRPM_(minimumRPM)
    , maximumRPM_(maximumRPM)
{
}

std::optional<double> FanStatus::fraction() const noexcept
{
    // Written as "not above 0" so that a NaN maximum gives none too.
    if (!maximumRPM_ || !(*maximumRPM_ > 0.0))
        return std::nullopt;
    return clampedFraction(rpm_ / *maximumRPM_);
}
