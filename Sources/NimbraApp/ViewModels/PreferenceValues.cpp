/*
 * Reads a setting in one of two ways: stored text is trimmed and parsed, fractions by the C locale
 * so that the user's decimal comma plays no part, while a value still cached with its own type is
 * converted by QVariant. The readers share no state.
 */
#include "NimbraApp/ViewModels/PreferenceValues.h"

#include <QLocale>
#include <QVariant>

#include <cmath>

namespace PreferenceValues {

std::optional<double> readDouble(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    bool ok = false;
    double number = 0;
    if (value.typeId() == QMetaType::QString)
        number = QLocale::c().toDouble(value.toString().trimmed(), &ok);
    else if (value.canConvert<double>())
        number = value.toDouble(&ok);
    // An absent key leaves `ok` false, since neither branch above applies to an invalid value.
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

std::optional<std::int64_t> readInteger(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    bool ok = false;
    std::int64_t number = 0;
    // A cached double is refused rather than rounded: 3.7 gives none, just as the text "3.7" fails
    // the decimal parse.
    if (value.typeId() == QMetaType::QString)
        number = value.toString().trimmed().toLongLong(&ok, 10);
    else if (value.typeId() != QMetaType::Double && value.canConvert<qlonglong>())
        number = value.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

std::optional<bool> readBool(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("yes"))
        return true;
    bool ok = false;
    // Text that is no number, such as "on", leaves `ok` false and so reads as false, not as none.
    const double number = QLocale::c().toDouble(text, &ok);
    return ok && number != 0;
}

std::optional<QStringList> readStringList(const QSettings& settings, const QString& key)
{
    // Tells an absent key (none) from a stored invalid value (an empty list).
    if (!settings.contains(key))
        return std::nullopt;
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return QStringList();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() == QMetaType::QString)
        return QStringList{value.toString()};
    return std::nullopt;
}

} // namespace PreferenceValues
