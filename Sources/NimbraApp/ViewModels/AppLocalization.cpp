/*
 * Keeps the language in memory in step with the preferences file. Both public ways of changing it
 * end in setPlainLanguage, which alone assigns the value after construction and signals.
 */
#include "NimbraApp/ViewModels/AppLocalization.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"

// language_ is declared before defaults_, so it is loaded while the defaults parameter still holds
// its pointer; reordering the fields would break this.
AppLocalization::AppLocalization(std::shared_ptr<QSettings> defaults, AppLanguage fallback,
                                 LanguageChangeHook onLanguageChange, QObject* parent)
    : QObject(parent),
      language_(AppLanguage::load(*defaults, fallback)),
      defaults_(std::move(defaults)),
      fallback_(fallback),
      onLanguageChange_(std::move(onLanguageChange))
{
}

void AppLocalization::setPlainLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    language_ = language;
    Q_EMIT languageChanged();
}

void AppLocalization::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    setPlainLanguage(language);
    language.save(*defaults_);
    // The hook tells the helper program, which reads the file: it must hold the choice by then.
    SettingsFile::sync(*defaults_);
    if (onLanguageChange_)
        onLanguageChange_(language);
}

void AppLocalization::reloadSavedLanguage()
{
    // Syncing first brings in what another process wrote; loading alone could return the older
    // cached value.
    SettingsFile::sync(*defaults_);
    setPlainLanguage(AppLanguage::load(*defaults_, fallback_));
}
