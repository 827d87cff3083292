#include "NimbraApp/Views/Design/FocusRing.h"

#include "NimbraApp/Views/Design/DeliberatePress.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QAbstractButton>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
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
        const qreal radius = cornerRadius_ < 0 ? height() / 2.0 : cornerRadius_;
        SurfacePainter::strokeInsideEdge(painter, SurfaceShape::roundedRect(radius), rect(), ThemeSurface::accent(), 1.5);
    }

private:
    qreal cornerRadius_;
};

// Return or Enter on a button outside a dialog clicks it and is taken, once however long it is
// held: a repeat clicks nothing, flagged or not. In a dialog Return is the default button's, and
// the key goes on to the dialog.
class ReturnClick : public QObject {
public:
    ReturnClick(QAbstractButton* button, QObject* owner) : QObject(owner), button_(button), presses_({}, 0)
    {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == button_ && event->type() == QEvent::FocusIn)
            presses_.forgetKeys(); // a release that went elsewhere meanwhile is not missed
        if (watched != button_ || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return QObject::eventFilter(watched, event);
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || qobject_cast<QDialog*>(button_->window()) != nullptr)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyRelease) {
            (void)presses_.release(*key);
            return QObject::eventFilter(watched, event);
        }
        if (presses_.press(*key) && button_->isEnabled())
            button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
    DeliberatePress presses_;
};

} // namespace

void FocusRing::clickOnReturn(QAbstractButton* button) { new ReturnClick(button, button); }

FocusRing::FocusRing(QWidget* control, qreal cornerRadius, int outset)
    : QObject(control), control_(control), cornerRadius_(cornerRadius), outset_(outset)
{
    control->installEventFilter(this);
    // Owned by the ring: a control that gives up its ring gives up this too.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        new ReturnClick(button, this);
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
        ring_ = new FocusRingOverlay(cornerRadius_ < 0 ? capsule : cornerRadius_ + outset_, parent);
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
