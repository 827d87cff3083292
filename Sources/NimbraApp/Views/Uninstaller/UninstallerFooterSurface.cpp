#include "NimbraApp/Views/Uninstaller/UninstallerFooterSurface.h"

#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The card's corner radius less its border.
constexpr qreal footerCornerRadius = 16.5;
constexpr qreal border = 1.5;

} // namespace

UninstallerFooterSurface::UninstallerFooterSurface(QWidget* parent) : QWidget(parent) {}

void UninstallerFooterSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inside = QRectF(rect()).adjusted(border, 0, -border, -border);
    // The rounded shape of the card's lower part, cut off at the band's top edge.
    QPainterPath rounded = continuousRoundedRect(inside.adjusted(0, -2 * footerCornerRadius, 0, 0), footerCornerRadius);
    QPainterPath band;
    band.addRect(inside);
    painter.fillPath(rounded.intersected(band), ThemeSurface::cardSubtleFill());
}
