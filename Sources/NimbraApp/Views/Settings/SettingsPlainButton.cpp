/*
 * Measures and paints a frameless button whose text decides between two layouts: a fixed square
 * with a centred symbol when it is empty, otherwise symbol and text in one line. symbolSide()
 * feeds both sizeHint() and paintEvent(), which keeps the measured and the drawn symbol equal.
 */
#include "NimbraApp/Views/Settings/SettingsPlainButton.h"

#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal plainSymbolSpacing = 4;

} // namespace

SettingsPlainButton::SettingsPlainButton(const QString& symbol, const QFont& font, const QColor& colour, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), colour_(colour)
{
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SettingsPlainButton::setColour(const QColor& colour)
{
    colour_ = colour;
    // A repaint is enough, as the colour has no part in the size.
    update();
}

qreal SettingsPlainButton::symbolSide() const
{
    if (symbol_.isEmpty())
        return 0;
    return text().isEmpty() ? 15 : QFontMetricsF(font()).height() - 1;
}

QSize SettingsPlainButton::sizeHint() const
{
    if (text().isEmpty())
        return {iconOnlySide, iconOnlySide};
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        width += symbolSide() + plainSymbolSpacing;
    // The extra 2 is a margin of 1 on either side, matching the x = 1 start in paintEvent(). Text
    // 50.2 wide, font height 14 and a symbol: 50.2 + 13 + 4 = 67.2, so 70 by 16.
    return {qCeil(width) + 2, qCeil(metrics.height()) + 2};
}

void SettingsPlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    else if (isDown())
        painter.setOpacity(0.7);
    const QRectF bounds = rect();
    const qreal side = symbolSide();
    if (text().isEmpty()) {
        SymbolCatalog::paint(painter, QRectF((bounds.width() - side) / 2, (bounds.height() - side) / 2, side, side), symbol_, colour_);
        return;
    }
    qreal x = 1;
    if (!symbol_.isEmpty()) {
        SymbolCatalog::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), symbol_, colour_);
        x += side + plainSymbolSpacing;
    }
    painter.setFont(font());
    painter.setPen(colour_);
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    // x has moved past the symbol by now, so the focus line runs under the text only; the 0.5
    // centres it on the last row.
    if (hasFocus()) {
        painter.setPen(QPen(QColor(0, 122, 255, 150), 1));
        painter.drawLine(QPointF(x, bounds.bottom() - 0.5), QPointF(bounds.right(), bounds.bottom() - 0.5));
    }
}
