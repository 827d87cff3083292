#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The names xdg-user-dirs gives the standard user folders when it makes them for a user whose
// language is not English (a French desktop gets ~/Vidéos and ~/Images, a German one ~/Bilder):
// the folders a home holds where user-dirs.dirs names none. Taken from the translations
// xdg-user-dirs ships.
namespace UserDirNames {

// The languages an environment asks messages in, as gettext picks them: each entry of LANGUAGE,
// then the first of LC_ALL, LC_MESSAGES and LANG that is set. "C" and "POSIX" name none.
[[nodiscard]] QStringList languages(const QProcessEnvironment& environment);

// The name of a standard folder ("Desktop", "Documents", "Downloads", "Music", "Pictures", "Public",
// "Templates" or "Videos") in a language ("fr", "pt_BR.UTF-8", "sr@latin"), looked up as gettext
// does: language_territory@modifier, language_territory, language@modifier, language. None where
// the language keeps the English name or xdg-user-dirs has no translation.
[[nodiscard]] std::optional<QString> translated(QStringView englishName, QStringView language);

} // namespace UserDirNames
