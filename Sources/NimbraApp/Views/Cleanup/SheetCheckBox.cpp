/*
 * Draws the box, tick, focus ring and label itself, while QCheckBox keeps the checked state and
 * the toggling. The size hint and the painting both work from boxSide and spacing, so a layout
 * change in one has to be matched in the other.
 */
#include "NimbraApp/Views/Cleanup/SheetCheckBox.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

SheetCheckBox::SheetCheckBox(QWidget* parent) : QCheckBox(parent)
{
    setFont(AppFont::font(AppFont::TextStyle::body));
    setFocusPolicy(Qt::StrongFocus);
}

QSize SheetCheckBox::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The box starts at x = 1, so its right edge is 17 and the label begins at 24. A label 100
    // wide gives a hint of 125, which leaves the text 101 to draw in.
    return {boxSide + spacing + metrics.horizontalAdvance(text()) + 2, std::max(boxSide + 2, metrics.height())};
}

QSize SheetCheckBox::minimumSizeHint() const
{
    return sizeHint();
}

bool SheetCheckBox::hitButton(const QPoint& position) const
{
    return rect().contains(position);
}

void SheetCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.42);
    const QRectF box(1, (height() - boxSide) / 2.0, boxSide, boxSide);
    const SurfaceShape shape = SurfaceShape::roundedRect(4);
    if (isChecked()) {
        painter.fillPath(shape.path(box), ThemeSurface::accent());
        QPainterPath tick;
        // In a widget 18 high the box spans y 1 to 17, and the tick runs from (5, 9.5) down to (8,
        // 12.5) and up to (13.5, 5.5).
        tick.moveTo(box.left() + 4, box.center().y() + 0.5);
        tick.lineTo(box.left() + 7, box.bottom() - 4.5);
        tick.lineTo(box.right() - 3.5, box.top() + 4.5);
        painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    } else {
        painter.fillPath(shape.path(box), ThemeSurface::cardFill());
        painter.setPen(QPen(ThemeSurface::borderStrong(), 1));
        painter.drawPath(shape.insideStrokePath(box, 1));
    }
    if (hasFocus()) {
        painter.setPen(QPen(ThemeSurface::withOpacity(ThemeSurface::accent(), 0.5), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape.path(box.adjusted(-1.5, -1.5, 1.5, 1.5)));
    }
    // drawText uses the current pen, which the tick, border or ring drawing has changed by now, so
    // the label colour is set here.
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect textRect(int(box.right()) + spacing, 0, width() - int(box.right()) - spacing, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text());
}
