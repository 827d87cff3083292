#include "NimbraCore/Models/Hardware/TemperatureSummary.h"

#include <algorithm>
#include <initializer_list>

namespace {

bool containsAnyWord(const QString& lowered, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return lowered.contains(QLatin1String(w)); });
}

void raise(std::optional<double>& maximum, double celsius)
{
    if (!maximum || celsius > *maximum)
        maximum = celsius;
}

} // namespace

bool TemperatureSummary::isCpuSensorName(const QString& name)
{
    return containsAnyWord(name.toLower(), {"tdie", "acc mtr", "cpu"});
}

QList<TemperatureReading> TemperatureSummary::valid(const QList<TemperatureReading>& readings)
{
    QList<TemperatureReading> kept;
    for (const auto& reading : readings) {
        if (reading.celsius > 1.0 && reading.celsius < 130.0)
            kept.append(reading);
    }
    return kept;
}

TemperatureSummary TemperatureSummary::summarize(const QList<TemperatureReading>& readings)
{
    TemperatureSummary summary;
    for (const auto& reading : valid(readings)) {
        const QString lowered = reading.name.toLower();
        if (isCpuSensorName(reading.name))
            raise(summary.cpu, reading.celsius);
        if (lowered.contains(QLatin1String("gpu")))
            raise(summary.gpu, reading.celsius);
        if (containsAnyWord(lowered, {"nand", "ssd"}))
            raise(summary.ssd, reading.celsius);
        if (lowered.contains(QLatin1String("battery")))
            raise(summary.battery, reading.celsius);
    }
    return summary;
}
