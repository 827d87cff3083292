/*
 * Solves the damped spring in closed form and runs it as Qt property animations. animate() stops
 * the previous animation of the property and starts a SpringAnimation that lasts as long as the
 * spring takes to settle; on each tick Qt passes its linear progress to interpolated(), which
 * replaces it with the spring's position. The object name is the only record of which property an
 * animation drives, so starting, stopping and lookup must all build it with animationName.
 */
#include "NimbraApp/Views/Design/AppMotion.h"

#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double settleTolerance = 0.001;

// A property animation whose linear progress is replaced by the spring's position, so values
// overshoot and settle the way the spring does.
class SpringAnimation final : public QPropertyAnimation {
public:
    SpringAnimation(QObject* target, const QByteArray& property, const SpringCurve& curve)
        : QPropertyAnimation(target, property), curve_(curve)
    {
        setDuration(curve.durationMilliseconds());
    }

protected:
    QVariant interpolated(const QVariant& from, const QVariant& to, qreal linear) const override
    {
        // The position can exceed 1, in which case the base class extrapolates past the end value;
        // that is the visible overshoot.
        return QPropertyAnimation::interpolated(from, to, AppMotion::progress(curve_, linear));
    }

private:
    SpringCurve curve_;
};

QByteArray animationName(const QByteArray& property) { return "korvane.motion." + property; }

void stopRunning(QObject* target, const QString& name)
{
    const auto running = target->findChildren<QAbstractAnimation*>(name, Qt::FindDirectChildrenOnly);
    for (QAbstractAnimation* animation : running)
        animation->stop();
}

} // namespace

double SpringCurve::valueAt(double seconds) const
{
    if (seconds <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    const double zeta = dampingFraction;
    // Damping above 1 is treated as critical too. The branch also keeps the formula below from
    // taking the root of a negative number or dividing by a zero damped frequency.
    if (zeta >= 1)
        return 1 - std::exp(-omega * seconds) * (1 + omega * seconds);
    const double damped = omega * std::sqrt(1 - zeta * zeta);
    const double envelope = std::exp(-zeta * omega * seconds);
    return 1 - envelope * (std::cos(damped * seconds) + zeta * omega / damped * std::sin(damped * seconds));
}

// Solves for the time at which the oscillation's envelope, exp(-zeta * omega * t) / sqrt(1 - zeta
// * zeta), has shrunk to settleTolerance. For barGrow this gives about 0.883 seconds.
double SpringCurve::settlingSeconds() const
{
    const double omega = 2 * std::numbers::pi / response;
    // At a damping of 1 the root would be 0 and the logarithm infinite, so the value is capped
    // just below it.
    const double zeta = std::min(dampingFraction, 0.999);
    return std::log(1 / (settleTolerance * std::sqrt(1 - zeta * zeta))) / (zeta * omega);
}

int SpringCurve::durationMilliseconds() const { return static_cast<int>(std::lround(settlingSeconds() * 1000)); }

namespace AppMotion {

double progress(const SpringCurve& curve, double p)
{
    // The spring is still up to settleTolerance away at its settling time, so the last step is set
    // to 1 exactly.
    if (p >= 1)
        return 1;
    return curve.valueAt(p * curve.settlingSeconds());
}

QAbstractAnimation* animate(QObject* target, const QByteArray& property, const QVariant& value, const SpringCurve& curve,
                            bool reduceMotion, double delaySeconds)
{
    const QString name = QString::fromLatin1(animationName(property));
    // Comes before both branches, because an animation left running would overwrite the value that
    // reduce motion sets directly.
    stopRunning(target, name);
    if (reduceMotion) {
        target->setProperty(property.constData(), value);
        return nullptr;
    }
    auto* motion = new SpringAnimation(target, property, curve);
    // No start value is set, so Qt reads the property's current value when the motion starts. A
    // change made in mid-animation therefore continues from where the stopped one left off.
    motion->setEndValue(value);
    QAbstractAnimation* animation = motion;
    if (delaySeconds > 0) {
        auto* group = new QSequentialAnimationGroup(target);
        group->addPause(static_cast<int>(std::lround(delaySeconds * 1000)));
        // The group takes ownership of the motion. The name goes on the outermost animation, which
        // is the direct child of the target that the lookups search for.
        group->addAnimation(motion);
        animation = group;
    } else {
        motion->setParent(target);
    }
    animation->setObjectName(name);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

QAbstractAnimation* running(QObject* target, const QByteArray& property)
{
    const auto animations = target->findChildren<QAbstractAnimation*>(QString::fromLatin1(animationName(property)),
                                                                      Qt::FindDirectChildrenOnly);
    // A stopped animation is deleted through the event loop and can still be a child for a moment,
    // so the state has to be checked.
    for (QAbstractAnimation* animation : animations)
        if (animation->state() != QAbstractAnimation::Stopped)
            return animation;
    return nullptr;
}

} // namespace AppMotion
