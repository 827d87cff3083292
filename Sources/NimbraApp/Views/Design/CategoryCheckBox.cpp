#include "NimbraApp/Views/Design/CategoryCheckBox.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int checkBoxTitleSpacing = 6;

} // namespace

CategoryCheckBox::CategoryCheckBox(const QString& title, QWidget* parent) : QCheckBox(title, parent)
{
    setFont(AppFont::font(AppFont::TextStyle::subheadline));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    new FocusRing(this, 3.5);
}

void CategoryCheckBox::paintIndicator(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled,
                                      bool increaseContrast)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(painter.opacity() * (enabled ? 1.0 : 0.45));
    const SurfaceShape shape = SurfaceShape::roundedRect(3.5);
    if (state == Qt::Unchecked) {
        painter.fillPath(shape.path(box), Qt::white);
        SurfacePainter::strokeInsideEdge(painter, shape, box,
                                         increaseContrast ? ThemeSurface::secondaryText() : ThemeSurface::borderStrong(),
                                         increaseContrast ? 1.5 : 1.0);
    } else {
        painter.fillPath(shape.path(box), ThemeSurface::accent());
        QPen pen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        const qreal s = box.width();
        if (state == Qt::Checked) {
            QPainterPath mark;
            mark.moveTo(box.left() + s * 0.25, box.top() + s * 0.52);
            mark.lineTo(box.left() + s * 0.43, box.top() + s * 0.70);
            mark.lineTo(box.left() + s * 0.76, box.top() + s * 0.32);
            painter.drawPath(mark);
        } else {
            painter.drawLine(QPointF(box.left() + s * 0.27, box.center().y()), QPointF(box.right() - s * 0.27, box.center().y()));
        }
    }
    painter.restore();
}

QSize CategoryCheckBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int textWidth = text().isEmpty() ? 0 : checkBoxTitleSpacing + metrics.horizontalAdvance(text());
    return {int(indicatorSide) + textWidth, std::max(int(indicatorSide), metrics.height())};
}

void CategoryCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF box(0, (height() - indicatorSide) / 2, indicatorSide, indicatorSide);
    paintIndicator(painter, box, checkState(), isEnabled(), DesignEnvironment::of(this).accessibility.increaseContrast);
    if (text().isEmpty())
        return;
    painter.setPen(ThemeSurface::withOpacity(ThemeSurface::primaryText(), isEnabled() ? 1.0 : 0.45));
    painter.setFont(font());
    painter.drawText(QRectF(indicatorSide + checkBoxTitleSpacing, 0, width() - indicatorSide - checkBoxTitleSpacing, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CategoryCheckBox::nextCheckState()
{
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
