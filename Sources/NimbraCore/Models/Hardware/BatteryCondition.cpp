#include "NimbraCore/Models/Hardware/BatteryCondition.h"

#include "NimbraCore/Models/Text/AppLanguage.h"

namespace {

struct ConditionRow {
    const char* raw;
    const char* english;
    const char* vietnamese;
    HardwareHealthLevel level;
};

// Indexed by the declared order of BatteryCondition.
constexpr std::array<ConditionRow, 5> conditionRows = {{
    {"normal", "Normal", "Bình thường", HardwareHealthLevel::healthy},
    {"fair", "Fair", "Trung bình", HardwareHealthLevel::warning},
    {"serviceRecommended", "Service Recommended", "Cần bảo dưỡng", HardwareHealthLevel::critical},
    {"permanentFailure", "Permanent Failure", "Hỏng pin", HardwareHealthLevel::critical},
    {"unknown", "Unknown", "Không rõ", HardwareHealthLevel::healthy},
}};

const ConditionRow& rowOf(BatteryCondition condition)
{
    return conditionRows[static_cast<std::size_t>(condition)];
}

} // namespace

QString rawValue(BatteryCondition condition)
{
    return QString::fromLatin1(rowOf(condition).raw);
}

std::optional<BatteryCondition> batteryConditionFromRawValue(const QString& raw)
{
    for (auto condition : BatteryConditions::allCases) {
        if (raw == QLatin1String(rowOf(condition).raw))
            return condition;
    }
    return std::nullopt;
}

QString label(BatteryCondition condition)
{
    return QString::fromUtf8(rowOf(condition).english);
}

QString label(BatteryCondition condition, AppLanguage language)
{
    const ConditionRow& row = rowOf(condition);
    return QString::fromUtf8(language == AppLanguage::vietnamese ? row.vietnamese : row.english);
}

HardwareHealthLevel level(BatteryCondition condition)
{
    return rowOf(condition).level;
}
