#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Hardware/TemperatureReading.h"
#include "NimbraStatusKit/Readers/HwmonCatalog.h"

#include <QList>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

// The machine's temperature sensors (HwmonCatalog names them). The sensor list is found once and
// kept; each read then costs one small file per sensor. A read that leaves no plausible value drops
// the list, so that sensors that appear later (a driver loaded after start) are found on the next
// read. Safe from any thread: reads are serialised by a lock. Never fails: no sensors, no
// permission or only implausible values give an empty list.
class ThermalSensorReader {
public:
    explicit ThermalSensorReader(FileURL sysRoot = FileURL::fromPath(QStringLiteral("/sys")));

    // Plausible readings (above 1 and below 130 °C), one per name (the highest when a name repeats).
    // cpuOnly keeps the CPU sensors (TemperatureSummary::isCpuSensorName), in no defined order;
    // otherwise every sensor, by name as people sort them (case-insensitive, numbers by value).
    [[nodiscard]] QList<TemperatureReading> read(bool cpuOnly);

private:
    struct Catalog {
        std::vector<HwmonCatalog::TemperatureSensor> all;
        std::vector<HwmonCatalog::TemperatureSensor> cpu;
    };

    [[nodiscard]] Catalog discover() const;

    FileURL sysRoot_;
    std::mutex mutex_;
    std::optional<Catalog> cached_;
};
