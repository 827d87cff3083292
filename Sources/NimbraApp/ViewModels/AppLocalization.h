#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QObject>
#include <QSettings>

#include <functional>
#include <memory>

// The main program's interface language. GUI thread only. defaults is the preferences file shared
// with the menu-bar helper; the choice is saved there under "nimbra.appLanguage".
class AppLocalization : public QObject {
    Q_OBJECT

public:
    using LanguageChangeHook = std::function<void(AppLanguage)>;

    // Starts with the saved language, or the fallback when none (or an unknown one) is saved.
    // Writes nothing.
    AppLocalization(std::shared_ptr<QSettings> defaults, AppLanguage fallback, LanguageChangeHook onLanguageChange = {},
                    QObject* parent = nullptr);

    [[nodiscard]] AppLanguage language() const { return language_; }
    // Plain write: signals when the value differs; neither saves nor calls the hook.
    void setPlainLanguage(AppLanguage language);
    // The user's choice: when it differs, sets it, saves and syncs it, then calls the hook.
    void setLanguage(AppLanguage language);
    // Reads the saved language again after the other program changed it; saves nothing and calls
    // no hook.
    void reloadSavedLanguage();

    [[nodiscard]] AppLanguage fallback() const { return fallback_; }

Q_SIGNALS:
    void languageChanged();

private:
    AppLanguage language_;
    std::shared_ptr<QSettings> defaults_;
    AppLanguage fallback_;
    LanguageChangeHook onLanguageChange_;
};
