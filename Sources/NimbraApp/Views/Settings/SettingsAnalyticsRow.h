#pragma once

#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"

#include <QPointer>

class AnalyticsTracker;

// The "Share anonymous analytics" row of the updates card: its switch shows the tracker's switch
// and writes through AnalyticsTracker::setEnabled, which saves the choice. In a build that cannot
// send (no measurement id or secret) the switch is off and disabled and the note says analytics are
// not available in this build. Texts follow the design environment. GUI thread only; the tracker
// outlives the row.
class SettingsAnalyticsRow : public SettingsSwitchRow {
    Q_OBJECT
public:
    explicit SettingsAnalyticsRow(AnalyticsTracker& tracker, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;

private:
    void retitle();
    void showTracker();

    QPointer<AnalyticsTracker> tracker_;
};
