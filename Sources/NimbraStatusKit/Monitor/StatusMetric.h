#pragma once

#include "NimbraStatusKit/Monitor/DiskKind.h"

#include <QString>

#include <array>
#include <optional>
#include <set>

class AppLanguage;

// The live indicators a user can put into the menu bar. The declared order is the order of the
// stored list, of the status items and of the settings screen.
enum class StatusMetric { cpu, memory, disk, network, temperature, battery };

// A set of metrics; iterating it walks the declared order.
using StatusMetricSet = std::set<StatusMetric>;

namespace StatusMetrics {

inline constexpr std::array<StatusMetric, 6> allCases = {
    StatusMetric::cpu,     StatusMetric::memory,      StatusMetric::disk,
    StatusMetric::network, StatusMetric::temperature, StatusMetric::battery,
};

// Shown when no metric list was ever stored.
inline const StatusMetricSet defaultMenuBar = {StatusMetric::cpu, StatusMetric::memory, StatusMetric::disk};

// Position in the declared order (also the status item's tag).
[[nodiscard]] constexpr int index(StatusMetric metric) { return static_cast<int>(metric); }
// The metric at a position; none outside 0...5.
[[nodiscard]] std::optional<StatusMetric> at(int index);

// The stored form: raw values in declared order joined by single commas; the empty set is "".
[[nodiscard]] QString encode(const StatusMetricSet& metrics);
// Absent text gives the default metrics; otherwise the exact, case-sensitive raw values among the
// comma-separated pieces (empty and unknown pieces are skipped, so "" gives the empty set).
[[nodiscard]] StatusMetricSet decode(const std::optional<QString>& text);

} // namespace StatusMetrics

// The raw value (and id): the case name.
[[nodiscard]] QString rawValue(StatusMetric metric);
[[nodiscard]] std::optional<StatusMetric> statusMetricFromRawValue(const QString& raw);
// The symbol name of the item and of the popover header.
[[nodiscard]] QString symbol(StatusMetric metric);
// The disk metric is "SSD" on solid-state storage and "Disk" on any other.
[[nodiscard]] QString title(StatusMetric metric, AppLanguage language, DiskKind disk);
// The title in a tab row: shorter for temperature, the title otherwise.
[[nodiscard]] QString shortTabTitle(StatusMetric metric, AppLanguage language, DiskKind disk);
