#pragma once

#include "NimbraApp/Shell/LaunchAtLogin.h"
#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <functional>
#include <optional>

class GlassPillButton;
class SettingsSwitch;
class StyledLabel;

// The "Launch at login" row: a switch that registers the menu-bar helper to start at login, a note
// for the registration's state, a way to the login-items settings while the system waits for the
// user's approval, and the error of the last failed change. It keeps the state last read and the
// last error; the state is read again when the row is shown, when the program becomes active and
// after every change (those refreshes keep the error). Texts follow the design environment; the
// error stays verbatim. GUI thread only.
class LaunchAtLoginRow : public SettingsInsetBox {
    Q_OBJECT
public:
    struct Services {
        // A fresh environment at every use; empty uses the live one.
        std::function<LaunchAtLogin::Environment()> environment;
        // Opens the desktop's settings of login items; empty leaves the approval button out.
        std::function<void()> openLoginItemsSettings;
    };

    explicit LaunchAtLoginRow(Services services = {}, QWidget* parent = nullptr);

    [[nodiscard]] static QString note(LaunchAtLogin::State state, AppLanguage language);

    [[nodiscard]] LaunchAtLogin::State state() const { return state_; }
    [[nodiscard]] const std::optional<QString>& error() const { return error_; }
    // Reads the registration's state again; the error stays.
    void refreshState();

    [[nodiscard]] SettingsSwitch* toggle() const { return switch_; }
    [[nodiscard]] StyledLabel* noteLabel() const { return note_; }
    [[nodiscard]] GlassPillButton* approvalButton() const { return approval_; }
    [[nodiscard]] StyledLabel* errorLabel() const { return errorLabel_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] LaunchAtLogin::Environment environment() const;
    void switchTurned(bool on);
    void showState();
    void retitle();

    Services services_;
    LaunchAtLogin::State state_;
    std::optional<QString> error_;
    StyledLabel* title_;
    StyledLabel* note_;
    SettingsSwitch* switch_;
    GlassPillButton* approval_;
    StyledLabel* errorLabel_;
};
