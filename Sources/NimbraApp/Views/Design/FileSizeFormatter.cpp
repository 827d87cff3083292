#include "NimbraApp/Views/Design/FileSizeFormatter.h"

#include <array>
#include <cmath>
#include <cstdlib>

namespace FileSizeFormatter {
namespace {

struct Unit {
    const char* name;
    int fractionDigits;
};

constexpr std::array<Unit, 6> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

QString trimmedNumber(double value, int digits, const QLocale& locale)
{
    QString text = locale.toString(value, 'f', digits);
    if (digits > 0) {
        const QString decimal = locale.decimalPoint();
        while (text.endsWith(locale.zeroDigit()))
            text.chop(1);
        if (text.endsWith(decimal))
            text.chop(decimal.size());
    }
    return text;
}

} // namespace

QString string(std::int64_t bytes, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    if (magnitude < 1000)
        return sign + locale.toString(static_cast<qlonglong>(magnitude)) + (magnitude == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    double value = magnitude / 1000;
    std::size_t index = 0;
    // Move up a unit once the rounded figure would read 1000 or more.
    while (index + 1 < units.size() && std::round(value * std::pow(10, units[index].fractionDigits)) >= 1000 * std::pow(10, units[index].fractionDigits)) {
        value /= 1000;
        ++index;
    }
    return sign + trimmedNumber(value, units[index].fractionDigits, locale) + QLatin1Char(' ') + QLatin1String(units[index].name);
}

} // namespace FileSizeFormatter
