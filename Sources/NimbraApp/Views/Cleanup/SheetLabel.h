#pragma once

#include "NimbraApp/Views/Design/AppFont.h"

#include <QColor>
#include <QFont>
#include <QStringList>

class ElidedTextLine;
class QLabel;
class QLayout;
class QWidget;

// Text labels of the cleanup sheet in the design's text styles and colour tokens.
namespace SheetLabel {

// A plain-text label that wraps, in the style's own weight unless one is given.
QLabel* make(AppFont::TextStyle style, const QColor& colour, QWidget* parent = nullptr);
QLabel* make(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, QWidget* parent = nullptr);
void setColor(QWidget* label, const QColor& colour);
// An elided single line in the style and colour.
ElidedTextLine* line(AppFont::TextStyle style, const QColor& colour, Qt::TextElideMode mode = Qt::ElideMiddle);
// Deletes every item of the layout and its widget.
void clearLayout(QLayout* layout);
// The texts of the labels and elided lines inside the widget, in the order they were made.
QStringList textsIn(const QWidget* widget);

} // namespace SheetLabel
