#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"

#include "NimbraCore/Models/Text/UnitFraction.h"

std::optional<double> SystemMetricsSnapshot::cpuUsage() const noexcept
{
    if (!cpu)
        return std::nullopt;
    return cpu->busy();
}

std::optional<double> SystemMetricsSnapshot::memoryFraction() const noexcept
{
    if (!memory || memoryTotalBytes <= 0)
        return std::nullopt;
    return clampedFraction(static_cast<double>(memory->usedBytes) / static_cast<double>(memoryTotalBytes));
}

std::optional<double> SystemMetricsSnapshot::diskUsedFraction() const noexcept
{
    if (!disk || disk->totalBytes <= 0)
        return std::nullopt;
    return clampedFraction(disk->usedFraction());
}

TemperatureSummary SystemMetricsSnapshot::temperatureSummary() const
{
    return TemperatureSummary::summarize(temperatures);
}
