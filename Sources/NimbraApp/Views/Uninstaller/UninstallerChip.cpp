/*
 * Measures and paints a checkable capsule button whose colours follow its checked flag. A click
 * still emits clicked, but the header empties nextCheckState, so the flag changes only when the
 * owner answers through setCurrent. sizeHint and paintEvent use the same font and text, and the
 * fixed size policy keeps the chip at the measured size.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerChip.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int chipHorizontalPadding = 8;
constexpr int chipVerticalPadding = 4;

} // namespace

UninstallerChip::UninstallerChip(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFont(AppFont::font(AppFont::TextStyle::caption, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
}

void UninstallerChip::setCurrent(bool current)
{
    setChecked(current);
    update();
}

QSize UninstallerChip::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Each metric is rounded up before the padding is added, so a title 40.2 wide gives 41 + 16 =
    // 57 and its last letter is not cut.
    return {qCeil(metrics.horizontalAdvance(text())) + 2 * chipHorizontalPadding, qCeil(metrics.height()) + 2 * chipVerticalPadding};
}

void UninstallerChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool current = isChecked();
    painter.fillPath(SurfaceShape::capsule().path(rect()), current ? ThemeSurface::accentSoft() : ThemeSurface::rowHover());
    if (hasFocus()) {
        painter.setPen(QPen(ThemeSurface::accent(), 1.5));
        painter.drawPath(SurfaceShape::capsule().insideStrokePath(rect(), 1.5));
    }
    painter.setPen(current ? ThemeSurface::accentText() : ThemeSurface::secondaryText());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
