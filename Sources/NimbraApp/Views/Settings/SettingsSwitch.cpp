#include "NimbraApp/Views/Settings/SettingsSwitch.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr qreal knobInset = 2;
constexpr double disabledOpacity = 0.45;

} // namespace

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::toggled, this, &SettingsSwitch::followState);
}

void SettingsSwitch::setKnobPosition(qreal position)
{
    knobPosition_ = position;
    update();
}

void SettingsSwitch::followState(bool checked)
{
    AppMotion::animate(this, "knobPosition", checked ? 1.0 : 0.0, AppMotion::snappy, SettingsLook::reduceMotion(this));
}

void SettingsSwitch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(disabledOpacity);
    const QRectF track(0, 0, trackWidth, trackHeight);
    const SurfaceShape capsule = SurfaceShape::capsule();
    const qreal on = std::clamp<qreal>(knobPosition_, 0, 1);
    QColor fill = ThemeSurface::track();
    const QColor& accent = ThemeSurface::accent();
    fill.setRgbF(fill.redF() + (accent.redF() - fill.redF()) * on, fill.greenF() + (accent.greenF() - fill.greenF()) * on,
                 fill.blueF() + (accent.blueF() - fill.blueF()) * on);
    painter.fillPath(capsule.path(track), fill);
    if (on < 1)
        SurfacePainter::strokeInsideEdge(painter, capsule, track, ThemeSurface::withOpacity(SettingsLook::border(this), 1 - on), 1);
    if (hasFocus())
        SurfacePainter::strokeInsideEdge(painter, capsule, track, ThemeSurface::withOpacity(accent, 0.6), 1.5);

    const qreal diameter = trackHeight - 2 * knobInset;
    const qreal x = knobInset + on * (trackWidth - diameter - 2 * knobInset);
    const QRectF knob(x, knobInset, diameter, diameter);
    SurfacePainter::paintShadow(painter, capsule, knob, SurfacePainter::shadowColor(0.22), 2, QPointF(0, 1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
}

bool SettingsSwitch::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        update();
    if (event->type() == QEvent::Polish)
        knobPosition_ = isChecked() ? 1 : 0;
    return QAbstractButton::event(event);
}
