#include "NimbraApp/Views/Settings/SettingsStepper.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace {

// One half of the stepper: a minus or a plus sign, darker while pressed.
class StepButton : public QAbstractButton {
public:
    StepButton(bool plus, QWidget* parent) : QAbstractButton(parent), plus_(plus)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(plus ? QStringLiteral("+") : QStringLiteral("−"));
        setAutoRepeat(true);
    }

    [[nodiscard]] QSize sizeHint() const override { return {26, 22}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown())
            painter.fillRect(rect(), ThemeSurface::rowHover());
        painter.setPen(QPen(ThemeSurface::primaryText(), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF centre = QRectF(rect()).center();
        constexpr qreal arm = 4.5;
        painter.drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
        if (plus_)
            painter.drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    }

private:
    bool plus_;
};

} // namespace

SettingsStepper::SettingsStepper(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = SettingsLook::row(this, 0);
    row->setContentsMargins(1, 1, 1, 1);
    decrement_ = new StepButton(false, this);
    increment_ = new StepButton(true, this);
    row->addWidget(decrement_);
    row->addWidget(increment_);
    connect(decrement_, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(-1); });
    connect(increment_, &QAbstractButton::clicked, this, [this] { Q_EMIT stepped(+1); });
}

void SettingsStepper::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    const SurfaceShape shape = SurfaceShape::roundedRect(7);
    painter.fillPath(shape.path(rect()), ThemeSurface::cardFill());
    const QColor edge = hasFocus() ? ThemeSurface::accent() : SettingsLook::border(this);
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), edge, 1);
    painter.fillRect(QRectF(width() / 2.0 - 0.5, 5, 1, height() - 10), SettingsLook::border(this));
}

void SettingsStepper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Plus) {
        Q_EMIT stepped(+1);
        return;
    }
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Minus) {
        Q_EMIT stepped(-1);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool SettingsStepper::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        update();
    return QWidget::event(event);
}
