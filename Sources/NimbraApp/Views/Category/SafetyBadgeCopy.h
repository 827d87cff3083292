#pragma once

#include "NimbraApp/ViewModels/CategoryFilter.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QString>

#include <optional>

// The help texts that explain safety levels: one per safety filter pill, and the tooltip of a
// caution badge (also used by the overview's safe-versus-caution chart). Pure; any thread.
namespace SafetyBadgeCopy {

[[nodiscard]] QString filterTooltip(CategoryFilter filter, AppLanguage language);

// StatusBadge's standard caution wording: the trimmed detail (nothing when absent or blank), the
// review sentence and the removal sentence for the permanence, each said once. The detail is used
// as given: a caller that wants it translated passes it translated.
[[nodiscard]] QString cautionTooltip(const std::optional<QString>& detail, bool isPermanent, AppLanguage language);

} // namespace SafetyBadgeCopy
