#include "NimbraApp/Views/Design/FocusRing.h"

#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

namespace {

class FocusRingOverlay : public QWidget {
public:
    FocusRingOverlay(qreal cornerRadius, QWidget* parent) : QWidget(parent), cornerRadius_(cornerRadius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SurfacePainter::strokeInsideEdge(painter, SurfaceShape::roundedRect(cornerRadius_), rect(), ThemeSurface::accent(), 1.5);
    }

private:
    qreal cornerRadius_;
};

} // namespace

FocusRing::FocusRing(QWidget* control, qreal cornerRadius, int outset)
    : QObject(control), control_(control), cornerRadius_(cornerRadius), outset_(outset)
{
    control->installEventFilter(this);
}

// The ring lives in the control's parent, which may outlive the control.
FocusRing::~FocusRing() { delete ring_.data(); }

bool FocusRing::isShown() const { return ring_ && ring_->isVisible(); }

bool FocusRing::isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

void FocusRing::show(bool shown)
{
    if (!shown) {
        if (ring_)
            ring_->hide();
        return;
    }
    QWidget* parent = control_->parentWidget();
    if (parent == nullptr)
        return;
    if (ring_ && ring_->parentWidget() != parent)
        delete ring_.data();
    if (!ring_)
        ring_ = new FocusRingOverlay(cornerRadius_ + outset_, parent);
    place();
    ring_->show();
    ring_->raise();
}

void FocusRing::place()
{
    if (ring_)
        ring_->setGeometry(control_->geometry().adjusted(-outset_, -outset_, outset_, outset_));
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::FocusIn: show(isKeyboardReason(static_cast<QFocusEvent*>(event)->reason())); break;
    case QEvent::FocusOut:
    case QEvent::Hide: show(false); break;
    case QEvent::Move:
    case QEvent::Resize: place(); break;
    case QEvent::ParentChange: show(false); break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}
