#include "NimbraApp/Views/Settings/SettingsAnalyticsRow.h"

#include "NimbraApp/Analytics/AnalyticsTracker.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

SettingsAnalyticsRow::SettingsAnalyticsRow(AnalyticsTracker& tracker, QWidget* parent)
    : SettingsSwitchRow(QFont::DemiBold, true, QMargins(12, 12, 12, 12), parent), tracker_(&tracker)
{
    setObjectName(QStringLiteral("analytics-row"));
    connect(toggle(), &QAbstractButton::clicked, this, [this](bool on) {
        if (tracker_)
            tracker_->setEnabled(on);
        showTracker();
    });
    connect(&tracker, &AnalyticsTracker::isEnabledChanged, this, &SettingsAnalyticsRow::showTracker);
    showTracker();
    retitle();
}

void SettingsAnalyticsRow::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    const bool available = tracker_ && tracker_->canSend();
    setTexts(SettingsTexts::analyticsTitle.in(language),
             (available ? SettingsTexts::analyticsNote : SettingsTexts::analyticsUnavailable).in(language));
}

void SettingsAnalyticsRow::showTracker()
{
    // A build that cannot send shows the switch off and fixed; the saved choice is kept for a build that can.
    const bool available = tracker_ && tracker_->canSend();
    toggle()->setEnabled(available);
    toggle()->setChecked(available && tracker_->isEnabled());
}

bool SettingsAnalyticsRow::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return SettingsSwitchRow::event(event);
}
