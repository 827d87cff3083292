#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>
#include <vector>

// The byte axis of the safe-versus-caution chart: a rounded maximum and five tick labels at 0,
// 0.25, 0.5, 0.75 and 1 of it. Below 800 MB the axis takes the next of 4, 8, 20, 40, 80, 100, 200,
// 400 and 800 MB; above, 1, 2, 4, 5 or 8 times a power of ten gigabytes (at least 1 GB); without
// bytes, 4 GB. Axes that would pass the largest 64-bit count end at that count instead.
struct SafeCautionChartScale {
    struct Tick {
        double fraction = 0;
        QString label; // "0", "<n> MB", "<n.n> MB", "<n> GB" or "<n.n> GB" (the decimal mark of the language); no terabytes
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    std::int64_t axisMaxBytes = 0;
    std::vector<Tick> ticks;

    [[nodiscard]] static SafeCautionChartScale compute(std::int64_t maxBytes, AppLanguage language);

    friend bool operator==(const SafeCautionChartScale&, const SafeCautionChartScale&) = default;

private:
    [[nodiscard]] static std::int64_t roundedAxisMax(std::int64_t bytes);
};
