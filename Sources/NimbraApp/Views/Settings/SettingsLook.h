#pragma once

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraCore/Models/AppLanguage.h"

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
// True for the design environment's change event and for the polish a widget gets before it is
// first shown (a widget made before it was placed in its window sees its environment only then).
[[nodiscard]] bool environmentMayHaveChanged(const QEvent* event);
// Sends the environment's change event to `root` and every widget below it.
void refreshFromEnvironment(QWidget* root);

// A one-line label, or with `wraps` one that breaks onto as many lines as it needs.
StyledLabel* label(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, bool wraps = false,
                   QWidget* parent = nullptr);

QHBoxLayout* row(QWidget* host, int spacing);
QVBoxLayout* column(QWidget* host, int spacing);
QHBoxLayout* row(int spacing);
QVBoxLayout* column(int spacing);
// A gap that keeps at least `minimum` points and takes the extra room.
void addFlexibleSpace(QBoxLayout* layout, int minimum);

} // namespace SettingsLook
