#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Ordered: safe < caution, so an ascending sort puts safe findings first.
enum class SafetyLevel : std::uint8_t { safe, caution };

inline QString rawValue(SafetyLevel level)
{
    return level == SafetyLevel::safe ? QStringLiteral("safe") : QStringLiteral("caution");
}

inline std::optional<SafetyLevel> safetyLevelFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("safe"))
        return SafetyLevel::safe;
    if (raw == QLatin1String("caution"))
        return SafetyLevel::caution;
    return std::nullopt;
}
