#pragma once

#include <QString>

#include <cstdint>

// One process of the top-process list; identified by its pid.
struct TopProcess {
    std::int32_t pid = 0;
    QString name;
    // Share of one CPU in percent (100 is one full core, so values above 100 occur).
    double cpuPercent = 0;
    std::int64_t residentBytes = 0;

    friend bool operator==(const TopProcess&, const TopProcess&) = default;
};
