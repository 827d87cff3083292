/*
 * Turns the property maps a source hands over into one battery statement: read() asks the source,
 * and parse() takes the first device that passes the battery check and yields a figure. Capacity
 * and cycles are checked separately, so a bad value in one does not discard the other.
 */
#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryReader.h"

#include <cmath>

namespace {

// The power service's device type of a battery.
constexpr uint batteryType = 2;

bool isSystemBattery(const QVariantMap& device)
{
    bool typeOk = false;
    const uint type = device.value(QStringLiteral("Type")).toUInt(&typeOk);
    // A missing IsPresent counts as present, while a missing PowerSupply converts to false and
    // rules the device out.
    return typeOk && type == batteryType && device.value(QStringLiteral("PowerSupply")).toBool()
        && device.value(QStringLiteral("IsPresent"), true).toBool();
}

std::optional<std::int64_t> capacityPercent(const QVariantMap& device)
{
    bool ok = false;
    const double capacity = device.value(QStringLiteral("Capacity")).toDouble(&ok);
    // The negated comparison also turns away NaN, for which `capacity <= 0` would be false. A
    // capacity of 87.5 passes and becomes 88.
    if (!ok || !(capacity > 0) || capacity > 100)
        return std::nullopt;
    return std::int64_t(std::round(capacity));
}

std::optional<std::int64_t> chargeCycles(const QVariantMap& device)
{
    bool ok = false;
    const qlonglong cycles = device.value(QStringLiteral("ChargeCycles")).toLongLong(&ok);
    return ok && cycles >= 0 ? std::optional<std::int64_t>(cycles) : std::nullopt;
}

} // namespace

namespace SystemProfilerBatteryReader {

std::optional<SystemProfilerBatteryInfo> parse(const DeviceList& devices)
{
    for (const QVariantMap& device : devices) {
        if (!isSystemBattery(device))
            continue;
        const auto capacity = capacityPercent(device);
        const auto cycles = chargeCycles(device);
        // A battery that states neither figure is passed over, so that a second one can still
        // answer.
        if (capacity || cycles)
            return SystemProfilerBatteryInfo(capacity, BatteryCondition::unknown, cycles);
    }
    return std::nullopt;
}

std::optional<SystemProfilerBatteryInfo> read(const Source& source)
{
    if (!source)
        return std::nullopt;
    const auto devices = source();
    return devices ? parse(*devices) : std::nullopt;
}

} // namespace SystemProfilerBatteryReader
