#pragma once

#include <QString>

class QWidget;

// Help texts a sentence or more long: Qt shows a plain-text tooltip on one line as wide as the text
// (wider than the window for a caution explanation), but wraps a rich-text one at a readable width.
// GUI thread only.
namespace WrappingToolTip {

// The plain text as rich text that wraps; an empty text stays empty (no tooltip).
[[nodiscard]] QString wrapped(const QString& plain);

// Makes the widget show its own toolTip() wrapped. toolTip() itself stays plain, since assistive
// technologies read it as the widget's description.
void install(QWidget* widget);

} // namespace WrappingToolTip
