#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts of the three places that explain caution items: the badge's popover, the callout
// above a category's table and the note in a row's expanded details. Pure; any thread.
namespace CautionGuidanceText {

// An engine note as shown: translated for the language, then trimmed; empty means "show none".
[[nodiscard]] QString displayedNote(const std::optional<QString>& note, AppLanguage language);
// The same, shown beside the panel's own texts: a sentence of the note (or a part of one set off by
// " — ") that one of them already says is left out, so that the panel says each thing once
// ("Personal file — review before removing." under the title "Review before removing" reads
// "Personal file."). The note is unchanged when it repeats nothing.
[[nodiscard]] QString displayedNote(const std::optional<QString>& note, AppLanguage language, const QStringList& saidBeside);

[[nodiscard]] QString popoverTitle(AppLanguage language);
[[nodiscard]] QString popoverBody(bool isPermanent, AppLanguage language);
[[nodiscard]] QString bannerTitle(AppLanguage language);
[[nodiscard]] QString bannerBody(bool hasCliPrune, AppLanguage language);
[[nodiscard]] QString noteLabel(AppLanguage language);
[[nodiscard]] QString noteBody(bool isPermanent, AppLanguage language);

} // namespace CautionGuidanceText
