/*
 * Turns a text editor into a transparent, read-only label whose height follows its wrapped text.
 * With both scroll bars off, the layout has to grant the height that heightForWidth() reports, or
 * the last lines are hidden.
 */
#include "NimbraApp/Views/Category/SelectableText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>

SelectableText::SelectableText(const QFont& font, const QColor& colour, QWidget* parent) : QTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A click selects in it; Tab passes it by, as the details' Copy Path copies it from the keyboard.
    setFocusPolicy(Qt::ClickFocus);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(font);
    // Qt's default document margin would indent the text and add to the measured height.
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Text, colour);
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SelectableText::setPlainContent(const QString& text)
{
    setPlainText(text);
    // New text can wrap to another number of lines, so the layout must ask for the height again.
    updateGeometry();
}

int SelectableText::heightForWidth(int width) const
{
    // Measures on a copy, because setting a width on the live document would lay out the displayed
    // text again. The width is kept at 1 or more since a negative one means no wrapping. Rounding
    // up, 33.2 to 34, keeps the last line whole.
    QTextDocument* measure = document()->clone();
    measure->setTextWidth(std::max(1, width));
    const int height = int(std::ceil(measure->size().height()));
    delete measure;
    return height;
}

QSize SelectableText::sizeHint() const
{
    const int width = std::max(40, int(std::ceil(document()->idealWidth())));
    return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const { return {20, fontMetrics().height()}; }
