#pragma once

#include "NimbraCore/Models/Hardware/BatteryStatus.h"
#include "NimbraCore/Models/Metrics/CpuBreakdown.h"
#include "NimbraCore/Models/Hardware/FanStatus.h"
#include "NimbraCore/Models/Hardware/GpuStatus.h"
#include "NimbraCore/Models/Metrics/MemoryBreakdown.h"
#include "NimbraCore/Models/Hardware/SsdHealth.h"
#include "NimbraCore/Models/Hardware/TemperatureReading.h"
#include "NimbraCore/Models/Hardware/TemperatureSummary.h"
#include "NimbraCore/Models/Metrics/VolumeSpaceSnapshot.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <optional>

// The result of one sample: a plain value handed from the sampling task to the main thread. A field
// that the sample's scope did not read stays absent or empty. Rates are bytes per second.
struct SystemMetricsSnapshot {
    std::optional<CpuBreakdown> cpu;
    // One fraction per logical CPU, in the kernel's processor order.
    QList<double> coreUsage;
    std::optional<std::int64_t> processCount;
    std::optional<GpuStatus> gpu;
    QList<FanStatus> fans;
    QList<TemperatureReading> temperatures;
    std::optional<std::int64_t> diskReadPerSecond;
    std::optional<std::int64_t> diskWritePerSecond;
    std::optional<MemoryBreakdown> memory;
    // Installed physical memory.
    std::int64_t memoryTotalBytes = 0;
    std::optional<std::int64_t> swapUsedBytes;
    // The swap there is: 0 on a machine without any (whose swap in use says nothing).
    std::optional<std::int64_t> swapTotalBytes;
    std::optional<std::int64_t> networkReceivedPerSecond;
    std::optional<std::int64_t> networkSentPerSecond;
    // Interface names, ascending.
    QStringList activeInterfaces;
    // The volume that holds the home folder.
    std::optional<VolumeSpaceSnapshot> disk;
    std::optional<SsdHealth> ssdHealth;
    std::optional<BatteryStatus> battery;
    // Seconds since the system started.
    double uptime = 0;
    // The 1-, 5- and 15-minute load averages, or empty.
    QList<double> loadAverage;

    // CpuBreakdown::busy of cpu; none without cpu.
    [[nodiscard]] std::optional<double> cpuUsage() const noexcept;
    // Used / installed memory limited to 0...1; none without memory or an installed size above 0.
    [[nodiscard]] std::optional<double> memoryFraction() const noexcept;
    // The disk's usedFraction (purgeable space counts as used, reserved space not at all) limited to
    // 0...1; none without a disk or a total above 0.
    [[nodiscard]] std::optional<double> diskUsedFraction() const noexcept;
    [[nodiscard]] TemperatureSummary temperatureSummary() const;

    friend bool operator==(const SystemMetricsSnapshot&, const SystemMetricsSnapshot&) = default;
};
