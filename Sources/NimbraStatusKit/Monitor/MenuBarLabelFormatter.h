#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QString>

#include <cstdint>
#include <optional>

// The short texts of the monitor: the label of each menu-bar item, the widest label a metric shows
// in normal use, the figures of the popovers and the spoken label of an item. Roundings go to the
// nearest integer, halves away from zero, except the disk's share, which is rounded up as df does; decimal numbers are written as the interface language
// writes them ("1.5" in English, "1,5" in Vietnamese). Pure functions; any thread.
namespace MenuBarLabelFormatter {

// A fraction as a whole percentage limited to 0...100 ("42%"); a negative or NaN fraction is 0%.
[[nodiscard]] QString percent(double fraction);
// Whole degrees and "°", no scale letter.
[[nodiscard]] QString celsius(double degrees);
// The share of the disk in use as df gives it ("37%", rounded up where percent rounds to the
// nearest); none without a disk whose total is above 0.
[[nodiscard]] std::optional<QString> diskUsed(const SystemMetricsSnapshot& snapshot);
// A number with a fixed count of decimals, without digit grouping.
[[nodiscard]] QString decimal(double value, int decimals, AppLanguage language);
// Decimal units without a blank: "999B", "1.0K", "12K", "1.5M", ... "T"; one decimal only below 10
// after at least one division; a negative count counts as 0.
[[nodiscard]] QString compactBytes(std::int64_t bytes, AppLanguage language);
// A rate as the main window writes sizes, per second: "698 KB/s", "0 KB/s", "1,5 MB/s" in Vietnamese.
[[nodiscard]] QString rate(std::int64_t bytesPerSecond, AppLanguage language);
// Both network rates as rate writes them, "↓698 KB/s ↑0 KB/s"; none without both rates.
[[nodiscard]] std::optional<QString> networkRates(const std::optional<SystemMetricsSnapshot>& snapshot, AppLanguage language);
// "45m", "2h 5m", "1d 1h" (Vietnamese "ph" and "ng" for the minute and day units).
[[nodiscard]] QString duration(std::int64_t minutes, AppLanguage language);
// The whole minutes of a number of seconds, as duration.
[[nodiscard]] QString uptime(double seconds, AppLanguage language);

// The menu-bar label of a metric; none without a snapshot or without the metric's data.
[[nodiscard]] std::optional<QString> value(StatusMetric metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                           AppLanguage language);
// The widest label in normal use, whose width an item reserves.
[[nodiscard]] QString widestValue(StatusMetric metric);
// What a screen reader says for an item: the title alone without a label, else the label with its
// arrows and lightning spelled out, in the sentence of the metric.
[[nodiscard]] QString spoken(StatusMetric metric, const std::optional<QString>& label, AppLanguage language,
                             DiskKind disk);
// Why a metric has no label: "Measuring…" until the readings it needs are there, else what this
// computer lacks or what could not be read ("No battery found on this computer.").
[[nodiscard]] QString missingReason(StatusMetric metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                    AppLanguage language);
// The tooltip of an item: the spoken label (the network's with its rates written out in full, as
// networkRates gives them), or, without a label, the title, a dash and the reason.
[[nodiscard]] QString tooltip(StatusMetric metric, const std::optional<QString>& label,
                              const std::optional<SystemMetricsSnapshot>& snapshot, AppLanguage language, DiskKind disk);

} // namespace MenuBarLabelFormatter
