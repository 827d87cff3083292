#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <cstdint>

// The number formats of the hardware-health card, every one written in the interface language
// (digit grouping and decimal mark included), whatever the process locale. Pure; any thread.
namespace HealthFigures {

// Digit-grouped: 1,234 (English), 1.234 (Vietnamese).
[[nodiscard]] QString grouped(std::uint64_t value, AppLanguage language);
[[nodiscard]] QString grouped(std::int64_t value, AppLanguage language);
// A byte count in the program's file style; counts beyond the signed 64-bit range are shown as
// that largest value.
[[nodiscard]] QString bytes(std::uint64_t value, AppLanguage language);
// The magnitude in watts with one decimal: 12.7 W.
[[nodiscard]] QString watts(double value, AppLanguage language);
// Degrees Celsius with one decimal and no blank: 31.4°C.
[[nodiscard]] QString celsius(double value, AppLanguage language);
// A 0...1 fraction as a whole percentage, halves rounded away from zero (0.125 gives 13).
[[nodiscard]] std::int64_t percent(double fraction);

} // namespace HealthFigures
