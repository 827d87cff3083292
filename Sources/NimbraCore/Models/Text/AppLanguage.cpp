#include "NimbraCore/Models/Text/AppLanguage.h"

std::optional<AppLanguage> AppLanguage::fromRawValue(const QString& raw)
{
    if (raw == QLatin1String("en"))
        return AppLanguage(english);
    if (raw == QLatin1String("vi"))
        return AppLanguage(vietnamese);
    return std::nullopt;
}

QString AppLanguage::rawValue() const
{
    return value_ == vietnamese ? QStringLiteral("vi") : QStringLiteral("en");
}

QString AppLanguage::nativeName() const
{
    return value_ == vietnamese ? QStringLiteral("Tiếng Việt") : QStringLiteral("English");
}

AppLanguage AppLanguage::systemDefault(const QStringList& preferredLanguages)
{
    if (preferredLanguages.isEmpty())
        return english;
    const QString first = preferredLanguages.first().toLower();
    if (first == QLatin1String("vi") || first.startsWith(QLatin1String("vi-")) || first.startsWith(QLatin1String("vi_")))
        return vietnamese;
    return english;
}

AppLanguage AppLanguage::load(const QSettings& defaults, AppLanguage fallback)
{
    const QVariant stored = defaults.value(QLatin1String(defaultsKey));
    if (!stored.isValid())
        return fallback;
    return fromRawValue(stored.toString()).value_or(fallback);
}

void AppLanguage::save(QSettings& defaults) const
{
    defaults.setValue(QLatin1String(defaultsKey), rawValue());
}
