#pragma once

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/EnvironmentRefresh.h"
#include "NimbraApp/Views/Design/StackLayout.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Overview/CategoryNames.h"
#include "NimbraApp/Views/Overview/ColorChoice.h"

#include <QColor>
#include <QFont>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

// Small shared helpers of the overview widgets: colour decisions resolved against the theme, the
// palette's category names, plain labels and margin-free box layouts. GUI thread only.
namespace OverviewStyle {

[[nodiscard]] QColor tokenColor(SurfaceToken token);
[[nodiscard]] QColor color(const ColorChoice& choice);
[[nodiscard]] CategoryNames categoryNames();

// What the nearest design environment says.
[[nodiscard]] AppLanguage language(const QWidget* widget);
[[nodiscard]] bool increasedContrast(const QWidget* widget);
[[nodiscard]] bool reduceMotion(const QWidget* widget);
[[nodiscard]] bool reduceTransparency(const QWidget* widget);

// Shared with the other screens (the design folder says what they do).
using EnvironmentRefresh::environmentMayHaveChanged;
using EnvironmentRefresh::refreshFromEnvironment;

// The style's font; monospaced digits come with the interface family's tabular figures.
[[nodiscard]] QFont font(AppFont::TextStyle style, QFont::Weight weight = QFont::Normal);

// A one-line plain-text label in the font and colour; `wraps` lets it break lines instead.
QLabel* label(QWidget* parent, const QFont& font, const QColor& colour, bool wraps = false);
void setTextColor(QLabel* label, const QColor& colour);

// Paints the subtle inset box the welcome footer and the volume strip sit in: rounded by 12 points,
// filled with the card's subtle fill, with `border` drawn inside its edge.
void paintInsetBox(QWidget* box, const ColorChoice& border, qreal borderWidth);

using StackLayout::addFlexibleSpace;
using StackLayout::column;
using StackLayout::row;

} // namespace OverviewStyle
