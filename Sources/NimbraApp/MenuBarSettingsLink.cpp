#include "NimbraApp/MenuBarSettingsLink.h"

#include <QStringList>
#include <QVariant>

namespace {

const QStringList knownMetrics = {QStringLiteral("cpu"),     QStringLiteral("memory"),      QStringLiteral("disk"),
                                  QStringLiteral("network"), QStringLiteral("temperature"), QStringLiteral("battery")};

// Only an explicit "off" turns the menu bar off; anything unreadable leaves it on.
bool readEnabled(const QSettings& defaults)
{
    const QVariant value = defaults.value(QLatin1String(MenuBarSettingsLink::enabledKey));
    if (!value.isValid())
        return true;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    return text != QLatin1String("false") && text != QLatin1String("no") && text != QLatin1String("0");
}

// The stored list is comma-separated raw values; pieces are matched exactly and unknown ones
// skipped. The INI format may hand a comma list back as a list of texts.
bool readHasMetrics(const QSettings& defaults)
{
    const QVariant value = defaults.value(QLatin1String(MenuBarSettingsLink::metricsKey));
    if (!value.isValid())
        return true;
    const QString text = value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                  : value.toString();
    const QStringList pieces = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    return std::any_of(pieces.begin(), pieces.end(), [](const QString& piece) { return knownMetrics.contains(piece); });
}

} // namespace

MenuBarSettingsLink::MenuBarSettingsLink(std::shared_ptr<QSettings> defaults, AppLanguage fallbackLanguage)
    : defaults_(std::move(defaults)), fallbackLanguage_(fallbackLanguage), language_(fallbackLanguage)
{
    reloadSettingsFromDefaults();
}

void MenuBarSettingsLink::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    language.save(*defaults_);
}

void MenuBarSettingsLink::reloadSettingsFromDefaults()
{
    isEnabled_ = readEnabled(*defaults_);
    hasMetrics_ = readHasMetrics(*defaults_);
    language_ = AppLanguage::load(*defaults_, fallbackLanguage_);
}
