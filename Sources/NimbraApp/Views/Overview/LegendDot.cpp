/*
 * Paints a legend dot and its text directly, without a child label. sizeHint() and paintEvent()
 * both build on diameter and spacing, so a change to the drawing has to be matched in the size.
 */
#include "NimbraApp/Views/Overview/LegendDot.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

LegendDot::LegendDot(const QColor& dot, const QFont& font, const QColor& textColor, bool ringed, QWidget* parent)
    : QWidget(parent), dot_(dot), textColor_(textColor), ringed_(ringed)
{
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LegendDot::setText(const QString& text)
{
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void LegendDot::setDotColor(const QColor& dot)
{
    dot_ = dot;
    update();
}

QSize LegendDot::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Rounded up so that the text is not cut: an advance of 40.2 gives a width of 7 + 5 + 41 = 53.
    return {diameter + spacing + qCeil(metrics.horizontalAdvance(text_)), qCeil(std::max<qreal>(metrics.height(), diameter))};
}

void LegendDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centred vertically: a height of 16 puts the dot's top at (16 - 7) / 2 = 4.5.
    const QRectF circle(0, (height() - diameter) / 2.0, diameter, diameter);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot_);
    painter.drawEllipse(circle);
    if (ringed_) {
        const qreal w = 0.75;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ThemeSurface::withOpacity(ThemeSurface::borderStrong(), 0.6), w));
        // A pen straddles its path, so the inset of half its width, 0.375, keeps the ring inside
        // the dot.
        painter.drawEllipse(circle.adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }
    painter.setPen(textColor_);
    painter.drawText(QRectF(diameter + spacing, 0, width() - diameter - spacing, height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}
