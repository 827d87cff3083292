#pragma once

#include <QString>

#include <cstdint>

// The number formats of the hardware-health card. Grouped integers and byte counts follow the
// default locale (the system's, as the other byte counts of the program do), never the interface
// language; the decimal formats always use a point. Pure; any thread.
namespace HealthFigures {

// Digit-grouped: 1,234.
[[nodiscard]] QString grouped(std::uint64_t value);
[[nodiscard]] QString grouped(std::int64_t value);
// A byte count in the program's file style; counts beyond the signed 64-bit range are shown as
// that largest value.
[[nodiscard]] QString bytes(std::uint64_t value);
// The magnitude in watts with one decimal: 12.7 W.
[[nodiscard]] QString watts(double value);
// Degrees Celsius with one decimal and no blank: 31.4°C.
[[nodiscard]] QString celsius(double value);
// A 0...1 fraction as a whole percentage, halves rounded away from zero (0.125 gives 13).
[[nodiscard]] std::int64_t percent(double fraction);

} // namespace HealthFigures
