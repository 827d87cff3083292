#pragma once

#include "NimbraCore/Models/Hardware/HardwareHealthLevel.h"

#include <QString>

#include <array>
#include <optional>

class AppLanguage;

enum class BatteryCondition { normal, fair, serviceRecommended, permanentFailure, unknown };

namespace BatteryConditions {
inline constexpr std::array<BatteryCondition, 5> allCases = {
    BatteryCondition::normal, BatteryCondition::fair, BatteryCondition::serviceRecommended,
    BatteryCondition::permanentFailure, BatteryCondition::unknown,
};
}

// The raw value: the case name.
QString rawValue(BatteryCondition condition);
// Exact, case-sensitive match; no value for any other text.
std::optional<BatteryCondition> batteryConditionFromRawValue(const QString& raw);
// The English label.
QString label(BatteryCondition condition);
QString label(BatteryCondition condition, AppLanguage language);
// unknown counts as healthy: a missing report is not a fault.
HardwareHealthLevel level(BatteryCondition condition);
