#include "NimbraApp/Views/Cleanup/SheetStepHost.h"

#include "NimbraApp/Views/Design/AppMotion.h"

#include <QAbstractAnimation>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

// The backdrop colour over a step at an opacity that its animation sets; it follows the step's
// size and lets every click through.
class FadeVeil : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal cover READ cover WRITE setCover)
public:
    FadeVeil(QWidget* step, const QColor& colour, qreal cover) : QWidget(step), colour_(colour), cover_(cover)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(step->rect());
        step->installEventFilter(this);
        raise();
        show();
    }
    [[nodiscard]] qreal cover() const { return cover_; }
    void setCover(qreal cover)
    {
        cover_ = cover;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor colour = colour_;
        colour.setAlphaF(std::clamp(cover_, 0.0, 1.0));
        QPainter(this).fillRect(rect(), colour);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (watched == parent() && event->type() == QEvent::ChildAdded)
            raise();
        return QWidget::eventFilter(watched, event);
    }

private:
    QColor colour_;
    qreal cover_;
};

// A picture of a step laid over it, which follows the step's size and lets every click through.
// It paints as taken, also over a step that is being disabled as it leaves.
class StillPicture : public QWidget {
    Q_OBJECT
public:
    // The picture is taken before this widget joins the step, which it would otherwise be part of.
    StillPicture(QWidget* step, QPixmap picture) : QWidget(step), picture_(std::move(picture))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(step->rect());
        raise();
        show();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, picture_); }

private:
    QPixmap picture_;
};

// Moves the veil to `cover`; calls `done` once it is there (at once without an animation).
void fade(FadeVeil* veil, qreal cover, const std::function<void()>& done)
{
    QAbstractAnimation* animation = AppMotion::animate(veil, "cover", cover, AppMotion::fluid, false);
    if (animation == nullptr) {
        done();
        return;
    }
    QObject::connect(animation, &QAbstractAnimation::finished, veil, done);
}

} // namespace

SheetStepHost::SheetStepHost(const QColor& backdrop, QWidget* parent) : QWidget(parent), backdrop_(backdrop) {}

void SheetStepHost::setStep(QWidget* step, bool animated)
{
    QWidget* old = current_;
    current_ = step;
    step->setParent(this);
    if (old != nullptr) {
        if (animated)
            fadeOut(old);
        else
            delete old;
    }
    if (animated) {
        offset_ = width();
        AppMotion::animate(this, "incomingOffset", qreal(0), AppMotion::fluid, false);
    } else {
        offset_ = 0;
    }
    place();
    step->show();
    step->raise();
    if (animated)
        fadeIn(step);
}

bool SheetStepHost::isFadingIn() const
{
    return current_ != nullptr && current_->findChild<FadeVeil*>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

void SheetStepHost::holdStill()
{
    if (current_ != nullptr && current_->findChild<StillPicture*>(QString(), Qt::FindDirectChildrenOnly) == nullptr)
        new StillPicture(current_, current_->grab());
}

void SheetStepHost::dropStill()
{
    if (current_ != nullptr)
        delete current_->findChild<StillPicture*>(QString(), Qt::FindDirectChildrenOnly);
}

void SheetStepHost::setIncomingOffset(qreal offset)
{
    offset_ = offset;
    place();
}

void SheetStepHost::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    place();
}

void SheetStepHost::place()
{
    if (current_ != nullptr)
        current_->setGeometry(rect().translated(qRound(offset_), 0));
    if (leaving_ != nullptr)
        leaving_->setGeometry(rect());
}

void SheetStepHost::fadeOut(QWidget* step)
{
    delete leaving_;
    leaving_ = step;
    step->setEnabled(false);
    auto* veil = new FadeVeil(step, backdrop_, 0);
    fade(veil, 1, [step] { step->deleteLater(); });
}

void SheetStepHost::fadeIn(QWidget* step)
{
    auto* veil = new FadeVeil(step, backdrop_, 1);
    fade(veil, 0, [veil] { veil->deleteLater(); });
}

#include "SheetStepHost.moc"
