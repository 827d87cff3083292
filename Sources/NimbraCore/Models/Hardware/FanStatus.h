#pragma once

#include <cstdint>
#include <optional>

// One fan, identified by its index (counted from 0); fixed once built. A negative or NaN speed is
// stored as 0; the limits are stored as read.
class FanStatus {
public:
    FanStatus(std::int64_t index, double rpm, std::optional<double> minimumRPM = std::nullopt,
              std::optional<double> maximumRPM = std::nullopt);

    [[nodiscard]] std::int64_t index() const noexcept { return index_; }
    [[nodiscard]] double rpm() const noexcept { return rpm_; }
    [[nodiscard]] std::optional<double> minimumRPM() const noexcept { return minimumRPM_; }
    [[nodiscard]] std::optional<double> maximumRPM() const noexcept { return maximumRPM_; }

    // rpm / maximumRPM limited to 0...1; none without a maximum above 0. The minimum plays no part.
    [[nodiscard]] std::optional<double> fraction() const noexcept;

    friend bool operator==(const FanStatus&, const FanStatus&) = default;

private:
    std::int64_t index_;
    double rpm_;
    std::optional<double> minimumRPM_;
    std::optional<double> maximumRPM_;
};
