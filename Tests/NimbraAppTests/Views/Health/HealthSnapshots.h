#pragma once

#include "NimbraApp/ViewModels/HardwareHealthState.h"

#include "NimbraApp/Views/Health/HardwareMetricItem.h"

#include <QDateTime>

#include <functional>
#include <vector>

// Hardware-health readings of the kinds the card meets: a healthy laptop, a laptop whose battery
// is worn, a desktop whose SSD is failing, and a machine whose sensors cannot be read.
namespace HealthSnapshots {

inline constexpr std::uint64_t TB = 1'000'000'000'000;

inline SsdHealth::Fields healthySsdFields()
{
    SsdHealth::Fields f;
    f.model = QStringLiteral("NVMe SSD 1TB");
    f.firmwareRevision = QStringLiteral("3B2QGXA7");
    f.isInternal = true;
    f.temperatureCelsius = 38;
    f.availableSparePercent = 100;
    f.availableSpareThresholdPercent = 10;
    f.percentageUsed = 3;
    f.bytesRead = 61 * TB + 400'000'000'000;
    f.bytesWritten = 48 * TB + 200'000'000'000;
    f.powerCycles = 812;
    f.powerOnHours = 1234;
    f.unsafeShutdowns = 37;
    return f;
}

inline BatteryHealth::Fields healthyBatteryFields()
{
    BatteryHealth::Fields f;
    f.condition = BatteryCondition::normal;
    f.maximumCapacityPercent = 92;
    f.capacitySource = BatteryHealthSource::macOS;
    f.cycleCount = 312;
    f.designCycleCount = 1000;
    f.maxCapacityMah = 4382;
    f.designCapacityMah = 4763;
    f.temperatureCelsius = 31.4;
    f.voltageMillivolts = 12600;
    f.amperageMilliamps = 1010;
    f.adapterWatts = 65;
    return f;
}

inline BatteryHealth::Fields wornBatteryFields()
{
    BatteryHealth::Fields f;
    f.condition = BatteryCondition::serviceRecommended;
    f.maximumCapacityPercent = 76;
    f.capacitySource = BatteryHealthSource::ioKit;
    f.cycleCount = 1104;
    f.designCycleCount = 1000;
    f.temperatureCelsius = 33.2;
    f.voltageMillivolts = 11400;
    f.amperageMilliamps = -1500;
    return f;
}

inline SsdHealth::Fields failingSsdFields()
{
    SsdHealth::Fields f = healthySsdFields();
    f.model = QStringLiteral("NVMe SSD 512GB");
    f.criticalWarning = 0x01 | 0x04;
    f.temperatureCelsius = 71;
    f.availableSparePercent = 5;
    f.percentageUsed = 87;
    f.mediaErrors = 3;
    f.unsafeShutdowns = 1402;
    f.powerOnHours = 41'870;
    return f;
}

inline HardwareHealthSnapshot snapshot(std::optional<SsdHealth> ssd, std::optional<BatteryStatus> battery)
{
    return {std::move(ssd), std::move(battery), QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)};
}

inline HardwareHealthState healthy()
{
    return {snapshot(SsdHealth(healthySsdFields()), BatteryStatus(0.85, true, true, 42, BatteryHealth(healthyBatteryFields()))), false};
}

inline HardwareHealthState wornBattery()
{
    return {snapshot(SsdHealth(healthySsdFields()), BatteryStatus(0.41, false, false, 95, BatteryHealth(wornBatteryFields()))), false};
}

inline HardwareHealthState failingSsd() { return {snapshot(SsdHealth(failingSsdFields()), std::nullopt), false}; }

inline HardwareHealthState none() { return {snapshot(std::nullopt, std::nullopt), false}; }

inline HardwareHealthState loading() { return {std::nullopt, true}; }

// The healthy drive with the test's change.
inline SsdHealth ssdWith(const std::function<void(SsdHealth::Fields&)>& change)
{
    SsdHealth::Fields fields = healthySsdFields();
    change(fields);
    return SsdHealth(fields);
}

// An empty health record with the test's change.
inline BatteryHealth healthWith(const std::function<void(BatteryHealth::Fields&)>& change)
{
    BatteryHealth::Fields fields;
    change(fields);
    return BatteryHealth(fields);
}

inline std::vector<QString> titles(const std::vector<HardwareMetricItem>& items)
{
    std::vector<QString> out;
    for (const auto& item : items)
        out.push_back(item.title);
    return out;
}

} // namespace HealthSnapshots
