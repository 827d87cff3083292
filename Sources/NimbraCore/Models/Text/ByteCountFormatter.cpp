#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <array>
#include <cmath>

namespace {

struct Unit {
    const char* symbol;
    int decimals;
};

constexpr std::array<Unit, 6> units = {{{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};

bool isVietnamese(const QLocale& locale)
{
    return locale.language() == QLocale::Vietnamese;
}

QString number(double value, int decimals, const QLocale& locale)
{
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = plain.toString(value, 'f', decimals);
    if (decimals > 0) {
        const QString point = plain.decimalPoint();
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(point))
            text.chop(point.size());
    }
    return text;
}

QString formatted(std::int64_t bytes, bool vietnamese, const QLocale& locale)
{
    if (bytes == 0)
        return QStringLiteral("0 KB");

    // Magnitudes in double: the unsigned magnitude of INT64_MIN does not fit the signed type.
    const double magnitude = std::fabs(static_cast<double>(bytes));
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    if (magnitude < 1000.0) {
        const QString count = QString::number(static_cast<long long>(magnitude));
        if (vietnamese)
            return sign + count + QStringLiteral(" byte");
        return sign + count + (magnitude == 1.0 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
    }

    double scaled = magnitude;
    for (std::size_t i = 0; i < units.size(); ++i) {
        scaled /= 1000.0;
        const double factor = std::pow(10.0, units[i].decimals);
        const double rounded = std::round(scaled * factor) / factor;
        // 999,999 bytes reads "1 MB", not "1000 KB".
        if (rounded < 1000.0 || i + 1 == units.size())
            return sign + number(rounded, units[i].decimals, locale) + QLatin1Char(' ') + QLatin1String(units[i].symbol);
    }
    return {};
}

} // namespace

QString byteText(std::int64_t bytes, const QLocale& locale)
{
    return formatted(bytes, isVietnamese(locale), locale);
}

QString byteText(std::int64_t bytes, AppLanguage language)
{
    return formatted(bytes, language == AppLanguage::vietnamese, language.locale());
}
