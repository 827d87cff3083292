#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"

#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"

#include <QEvent>
#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

StaggeredAppearModifier::StaggeredAppearModifier(QWidget* content, int index)
    : QObject(content), content_(content), index_(index)
{
    content->installEventFilter(this);
    setOpacity(reduceMotion() ? 1 : 0);
}

StaggeredAppearModifier* StaggeredAppearModifier::apply(QWidget* content, int index)
{
    return new StaggeredAppearModifier(content, index);
}

bool StaggeredAppearModifier::reduceMotion() const
{
    return content_ && DesignEnvironment::of(content_).accessibility.reduceMotion;
}

void StaggeredAppearModifier::setOpacity(qreal opacity)
{
    opacity_ = opacity;
    if (!content_)
        return;
    if (auto* surface = qobject_cast<SurfaceEffect*>(content_->graphicsEffect())) {
        surface->setContentOpacity(opacity);
        return;
    }
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect());
    if (fade == nullptr && content_->graphicsEffect() == nullptr) {
        fade = new QGraphicsOpacityEffect(content_);
        content_->setGraphicsEffect(fade);
    }
    if (fade == nullptr)
        return;
    fade->setOpacity(opacity);
    // An opaque card needs no effect, and an enabled one would keep the effects inside the card
    // (its buttons' shadows) from drawing.
    fade->setEnabled(opacity < 1);
}

void StaggeredAppearModifier::appear()
{
    appeared_ = true;
    QAbstractAnimation* fade = AppMotion::animate(this, "opacity", 1.0, AppMotion::fluid, reduceMotion(), index_ * stepSeconds);
    if (fade == nullptr || !content_)
        return;
    if (qobject_cast<SurfaceEffect*>(content_->graphicsEffect()) != nullptr)
        return; // a surface draws the effects inside it itself
    // A card fading through an opacity effect is drawn as one picture, and effects of widgets inside
    // it cannot be drawn into that picture: they come out blank or misplaced. They are switched off
    // for the fade and back on once the card is opaque.
    QList<QPointer<QGraphicsEffect>> paused;
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        if (QGraphicsEffect* effect = child->graphicsEffect(); effect != nullptr && effect->isEnabled()) {
            effect->setEnabled(false);
            paused.append(effect);
        }
    }
    connect(fade, &QAbstractAnimation::finished, this, [paused] {
        for (const QPointer<QGraphicsEffect>& effect : paused)
            if (effect)
                effect->setEnabled(true);
    });
}

bool StaggeredAppearModifier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_) {
        if (event->type() == QEvent::Show && !appeared_)
            appear();
        else if (event->type() == DesignEnvironment::changeEventType() && reduceMotion())
            AppMotion::animate(this, "opacity", 1.0, AppMotion::fluid, true);
    }
    return QObject::eventFilter(watched, event);
}
