#pragma once

#include <QString>

#include <optional>

// Where a battery's maximum capacity came from: macOS is the system's power report, ioKit an
// estimate from the battery's own registers. The raw values are the case names.
enum class BatteryHealthSource { macOS, ioKit };

inline QString rawValue(BatteryHealthSource source)
{
    return source == BatteryHealthSource::macOS ? QStringLiteral("macOS") : QStringLiteral("ioKit");
}

inline std::optional<BatteryHealthSource> batteryHealthSourceFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("macOS"))
        return BatteryHealthSource::macOS;
    if (raw == QLatin1String("ioKit"))
        return BatteryHealthSource::ioKit;
    return std::nullopt;
}
