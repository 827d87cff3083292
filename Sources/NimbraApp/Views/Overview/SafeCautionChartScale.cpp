/*
 * Turns a byte count into a chart axis with labelled ticks. The compute function first gets a
 * rounded maximum from roundedAxisMax, then takes fixed fractions of that maximum and turns each
 * into text with tickLabel. Units are decimal, so one MB is a million bytes. Nothing is kept
 * between calls.
 */
#include "NimbraApp/Views/Overview/SafeCautionChartScale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr std::int64_t megabyte = 1'000'000;
constexpr std::int64_t gigabyte = 1'000'000'000;
constexpr std::array<std::int64_t, 9> smallSteps = {4 * megabyte,   8 * megabyte,   20 * megabyte,
                                                     40 * megabyte,  80 * megabyte,  100 * megabyte,
                                                     200 * megabyte, 400 * megabyte, 800 * megabyte};
constexpr std::array<double, 6> multipliers = {1, 2, 4, 5, 8, 10};

// Rounds half away from zero; values at or past 2^63 clamp to the largest count, because converting
// them would be undefined (a trillion-gigabyte input reaches 10^19 bytes here).
std::int64_t roundedBytes(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(value < limit))
        return std::numeric_limits<std::int64_t>::max();
    return std::llround(value);
}

// One decimal in the interface language's mark, without digit groups.
QString oneDecimal(double value, AppLanguage language)
{
    QLocale locale = language.locale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 1);
}

// The unit is chosen for each tick, so one axis can mix units: a 2 GB axis reads 0, 500 MB, 1 GB,
// 1.5 GB and 2 GB. Whole multiples skip the decimal.
QString tickLabel(std::int64_t value, AppLanguage language)
{
    if (value < 1)
        return QStringLiteral("0");
    if (value < gigabyte) {
        if (value % megabyte == 0)
            return QString::number(value / megabyte) + QStringLiteral(" MB");
        return oneDecimal(static_cast<double>(value) / 1e6, language) + QStringLiteral(" MB");
    }
    if (value % gigabyte == 0)
        return QString::number(value / gigabyte) + QStringLiteral(" GB");
    return oneDecimal(static_cast<double>(value) / 1e9, language) + QStringLiteral(" GB");
}

} // namespace

std::int64_t SafeCautionChartScale::roundedAxisMax(std::int64_t bytes)
{
    if (bytes < 1)
        return 4 * gigabyte;
    // The bound is the last step itself, so the search always finds an element and the dereference
    // is valid.
    if (bytes <= smallSteps.back())
        return *std::find_if(smallSteps.begin(), smallSteps.end(), [&](std::int64_t step) { return step >= bytes; });

    const double g = static_cast<double>(bytes) / 1e9;
    // p is the largest power of ten not above g, but at least 1, so 900 MB is measured against 1
    // GB. For 30 GB, p is 10 and the first multiplier that fits is 4, giving 40 GB.
    const double p = std::pow(10.0, std::floor(std::log10(std::max(g, 1.0))));
    // The tolerance absorbs floating error; the integer comparison below decides.
    const double c = g - 1e-9;
    for (double k : multipliers) {
        if (c <= k * p) {
            const std::int64_t v = roundedBytes(k * p * 1e9);
            // One byte over 2 GB can pass the tolerant test at multiplier 2, but 2,000,000,000 is
            // less than the count, so the loop goes on to 4 GB.
            if (v >= bytes)
                return std::max(v, gigabyte);
        }
    }
    return std::max(roundedBytes(10 * p * 1e9), gigabyte);
}

SafeCautionChartScale SafeCautionChartScale::compute(std::int64_t maxBytes, AppLanguage language)
{
    SafeCautionChartScale scale;
    scale.axisMaxBytes = roundedAxisMax(maxBytes);
    for (double fraction : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const std::int64_t value = roundedBytes(fraction * static_cast<double>(scale.axisMaxBytes));
        scale.ticks.push_back({fraction, tickLabel(value, language)});
    }
    return scale;
}
