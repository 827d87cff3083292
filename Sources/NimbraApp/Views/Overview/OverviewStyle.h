#pragma once

#include "NimbraApp/Views/Design/AppFont.h"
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
// True for the design environment's change event (language or accessibility settings), and for
// the polish a widget gets before it is first shown: a widget made before it was placed in its
// window sees its environment only then.
[[nodiscard]] bool environmentMayHaveChanged(const QEvent* event);

// Lets `root` and every widget below it read their environment again (sends them the design
// environment's change event). For screens built before they were placed in their window.
void refreshFromEnvironment(QWidget* root);

// The style's font; monospaced digits come with the interface family's tabular figures.
[[nodiscard]] QFont font(AppFont::TextStyle style, QFont::Weight weight = QFont::Normal);

// A one-line plain-text label in the font and colour; `wraps` lets it break lines instead.
QLabel* label(QWidget* parent, const QFont& font, const QColor& colour, bool wraps = false);
void setTextColor(QLabel* label, const QColor& colour);

// Paints the subtle inset box the welcome footer and the volume strip sit in: rounded by 12 points,
// filled with the card's subtle fill, with `border` drawn inside its edge.
void paintInsetBox(QWidget* box, const ColorChoice& border, qreal borderWidth);

QHBoxLayout* row(QWidget* host, int spacing);
QVBoxLayout* column(QWidget* host, int spacing);
// A box layout that is not installed on a widget yet (for nesting).
QHBoxLayout* row(int spacing);
QVBoxLayout* column(int spacing);
// A spacer that keeps at least `minimum` points and takes any extra room.
void addFlexibleSpace(QBoxLayout* layout, int minimum);

} // namespace OverviewStyle
