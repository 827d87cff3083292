#pragma once

#include "NimbraApp/Views/Design/AppFont.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

// Text labels of the cleanup sheet in the design's text styles and colour tokens.
namespace SheetLabel {

// A plain-text label that wraps, in the style's own weight unless one is given.
QLabel* make(AppFont::TextStyle style, const QColor& colour, QWidget* parent = nullptr);
QLabel* make(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, QWidget* parent = nullptr);
void setColor(QWidget* label, const QColor& colour);

} // namespace SheetLabel
