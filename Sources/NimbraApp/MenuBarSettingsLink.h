#pragma once

#include "NimbraCore/Models/AppLanguage.h"

#include <QSettings>

#include <memory>

// The menu-bar settings the main program keeps in step with the menu-bar helper: whether the helper
// has anything to show, and the interface language both programs share. Read from the shared
// preferences file at construction and on reload; the main program never samples metrics. GUI
// thread only.
class MenuBarSettingsLink {
public:
    static constexpr const char* enabledKey = "nimbra.menuBar.enabled";
    static constexpr const char* metricsKey = "nimbra.menuBar.items";

    MenuBarSettingsLink(std::shared_ptr<QSettings> defaults, AppLanguage fallbackLanguage);

    // The menu bar is on and at least one known metric is chosen. A missing switch counts as on and
    // a missing metric list as the default metrics; an empty list chooses none.
    [[nodiscard]] bool hasVisibleMenuBarItems() const { return isEnabled_ && hasMetrics_; }
    [[nodiscard]] AppLanguage language() const { return language_; }
    // Saves the language when it differs from the one held.
    void setLanguage(AppLanguage language);
    // Reads the switch, the metric list and the language again.
    void reloadSettingsFromDefaults();

private:
    std::shared_ptr<QSettings> defaults_;
    AppLanguage fallbackLanguage_;
    AppLanguage language_;
    bool isEnabled_ = true;
    bool hasMetrics_ = true;
};
