/*
 * Reads temperatures through a cached sensor list, merging sensors of the same name into their
 * highest value. Discovery also picks out the CPU subset, so a CPU-only read opens just those
 * files. The cache is filled and dropped under the lock that covers the whole read.
 */
#include "NimbraStatusKit/Readers/ThermalSensorReader.h"

#include "NimbraCore/Models/Hardware/TemperatureSummary.h"
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <QMap>

#include <algorithm>

ThermalSensorReader::ThermalSensorReader(FileURL sysRoot) : sysRoot_(std::move(sysRoot)) {}

ThermalSensorReader::Catalog ThermalSensorReader::discover() const
{
    Catalog catalog;
    catalog.all = HwmonCatalog::temperatureSensors(sysRoot_);
    std::copy_if(catalog.all.begin(), catalog.all.end(), std::back_inserter(catalog.cpu),
                 [](const auto& sensor) { return TemperatureSummary::isCpuSensorName(sensor.name); });
    return catalog;
}

QList<TemperatureReading> ThermalSensorReader::read(bool cpuOnly)
{
    const std::scoped_lock lock(mutex_);
    if (!cached_)
        cached_ = discover();
    QMap<QString, double> highest;
    for (const auto& sensor : cpuOnly ? cached_->cpu : cached_->all) {
        const auto millidegrees = KernelFiles::readInteger(sensor.input);
        if (!millidegrees)
            continue;
        // The kernel reports thousandths of a degree: 45500 becomes 45.5.
        const double celsius = double(*millidegrees) / 1000.0;
        const auto it = highest.find(sensor.name);
        if (it == highest.end())
            highest.insert(sensor.name, celsius);
        else
            it.value() = std::max(it.value(), celsius);
    }
    QList<TemperatureReading> readings;
    for (auto it = highest.cbegin(); it != highest.cend(); ++it)
        readings.append({it.key(), it.value()});
    readings = TemperatureSummary::valid(readings);
    // This tests the filtered result of this call, so a CPU-only read on a machine without CPU
    // sensors also drops the full list, and the next read discovers again.
    if (readings.isEmpty())
        cached_.reset();
    // Only the full list pays for the name sort, which converts both names on each comparison.
    if (!cpuOnly) {
        std::sort(readings.begin(), readings.end(), [](const TemperatureReading& a, const TemperatureReading& b) {
            return KernelFiles::naturalLess(a.name.toLower().toStdString(), b.name.toLower().toStdString());
        });
    }
    return readings;
}
