#include "NimbraApp/Views/Cleanup/SheetLabel.h"

#include <QLabel>

namespace SheetLabel {

QLabel* make(AppFont::TextStyle style, const QColor& colour, QWidget* parent)
{
    return make(style, AppFont::font(style).weight(), colour, parent);
}

QLabel* make(AppFont::TextStyle style, QFont::Weight weight, const QColor& colour, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFont::font(style, weight));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    setColor(label, colour);
    return label;
}

void setColor(QWidget* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace SheetLabel
