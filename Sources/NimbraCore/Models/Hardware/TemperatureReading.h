#pragma once

#include <QString>

// One temperature sensor; the name is its identity in lists.
struct TemperatureReading {
    QString name;
    double celsius = 0;

    friend bool operator==(const TemperatureReading&, const TemperatureReading&) = default;
};
