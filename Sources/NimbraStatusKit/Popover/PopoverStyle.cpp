#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QGuiApplication>

QColor PopoverStyle::withAlpha(const QColor& colour, double alpha)
{
    QColor result = colour;
    result.setAlphaF(static_cast<float>(alpha));
    return result;
}

QColor PopoverStyle::quaternaryFill(double opacity)
{
    constexpr double materialLightening = 0.35;
    return withAlpha(quaternaryLabel, opacity * materialLightening);
}

QFont PopoverStyle::systemFont(int pixels, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

QFont PopoverStyle::monospacedDigitFont(int pixels, QFont::Weight weight)
{
    return systemFont(pixels, weight);
}
