/*
 * Draws a capsule holding an optional dot, an optional symbol and a text, from left to right.
 * sizeHint and paintEvent add up the same items and spacings separately, so a change to one must
 * be matched in the other or the text will be cut off or off balance. The size policy is fixed,
 * which makes the hint the label's size in a layout; both setters therefore update the geometry as
 * well as repainting.
 */
#include "NimbraApp/Views/Design/CapsuleLabel.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

CapsuleLabel::CapsuleLabel(Look look, QWidget* parent) : QWidget(parent), look_(std::move(look))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Lets clicks and hovering reach the widget underneath, so a label placed on a clickable row
    // does not block it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CapsuleLabel::setText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

void CapsuleLabel::setLook(const Look& look)
{
    look_ = look;
    updateGeometry();
    update();
}

QFont CapsuleLabel::textFont() const
{
    QFont font = look_.font;
    if (look_.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, look_.letterSpacing);
    return font;
}

// Measures the font without letter spacing, which changes only the width of text and not its
// height.
qreal CapsuleLabel::symbolSide() const { return look_.symbol.isEmpty() ? 0 : QFontMetricsF(look_.font).height() - 2; }

QSize CapsuleLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    qreal width = metrics.horizontalAdvance(text_);
    qreal height = metrics.height();
    if (look_.dot) {
        width += look_.dotDiameter + look_.dotSpacing;
        height = std::max<qreal>(height, look_.dotDiameter);
    }
    // Only the width grows here: the symbol is 2 pixels shorter than the font's height, so it
    // cannot make the label taller.
    if (!look_.symbol.isEmpty())
        width += symbolSide() + look_.dotSpacing;
    // Rounds up, so a text 40.2 pixels wide gets 41 and is not clipped by a fraction of a pixel.
    return {qCeil(width) + 2 * look_.horizontalPadding, qCeil(height) + 2 * look_.verticalPadding};
}

void CapsuleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const SurfaceShape capsule = SurfaceShape::capsule();
    painter.fillPath(capsule.path(bounds), look_.fill);
    if (look_.border.alpha() > 0 && look_.borderWidth > 0)
        SurfacePainter::strokeInsideEdge(painter, capsule, bounds, look_.border, look_.borderWidth);

    qreal x = look_.horizontalPadding;
    if (look_.dot) {
        const qreal d = look_.dotDiameter;
        painter.setPen(Qt::NoPen);
        painter.setBrush(*look_.dot);
        painter.drawEllipse(QRectF(x, (bounds.height() - d) / 2, d, d));
        x += d + look_.dotSpacing;
    }
    if (!look_.symbol.isEmpty()) {
        const qreal side = symbolSide();
        SymbolCatalog::paint(painter, QRectF(x, (bounds.height() - side) / 2, side, side), look_.symbol, look_.text);
        x += side + look_.dotSpacing;
    }
    painter.setFont(textFont());
    painter.setPen(look_.text);
    // The rectangle runs through the right padding to the edge, which leaves the text some slack
    // if its drawn width differs slightly from the measured one.
    painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}
