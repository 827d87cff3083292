/*
 * Turns the fan sensors found by the catalog into a list of speeds with optional limits. Each read
 * fetches the sensor list afresh, cuts it to the maximum, then reads the files of each remaining
 * sensor.
 */
#include "NimbraStatusKit/Readers/SmcFanReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraStatusKit/Readers/HwmonCatalog.h"

#include <algorithm>

namespace {

std::optional<double> speed(const FileURL& path)
{
    const auto value = KernelFiles::readInteger(path);
    return value ? std::optional<double>(double(*value)) : std::nullopt;
}

} // namespace

SmcFanReader::SmcFanReader(FileURL sysRoot) : sysRoot_(std::move(sysRoot)) {}

QList<FanStatus> SmcFanReader::read() const
{
    const auto sensors = HwmonCatalog::fanSensors(sysRoot_);
    const int count = std::min<int>(int(sensors.size()), maximumFans);
    QList<FanStatus> fans;
    for (int index = 0; index < count; ++index) {
        const auto& sensor = sensors[std::size_t(index)];
        const auto rpm = speed(sensor.input);
        // Only the speed is required: a missing minimum or maximum is passed on as none. The loop
        // index, not the list position, numbers the fan, so if fan 0 fails the next one is still
        // 1.
        if (rpm)
            fans.append(FanStatus(index, *rpm, speed(sensor.minimum), speed(sensor.maximum)));
    }
    return fans;
}
