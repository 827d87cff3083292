#pragma once

#include "NimbraApp/ViewModels/AppSizesState.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QColor>
#include <QString>

#include <cstdint>

class QWidget;

// What the uninstaller's views share in how they look: the border of their bordered controls,
// cards and rows, the size format and the small capsules they put beside names. GUI thread only.
namespace UninstallerLook {

// Whether the design environment of `widget` asks for increased contrast.
[[nodiscard]] bool increasedContrast(const QWidget* widget);
// borderStrong at 1.5 under increased contrast, else border at 1.
[[nodiscard]] QColor borderColor(bool increased);
[[nodiscard]] qreal borderWidth(bool increased);
// The program's byte-count format for files, in the interface language.
[[nodiscard]] QString sizeText(std::int64_t bytes, AppLanguage language);
// An application's size as the listing has it: the bytes once measured, "Counting…" while they
// are measured, "Not counted" when the measuring failed.
[[nodiscard]] QString appSizeText(std::int64_t bytes, AppSizesState sizes, AppLanguage language);
// Why an uninstall waits on the applications' sizes (the tooltip of its control); empty once they
// are measured.
[[nodiscard]] QString sizesPendingNote(AppSizesState sizes, AppLanguage language);

// The green "Running" capsule: the small one of a list row (9 points, padded 5 by 1) or the one
// of the detail header (caption 2, padded 7 by 2).
[[nodiscard]] CapsuleLabel::Look runningBadge(bool large);
// The grey tag beside a package's name (9 points semibold, padded 5 by 1, on rowHover).
[[nodiscard]] CapsuleLabel::Look tag();
// The number beside a tab's title, accent-tinted while its tab is active.
[[nodiscard]] CapsuleLabel::Look countBadge(bool active);
// A bundle fact with its symbol (caption 2 medium, padded 8 by 4, on cardSubtleFill, outlined).
[[nodiscard]] CapsuleLabel::Look metadataChip(const QString& symbol, bool increased);

} // namespace UninstallerLook
