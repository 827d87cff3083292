#pragma once

#include "NimbraApp/Views/Settings/SettingsInsetBox.h"

#include <QFont>

class SettingsSwitch;
class StyledLabel;

// A row holding one switch: its title (and, when the row has one, a wrapping note under it) on the
// left, a gap of at least 8 points, and the switch, whose accessible name is the title. The owner
// sets the texts and binds the switch. GUI thread only.
class SettingsSwitchRow : public SettingsInsetBox {
    Q_OBJECT
public:
    SettingsSwitchRow(QFont::Weight titleWeight, bool hasNote, const QMargins& insets, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& note = QString());
    [[nodiscard]] SettingsSwitch* toggle() const { return switch_; }
    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    // Null for a row without a note.
    [[nodiscard]] StyledLabel* noteLabel() const { return note_; }

private:
    StyledLabel* title_;
    StyledLabel* note_ = nullptr;
    SettingsSwitch* switch_;
};
