#include "NimbraApp/Views/Design/FittedTextLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

FittedTextLine::FittedTextLine(const QFont& font, const QColor& colour, qreal minimumScale, QWidget* parent)
    : QWidget(parent), minimumScale_(minimumScale)
{
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, colour);
    setPalette(palette);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void FittedTextLine::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    updateTooltip();
    update();
}

FittedTextLine::Fit FittedTextLine::fit(const QFont& font, const QString& text, qreal width, qreal minimumScale)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0)
        return {text, 1};
    const qreal scale = width / natural;
    if (scale >= minimumScale)
        return {text, scale};
    // Elided at the smallest scale: the width it may take grows by the inverse of that scale.
    return {QFontMetricsF(font).elidedText(text, Qt::ElideRight, width / minimumScale), minimumScale};
}

void FittedTextLine::draw(QPainter& painter, const QRectF& box, const QFont& font, const Fit& fit, Qt::Alignment alignment)
{
    painter.save();
    painter.setFont(font);
    const QPointF anchor(alignment & Qt::AlignHCenter ? box.center().x() : box.left(), box.center().y());
    painter.translate(anchor);
    painter.scale(fit.scale, fit.scale);
    const QRectF scaled(alignment & Qt::AlignHCenter ? -box.width() / (2 * fit.scale) : 0, -box.height() / (2 * fit.scale),
                        box.width() / fit.scale, box.height() / fit.scale);
    painter.drawText(scaled, static_cast<int>((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine), fit.text);
    painter.restore();
}

QSize FittedTextLine::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {qCeil(metrics.horizontalAdvance(text_)), qCeil(metrics.height())};
}

QSize FittedTextLine::minimumSizeHint() const { return {0, qCeil(QFontMetricsF(font()).height())}; }

void FittedTextLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    draw(painter, contentsRect(), font(), shown(), Qt::AlignLeft);
}

void FittedTextLine::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTooltip();
}

void FittedTextLine::updateTooltip() { setToolTip(shown().text == text_ ? QString() : text_); }
