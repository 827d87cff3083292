#include "NimbraApp/Views/Health/HealthFigures.h"

#include "NimbraCore/Models/ByteCountFormatter.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace HealthFigures {

QString grouped(std::uint64_t value) { return QLocale().toString(static_cast<qulonglong>(value)); }

QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

QString bytes(std::uint64_t value)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return byteText(static_cast<std::int64_t>(std::min(value, largest)));
}

QString watts(double value) { return QString::asprintf("%.1f W", std::abs(value)); }

QString celsius(double value) { return QString::asprintf("%.1f", value) + QStringLiteral("°C"); }

std::int64_t percent(double fraction) { return std::llround(fraction * 100); }

} // namespace HealthFigures
