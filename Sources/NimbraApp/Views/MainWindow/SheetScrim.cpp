/*
 * Draws a translucent cover over the whole window and keeps it at the window's size through an
 * event filter on its parent. present() takes level_ from 0 to 1, and each change repaints the
 * fill at the matching strength.
 */
#include "NimbraApp/Views/MainWindow/SheetScrim.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>

SheetScrim::SheetScrim(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("sheet-scrim"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    window->installEventFilter(this);
    hide();
}

void SheetScrim::present()
{
    setGeometry(parentWidget()->rect());
    raise();
    show();
    if (DesignEnvironment::of(this).accessibility.reduceMotion) {
        setLevel(1);
        return;
    }
    // Starts clear again, since a reused scrim still holds the level of its last showing.
    setLevel(0);
    AppMotion::animate(this, "level", 1.0, AppMotion::fluid, false);
}

void SheetScrim::setLevel(qreal level)
{
    level_ = level;
    update();
}

QColor SheetScrim::colour() const
{
    // A level of 0.5 gives 0.22 * 0.5 = 0.11.
    return SurfacePainter::shadowColor(opacity * std::clamp<qreal>(level_, 0, 1)); // the spring may overshoot
}

bool SheetScrim::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SheetScrim::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour());
}
