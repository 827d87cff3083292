#include "NimbraApp/Views/Design/DividerLine.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QPainter>

DividerLine::DividerLine(bool strongUnderContrast, QWidget* parent) : QWidget(parent), strongUnderContrast_(strongUnderContrast)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor DividerLine::color() const
{
    return strongUnderContrast_ && OverviewStyle::increasedContrast(this) ? ThemeSurface::borderStrong() : ThemeSurface::divider();
}

void DividerLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), color());
}

bool DividerLine::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        update();
    return QWidget::event(event);
}
