#pragma once

#include <QByteArray>
#include <QVariant>

class QObject;
class QAbstractAnimation;

// A damped spring given by its response (the period of the undamped oscillation, in seconds) and
// its damping fraction (1 is critically damped), started at rest and heading for 1.
struct SpringCurve {
    double response;
    double dampingFraction;
    double blendDuration;

    // Position at time t seconds (0 at t = 0, settling at 1).
    [[nodiscard]] double valueAt(double seconds) const;
    // When the motion stays within 0.1 % of its target.
    [[nodiscard]] double settlingSeconds() const;
    [[nodiscard]] int durationMilliseconds() const;
};

// The three springs of the interface, and the one way to run them. A change animated with a curve
// still happens without animation when reduce motion is on.
namespace AppMotion {

// Selection changes: sidebar rows, detail switches, filter pills, expanding rows, choices, chart highlights.
inline constexpr SpringCurve snappy{0.28, 0.82, 0};
// Staggered appearance of cards; transitions inside the cleanup sheet.
inline constexpr SpringCurve fluid{0.42, 0.84, 0};
// Growth of bars and radial gauges.
inline constexpr SpringCurve barGrow{0.62, 0.84, 0};

// The spring as a progress function over its settling time: p in [0, 1] maps to
// valueAt(p × settling), which may overshoot 1 on the way, and ends exactly at 1.
[[nodiscard]] double progress(const SpringCurve& curve, double p);

// Moves `property` of `target` to `value` along `curve` after `delaySeconds`, or sets it at once
// when `reduceMotion` is true. A running animation of the same property of the same target is
// stopped first, so the newest change wins; a property set directly while an animation runs is
// overwritten by it. Returns the animation (a child of `target`, deleted when it stops) or null
// when the value was set at once.
QAbstractAnimation* animate(QObject* target, const QByteArray& property, const QVariant& value, const SpringCurve& curve,
                            bool reduceMotion, double delaySeconds = 0);

// The animation of `property` of `target` that animate() started and that has not stopped, or null.
[[nodiscard]] QAbstractAnimation* running(QObject* target, const QByteArray& property);

} // namespace AppMotion
