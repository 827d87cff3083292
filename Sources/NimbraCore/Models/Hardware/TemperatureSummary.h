#pragma once

#include "NimbraCore/Models/Hardware/TemperatureReading.h"

#include <QList>

#include <optional>

// The hottest plausible reading per kind of component, in °C; a kind without a reading is absent.
struct TemperatureSummary {
    std::optional<double> cpu;
    std::optional<double> gpu;
    std::optional<double> ssd;
    std::optional<double> battery;

    // A reading may count for several kinds (a name with both "gpu" and "cpu" counts for both).
    [[nodiscard]] static TemperatureSummary summarize(const QList<TemperatureReading>& readings);
    // Case-insensitive: the name contains "tdie", "acc mtr" or "cpu".
    [[nodiscard]] static bool isCpuSensorName(const QString& name);
    // The readings strictly between 1 and 130 °C, in their order; NaN is dropped.
    [[nodiscard]] static QList<TemperatureReading> valid(const QList<TemperatureReading>& readings);

    friend bool operator==(const TemperatureSummary&, const TemperatureSummary&) = default;
};
