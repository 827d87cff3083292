/*
 * Formats numbers through the locale of the given language, with units appended as fixed text;
 * percent only rounds and returns a number.
 */
#include "NimbraApp/Views/Health/HealthFigures.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace HealthFigures {

QString grouped(std::uint64_t value, AppLanguage language)
{
    // The cast selects one exact QLocale overload, whichever built-in type std::uint64_t is on the
    // platform.
    return language.locale().toString(static_cast<qulonglong>(value));
}

QString grouped(std::int64_t value, AppLanguage language) { return language.locale().toString(static_cast<qlonglong>(value)); }

QString bytes(std::uint64_t value, AppLanguage language)
{
    // The limit is applied while the value is still unsigned; without it, 2^63 would become
    // negative in the cast.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return byteText(static_cast<std::int64_t>(std::min(value, largest)), language);
}

QString watts(double value, AppLanguage language) { return language.locale().toString(std::abs(value), 'f', 1) + QStringLiteral(" W"); }

QString celsius(double value, AppLanguage language) { return language.locale().toString(value, 'f', 1) + QStringLiteral("°C"); }

std::int64_t percent(double fraction) { return std::llround(fraction * 100); }

} // namespace HealthFigures
