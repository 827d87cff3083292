#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <optional>

// Renders the engines' English texts in the interface language: whole-text tables first, then a
// fixed list of sentence patterns; a text it does not know stays English. The English wording of an
// engine text is therefore its lookup key. Pure; callable from any thread.
namespace CoreMessageLocalizer {

// Notes, warnings, outcome messages, lock reasons and scan-root rejection texts.
[[nodiscard]] QString translateNote(const QString& text, AppLanguage language);
// The phase of a scan module.
[[nodiscard]] QString scanPhase(const QString& phase, AppLanguage language);
// The title of a scan module, capitalised in English as the sidebar's category titles.
[[nodiscard]] QString scanModuleTitle(const QString& title, AppLanguage language);
// The name of a found item as the list shows it: the names the engines give the package managers'
// caches in the interface language (a name that is the tool's own, such as a folder's, stays as it
// is).
[[nodiscard]] QString itemName(const QString& name, AppLanguage language);
// A program a note names as the writer of a place ("the clipboard manager Clipman (xfce4-clipman)",
// the writer catalogue): what it is said in the interface language, as the catalogue's kinds say it,
// its name and package kept.
[[nodiscard]] QString writerProgram(const QString& program, AppLanguage language);
// A record a note names by its format ("Vim's undo file", RecordFormats) in the interface language;
// one the table does not know stays as it is.
[[nodiscard]] QString recordKind(const QString& record, AppLanguage language);
// A candidate's subtitle. In both languages a retention subtitle ("Keeps ... · /path") shows a path
// under the home folder from "~".
[[nodiscard]] QString subtitle(const QString& text, AppLanguage language, const std::optional<FileURL>& home);

} // namespace CoreMessageLocalizer
