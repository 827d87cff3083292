#pragma once

#include <QString>

#include <optional>

// Declared in increasing severity, so std::max of several levels is the most severe.
enum class HardwareHealthLevel { healthy, warning, critical };

inline QString rawValue(HardwareHealthLevel level)
{
    switch (level) {
    case HardwareHealthLevel::healthy: return QStringLiteral("healthy");
    case HardwareHealthLevel::warning: return QStringLiteral("warning");
    case HardwareHealthLevel::critical: return QStringLiteral("critical");
    }
    return {};
}

inline std::optional<HardwareHealthLevel> hardwareHealthLevelFromRawValue(const QString& raw)
{
    for (auto l : {HardwareHealthLevel::healthy, HardwareHealthLevel::warning, HardwareHealthLevel::critical}) {
        if (rawValue(l) == raw)
            return l;
    }
    return std::nullopt;
}
