#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>
#include <string_view>
#include <vector>

// The temperature sensors and fans the kernel's hardware-monitoring chips (class/hwmon) and thermal
// zones (class/thermal) offer below a sysfs root, found by listing the folders. A sensor's name is
// composed from its chip so that the kinds the monitor summarises can be told apart: the CPU
// sensor chips (coretemp, k10temp, ...) give "CPU …", graphics drivers "GPU …", NVMe drives
// "SSD …", battery chips "Battery …"; other chips keep their own name. A second chip of the same
// name is numbered ("SSD 2 Composite"). Thermal zones that the kernel also shows as a chip are left
// out. Stateless; any thread.
namespace HwmonCatalog {

struct TemperatureSensor {
    QString name;
    // Millidegrees Celsius.
    FileURL input;
};

struct FanSensor {
    // Revolutions per minute.
    FileURL input;
    FileURL minimum;
    FileURL maximum;
};

// In the order of the chips (hwmon0, hwmon1, ... hwmon10) and of their inputs, then the zones.
[[nodiscard]] std::vector<TemperatureSensor> temperatureSensors(const FileURL& sysRoot);
[[nodiscard]] std::vector<FanSensor> fanSensors(const FileURL& sysRoot);

// The name of one temperature input: the chip's prefix (its kind, or its own name) with the chip's
// ordinal from 2 on, then the input's label, or its number when the chip has several unlabelled
// inputs.
[[nodiscard]] QString sensorName(const QString& chipName, int ordinal, const std::optional<QString>& label,
                                 int inputNumber, bool chipHasSeveralInputs);
// The name of a thermal zone of this type that no chip shows.
[[nodiscard]] QString zoneName(const QString& zoneType, int ordinal);

} // namespace HwmonCatalog
