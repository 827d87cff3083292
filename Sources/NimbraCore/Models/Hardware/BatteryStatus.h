#pragma once

#include "NimbraCore/Models/Hardware/BatteryHealth.h"
#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"

#include <cstdint>
#include <optional>

// The internal battery's charge state, with its health record when that was read; fixed once
// built. The charge is limited to 0...1 (NaN gives 0); every other field is kept.
class BatteryStatus {
public:
    BatteryStatus(double fraction, bool isCharging, bool isPluggedIn,
                  std::optional<std::int64_t> minutesRemaining = std::nullopt,
                  std::optional<BatteryHealth> health = std::nullopt);

    [[nodiscard]] double fraction() const noexcept { return fraction_; }
    [[nodiscard]] bool isCharging() const noexcept { return isCharging_; }
    // On external power.
    [[nodiscard]] bool isPluggedIn() const noexcept { return isPluggedIn_; }
    // Minutes to empty or to full, as the reader reports.
    [[nodiscard]] std::optional<std::int64_t> minutesRemaining() const noexcept { return minutesRemaining_; }
    [[nodiscard]] const std::optional<BatteryHealth>& health() const noexcept { return health_; }

    // The same charge state with its health combined with the power report (BatteryHealth::merging);
    // without a health record, one is made from the report alone. Without a report: unchanged.
    [[nodiscard]] BatteryStatus merging(const std::optional<SystemProfilerBatteryInfo>& systemProfiler) const;

    friend bool operator==(const BatteryStatus&, const BatteryStatus&) = default;

private:
    double fraction_;
    bool isCharging_;
    bool isPluggedIn_;
    std::optional<std::int64_t> minutesRemaining_;
    std::optional<BatteryHealth> health_;
};
