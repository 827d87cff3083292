/*
 * Resolves the overview widgets' colours, fonts and accessibility settings at the moment of the
 * call, and builds labels and inset boxes from them. color() sends a token through tokenColor()
 * and a category through CategoryPalette, and paintInsetBox() gets its border the same way.
 * Nothing is cached here, so a colour kept by a widget stays as it was until it is asked for
 * again.
 */
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QLabel>
#include <QPainter>

namespace OverviewStyle {

QColor tokenColor(SurfaceToken token)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new token. The return after it covers a value that matches no case.
    switch (token) {
    case SurfaceToken::cardSubtleFill: return ThemeSurface::cardSubtleFill();
    case SurfaceToken::rowHover: return ThemeSurface::rowHover();
    case SurfaceToken::rowSelected: return ThemeSurface::rowSelected();
    case SurfaceToken::primaryText: return ThemeSurface::primaryText();
    case SurfaceToken::secondaryText: return ThemeSurface::secondaryText();
    case SurfaceToken::tertiaryText: return ThemeSurface::tertiaryText();
    case SurfaceToken::border: return ThemeSurface::border();
    case SurfaceToken::borderStrong: return ThemeSurface::borderStrong();
    case SurfaceToken::divider: return ThemeSurface::divider();
    case SurfaceToken::track: return ThemeSurface::track();
    case SurfaceToken::accent: return ThemeSurface::accent();
    case SurfaceToken::accentText: return ThemeSurface::accentText();
    case SurfaceToken::accentSoft: return ThemeSurface::accentSoft();
    case SurfaceToken::safe: return ThemeSurface::safe();
    case SurfaceToken::safeText: return ThemeSurface::safeText();
    case SurfaceToken::safeSoft: return ThemeSurface::safeSoft();
    case SurfaceToken::safeBorder: return ThemeSurface::safeBorder();
    case SurfaceToken::caution: return ThemeSurface::caution();
    case SurfaceToken::cautionText: return ThemeSurface::cautionText();
    case SurfaceToken::cautionSoft: return ThemeSurface::cautionSoft();
    case SurfaceToken::cautionBorder: return ThemeSurface::cautionBorder();
    }
    return ThemeSurface::primaryText();
}

QColor color(const ColorChoice& choice)
{
    return choice.resolve(tokenColor, [](CleanupCategoryKind kind) { return CategoryPalette::color(kind); });
}

CategoryNames categoryNames()
{
    // The language is an argument of each callback, so the returned pair can be kept across a
    // language change.
    return {[](CleanupCategoryKind kind, AppLanguage language) { return CategoryPalette::title(kind, language); },
            [](CleanupCategoryKind kind, AppLanguage language) { return CategoryPalette::shortTitle(kind, language); }};
}

AppLanguage language(const QWidget* widget) { return DesignEnvironment::of(widget).language; }

bool increasedContrast(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.increaseContrast; }

bool reduceMotion(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.reduceMotion; }

bool reduceTransparency(const QWidget* widget) { return DesignEnvironment::of(widget).accessibility.reduceTransparency; }

QFont font(AppFont::TextStyle style, QFont::Weight weight) { return AppFont::font(style, weight); }

QLabel* label(QWidget* parent, const QFont& font, const QColor& colour, bool wraps)
{
    auto* text = new QLabel(parent);
    // With Qt's default automatic format, a string that looks like markup would be drawn as rich
    // text.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(wraps);
    text->setFont(font);
    setTextColor(text, colour);
    return text;
}

void setTextColor(QLabel* label, const QColor& colour)
{
    // Starting from the label's own palette leaves its other colour roles as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

void paintInsetBox(QWidget* box, const ColorChoice& border, qreal borderWidth)
{
    QPainter painter(box);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(12);
    painter.fillPath(shape.path(box->rect()), ThemeSurface::cardSubtleFill());
    // The stroke comes after the fill, which would otherwise cover it, and uses the same shape so
    // that both follow the same corners.
    SurfacePainter::strokeInsideEdge(painter, shape, box->rect(), color(border), borderWidth);
}

} // namespace OverviewStyle
