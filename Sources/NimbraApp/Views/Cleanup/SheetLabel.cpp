/*
 * Makes the sheet's text widgets and offers helpers that empty a layout or collect the text shown.
 * The shorter make() only looks up the style's own weight and passes on to the longer one, so
 * label setup lives in one place.
 */
#include "NimbraApp/Views/Cleanup/SheetLabel.h"

#include "NimbraApp/Views/Design/ElidedTextLine.h"

#include <QLabel>
#include <QLayout>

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
    // Works on a copy of the label's palette so the other roles survive. Without a colour group,
    // setColor applies to all groups, so a disabled label keeps the same colour.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

ElidedTextLine* line(AppFont::TextStyle style, const QColor& colour, Qt::TextElideMode mode)
{
    auto* line = new ElidedTextLine(mode);
    line->setFont(AppFont::font(style));
    line->setColor(colour);
    return line;
}

void clearLayout(QLayout* layout)
{
    // takeAt() hands the item over. A nested layout is its own item and deleting it leaves its
    // widgets alive, so it is emptied first.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout())
            clearLayout(inner);
        delete item->widget();
        delete item;
    }
}

QStringList textsIn(const QWidget* widget)
{
    QStringList texts;
    for (const QWidget* child : widget->findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->text().isEmpty())
            texts.append(label->text());
        else if (const auto* line = qobject_cast<const ElidedTextLine*>(child))
            texts.append(line->text());
    }
    return texts;
}

} // namespace SheetLabel
