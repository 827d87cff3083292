#pragma once

#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QString>

#include <array>
#include <optional>
#include <set>

class AppLanguage;

// The popover sections a user can hide; each belongs to one metric. The declared order is the
// order of the stored list and of the settings screen.
enum class DetailSection {
    cpuGraph,
    cpuCores,
    cpuSystemInfo,
    cpuGpu,
    cpuFans,
    cpuProcesses,
    memoryGraph,
    memoryBreakdown,
    memorySwap,
    memoryProcesses,
    diskActivity,
    diskHealth,
    networkGraph,
    temperatureSensors,
    batteryHealth,
};

using DetailSectionSet = std::set<DetailSection>;

namespace DetailSections {

inline constexpr std::array<DetailSection, 15> allCases = {
    DetailSection::cpuGraph,           DetailSection::cpuCores,        DetailSection::cpuSystemInfo,
    DetailSection::cpuGpu,             DetailSection::cpuFans,         DetailSection::cpuProcesses,
    DetailSection::memoryGraph,        DetailSection::memoryBreakdown, DetailSection::memorySwap,
    DetailSection::memoryProcesses,    DetailSection::diskActivity,    DetailSection::diskHealth,
    DetailSection::networkGraph,       DetailSection::temperatureSensors, DetailSection::batteryHealth,
};

// As StatusMetrics::encode.
[[nodiscard]] QString encode(const DetailSectionSet& sections);
// Absent and empty text both give the empty set (every section shown); otherwise as
// StatusMetrics::decode.
[[nodiscard]] DetailSectionSet decode(const std::optional<QString>& text);

} // namespace DetailSections

[[nodiscard]] QString rawValue(DetailSection section);
[[nodiscard]] std::optional<DetailSection> detailSectionFromRawValue(const QString& raw);
[[nodiscard]] StatusMetric metric(DetailSection section);
// The three graph sections share a title, and so do the two process sections. The disk-health
// section speaks of an SSD only on a solid-state disk.
[[nodiscard]] QString title(DetailSection section, AppLanguage language, DiskKind disk);
