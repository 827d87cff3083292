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
    // The wrapped height depends on the width: layouts (and the capped lists that size themselves
    // from their content) ask for it at the width the label gets. A minimum taken from the ideal
    // size instead would be the height at a guessed width: too tall for a short note, which then
    // scrolls inside its list.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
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
