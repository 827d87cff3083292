/*
 * Draws a rounded track and, over it, a fill whose length and colour both come from one stored
 * fraction. The fraction is kept as given and limited to its range only when the width or colour
 * is worked out, so fraction() returns what the caller set. An override colour takes precedence
 * over the mode's thresholds.
 */
#include "NimbraStatusKit/Popover/UsageBarNSView.h"

#include "NimbraCore/Models/Text/UnitFraction.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QPainter>

#include <algorithm>

UsageBarNSView::UsageBarNSView(QWidget* parent) : QWidget(parent) { setFixedHeight(fixedHeight); }

void UsageBarNSView::setFraction(double fraction)
{
    if (fraction == fraction_)
        return;
    fraction_ = fraction;
    update();
}

void UsageBarNSView::setMode(Mode mode)
{
    mode_ = mode;
    update();
}

void UsageBarNSView::setOverrideColor(std::optional<QColor> colour)
{
    overrideColor_ = std::move(colour);
    update();
}

QColor UsageBarNSView::barColor(double fraction, Mode mode)
{
    // In each mode the red test comes first, because a red value also meets the orange condition:
    // a load of 0.92 is above 0.75 too.
    switch (mode) {
    case Mode::highIsWarning:
        return fraction >= 0.9 ? PopoverStyle::red : fraction >= 0.75 ? PopoverStyle::orange : PopoverStyle::accent;
    case Mode::lowBatteryIsWarning:
        return fraction <= 0.1 ? PopoverStyle::red : fraction <= 0.2 ? PopoverStyle::orange : PopoverStyle::green;
    case Mode::batteryHealth:
        return fraction < 0.8 ? PopoverStyle::red : fraction < 0.85 ? PopoverStyle::orange : PopoverStyle::green;
    }
    return PopoverStyle::accent;
}

double UsageBarNSView::fillWidth(double fraction, double width, double height)
{
    const double clamped = clampedFraction(fraction);
    if (clamped <= 0)
        return 0;
    // At 100 by 6, a fraction of 0.01 gives 1 pixel and is raised to 3.6 so that it stays visible.
    // The outer limit comes last, so in a bar only 2 wide that minimum is cut to 2.
    return std::min(std::max(0.6 * height, clamped * width), width);
}

QColor UsageBarNSView::fillColor() const { return overrideColor_.value_or(barColor(clampedFraction(fraction_), mode_)); }

void UsageBarNSView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double radius = height() / 2.0;
    painter.setBrush(PopoverStyle::quaternaryFill(0.35));
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const double fill = fillWidth(fraction_, width(), height());
    if (fill <= 0)
        return;
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(0, 0, fill, height()), radius, radius);
}
