/*
 * Paints a fixed-size graphic chosen anew at each paint from what is available: the stored symbol
 * first, then the application's icon, then a built-in drive symbol. setEmblem only stores its
 * arguments and requests a repaint.
 */
#include "NimbraApp/Views/Overview/EditorialDriveEmblem.h"

#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPainter>

namespace {

// The diameter is halved because drawEllipse takes radii. The painter keeps the pen and brush set
// here.
void halo(QPainter& painter, const QPointF& centre, qreal diameter, const QColor& tint, double opacity)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeSurface::withOpacity(tint, opacity));
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
}

} // namespace

EditorialDriveEmblem::EditorialDriveEmblem(QWidget* parent) : QWidget(parent), tint_(ThemeSurface::accent())
{
    setFixedSize(side, side);
}

void EditorialDriveEmblem::setEmblem(std::optional<QString> symbol, const QColor& tint)
{
    symbol_ = std::move(symbol);
    tint_ = tint;
    update();
}

void EditorialDriveEmblem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPointF centre = rect().center() + QPointF(0.5, 0.5);
    if (symbol_) {
        // Both halos are translucent, so the tint is stronger in the inner 56 where they overlap.
        halo(painter, centre, 78, tint_, 0.11);
        halo(painter, centre, 56, tint_, 0.16);
        SymbolCatalog::paint(painter, QRectF(centre.x() - 13, centre.y() - 13, 26, 26), *symbol_, tint_);
        return;
    }
    // Read at paint time, so an icon set later shows at the next repaint.
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) {
        icon.paint(&painter, rect(), Qt::AlignCenter);
        return;
    }
    halo(painter, centre, 72, tint_, 0.12);
    SymbolCatalog::paint(painter, QRectF(centre.x() - 14, centre.y() - 14, 28, 28), QStringLiteral("internaldrive.fill"), tint_);
}
