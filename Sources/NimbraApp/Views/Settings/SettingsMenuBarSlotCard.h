#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Settings/LaunchAtLoginRow.h"

class StyledLabel;

// What stands in the menu-bar card's place while the menu-bar helper's settings are not part of
// this build: the card's title, one plain line saying so, and the launch-at-login row, which works
// on its own (it reads unavailable while no helper lies beside the program). No control here
// imitates the missing settings. Texts follow the design environment. GUI thread only.
class SettingsMenuBarSlotCard : public CardSurface {
    Q_OBJECT
public:
    SettingsMenuBarSlotCard(LaunchAtLoginRow::Services loginItem, bool fillsHeight, QWidget* parent = nullptr);

    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] StyledLabel* messageLabel() const { return message_; }
    [[nodiscard]] LaunchAtLoginRow* launchAtLoginRow() const { return launchAtLogin_; }

protected:
    bool event(QEvent* event) override;

private:
    void retitle();

    StyledLabel* title_;
    StyledLabel* message_;
    LaunchAtLoginRow* launchAtLogin_;
};
