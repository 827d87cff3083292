/*
 * Draws a ring of fading spokes and turns it by repainting on a timer. Each timeout moves step_ on
 * by one spoke, and paintEvent derives every spoke's opacity from step_ alone. The timer runs only
 * between showEvent and hideEvent, so a hidden spinner causes no wakeups.
 */
#include "NimbraApp/Views/Design/ActivitySpinner.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QPainter>
#include <QTimer>

namespace {
constexpr int spokes = 12;
constexpr int stepMilliseconds = 80;
} // namespace

ActivitySpinner::ActivitySpinner(int side, QWidget* parent) : QWidget(parent), side_(side), timer_(new QTimer(this))
{
    setFixedSize(side, side);
    timer_->setInterval(stepMilliseconds);
    connect(timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % spokes;
        update();
    });
}

void ActivitySpinner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    timer_->start();
}

void ActivitySpinner::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    timer_->stop();
}

void ActivitySpinner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(width() / 2.0, height() / 2.0);
    const qreal radius = side_ / 2.0;
    QPen pen(ThemeSurface::secondaryText(), std::max<qreal>(1.5, side_ / 9.0), Qt::SolidLine, Qt::RoundCap);
    for (int i = 0; i < spokes; ++i) {
        // Adding spokes keeps the remainder from going negative. With step_ at 2, spoke 2 has age
        // 0 and is opaque, while spoke 5 has age (2 - 5 + 12) % 12 = 9 and alpha 1 - 9 / 12 * 0.85
        // = 0.3625.
        const int age = (step_ - i + spokes) % spokes;
        QColor colour = ThemeSurface::secondaryText();
        colour.setAlphaF(static_cast<float>(1.0 - age / static_cast<double>(spokes) * 0.85));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(360.0 / spokes * i);
        painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius * 0.9));
        painter.restore();
    }
}
