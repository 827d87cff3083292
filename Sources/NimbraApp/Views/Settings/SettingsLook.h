#pragma once

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/EnvironmentRefresh.h"
#include "NimbraApp/Views/Design/StackLayout.h"
#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QColor>
#include <QFont>

class QBoxLayout;
class QEvent;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;
class StyledLabel;

// Small shared helpers of the settings widgets: what the nearest design environment says, the
// border colour under the contrast setting, labels and margin-free box layouts. GUI thread only.
namespace SettingsLook {

[[nodiscard]] AppLanguage language(const QWidget* widget);
[[nodiscard]] bool increasedContrast(const QWidget* widget);
[[nodiscard]] bool reduceMotion(const QWidget* widget);
// The hairline border of boxes and pills: borderStrong under increased contrast, else border.
[[nodiscard]] QColor border(const QWidget* widget);

// Shared with the other screens (the design folder says what they do).
using EnvironmentRefresh::environmentMayHaveChanged;
using EnvironmentRefresh::refreshFromEnvironment;

// A one-line label, or with `wraps` one that breaks onto as many lines as it needs.
StyledLabel* label(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, bool wraps = false,
                   QWidget* parent = nullptr);

// A card's header: its title (headline) over a wrapping note (caption, secondary text). The
// labels are handed back through the pointers.
QWidget* cardHeader(StyledLabel** title, StyledLabel** note);
// A section's title line: the title taking the room, a gap of at least 8 points, and a trailing
// part centred on it.
QHBoxLayout* titleLine(QWidget* title, QWidget* trailing);

using StackLayout::addFlexibleSpace;
using StackLayout::column;
using StackLayout::row;

} // namespace SettingsLook
