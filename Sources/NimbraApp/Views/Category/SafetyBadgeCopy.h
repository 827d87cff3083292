#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraCore/Models/AppLanguage.h"

#include <QString>

#include <optional>

// The help texts that explain safety levels: one per safety filter pill, and the tooltip of a
// caution badge (also used by the overview's safe-versus-caution chart). Pure; any thread.
namespace SafetyBadgeCopy {

[[nodiscard]] QString filterTooltip(CategoryFilter filter, AppLanguage language);

// The trimmed detail and a blank (nothing when the detail is absent or blank), the review
// sentence, a blank and the removal sentence for the permanence. The detail is used as given:
// a caller that wants it translated passes it translated.
[[nodiscard]] QString cautionTooltip(const std::optional<QString>& detail, bool isPermanent, AppLanguage language);

} // namespace SafetyBadgeCopy
