#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryReader.h"

#include <QDBusConnection>

#include <optional>

// Asks the system's power service (UPower, on the system bus) for the properties of every power
// device it knows. Blocks for at most a few seconds per call, so call it from a worker; any
// thread. None when the bus or the service is not there or does not answer in time.
namespace UPowerBatteryReport {

[[nodiscard]] std::optional<SystemProfilerBatteryReader::DeviceList> devices(const QDBusConnection& bus);
// The system bus, connected on first use.
[[nodiscard]] SystemProfilerBatteryReader::Source liveSource();

} // namespace UPowerBatteryReport
