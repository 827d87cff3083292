#pragma once

#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The system power service's own statement about the laptop battery: its capacity as a share of
// the design capacity and its charge cycles. The service (UPower on the system bus) describes each
// power device by its D-Bus properties; a source hands over those property maps, or none when the
// service cannot be reached. The service states no health condition, so the condition is unknown
// and the battery's own registers decide it. Stateless; any thread.
namespace SystemProfilerBatteryReader {

// The properties of each device the power service lists, by property name.
using DeviceList = QList<QVariantMap>;
// Blocks while it asks the service; none when the service does not answer.
using Source = std::function<std::optional<DeviceList>()>;

// The first present system battery (Type 2 with PowerSupply set) that states a capacity from
// above 0 to 100 % (rounded half away from zero; the service reports 0 when it does not know) or
// a charge-cycle count (negative means unknown); none when no battery states either.
[[nodiscard]] std::optional<SystemProfilerBatteryInfo> parse(const DeviceList& devices);
[[nodiscard]] std::optional<SystemProfilerBatteryInfo> read(const Source& source);

} // namespace SystemProfilerBatteryReader
