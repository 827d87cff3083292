/*
 * Draws one line of text cut to the widget's width: the full text is stored, and the shortened
 * form is worked out again at each paint, so a resize needs no extra state.
 */
#include "NimbraStatusKit/Drawing/ElidedTextLine.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

ElidedTextLine::ElidedTextLine(Qt::TextElideMode mode, QWidget* parent) : QWidget(parent), mode_(mode)
{
    // Ignored lets a layout squeeze or stretch the width whatever the size hint says; the height
    // stays at the hint's one line.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void ElidedTextLine::setText(const QString& text)
{
    // An unchanged text stops here, sparing a layout pass and a repaint.
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QString ElidedTextLine::shownText() const
{
    return fontMetrics().elidedText(oneLineText(text_), mode_, contentsRect().width());
}

void ElidedTextLine::setColor(const QColor& colour)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
}

// Whole pixels rounded up: a width rounded down would make the text elide although it fits.
QSize ElidedTextLine::sizeHint() const
{
    return {qCeil(QFontMetricsF(font()).horizontalAdvance(oneLineText(text_))), fontMetrics().height()};
}

QSize ElidedTextLine::minimumSizeHint() const
{
    return {0, fontMetrics().height()};
}

void ElidedTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}
