/*
 * Draws a text, with or without a leading symbol, inside a filled capsule sized from the text and
 * the Look. The setters store their value and request both a new layout and a repaint. sizeHint()
 * and paintEvent() each work out the same padding, symbol side and spacing, so a change to one
 * must be made in the other.
 */
#include "NimbraApp/Views/Settings/SettingsPill.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr qreal symbolSpacing = 5;

} // namespace

SettingsPill::SettingsPill(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsPill::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void SettingsPill::setLook(const Look& look)
{
    look_ = look;
    updateGeometry();
    update();
}

qreal SettingsPill::symbolSide() const { return look_.symbol.isEmpty() ? 0 : QFontMetricsF(look_.font).height() - 2; }

QSize SettingsPill::sizeHint() const
{
    const QFontMetricsF metrics(look_.font);
    qreal width = metrics.horizontalAdvance(text_);
    if (!look_.symbol.isEmpty())
        width += symbolSide() + symbolSpacing;
    // With the default padding, a text 40.3 wide, a font height of 16 and a symbol: 40.3 + 14 + 5
    // = 59.3, rounded up to 60, plus 20 gives 80 by 26.
    return {qCeil(width) + 2 * look_.horizontalPadding, qCeil(metrics.height()) + 2 * look_.verticalPadding};
}

void SettingsPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(bounds), look_.fill);
    if (look_.border.alpha() > 0)
        SurfacePainter::strokeInsideEdge(painter, capsule, bounds, look_.border, 1);
    qreal x = look_.horizontalPadding;
    if (!look_.symbol.isEmpty()) {
        const qreal side = symbolSide();
        SymbolCatalog::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), look_.symbol, look_.text);
        x += side + symbolSpacing;
    }
    painter.setFont(look_.font);
    painter.setPen(look_.text);
    // The rectangle runs through the right padding to the edge.
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}
