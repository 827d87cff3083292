#include "NimbraApp/Views/Settings/MenuBarMetricTile.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

#include <algorithm>

namespace {

constexpr int tileHorizontalInset = 10;
constexpr int tileVerticalInset = 9;
constexpr int tileLineSpacing = 6;
constexpr int tileSymbolSide = 15;
constexpr int leastSymbolGap = 4;
constexpr qreal tileCornerRadius = 12;

QFont tileTitleFont(bool shown) { return AppFont::font(AppFont::TextStyle::caption, shown ? QFont::DemiBold : QFont::Medium); }

QFont stateFont() { return AppFont::font(AppFont::TextStyle::caption2, QFont::Medium); }

QColor blend(const QColor& from, const QColor& to, qreal amount)
{
    const qreal t = std::clamp<qreal>(amount, 0, 1);
    return QColor::fromRgbF(from.redF() + (to.redF() - from.redF()) * t, from.greenF() + (to.greenF() - from.greenF()) * t,
                            from.blueF() + (to.blueF() - from.blueF()) * t, from.alphaF() + (to.alphaF() - from.alphaF()) * t);
}

} // namespace

MenuBarMetricTile::MenuBarMetricTile(StatusMetric metric, DiskKind disk, QWidget* parent)
    : QAbstractButton(parent), metric_(metric), disk_(disk)
{
    setObjectName(QStringLiteral("menu-bar-tile-") + rawValue(metric));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::clickOnReturn(this);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retitle();
}

QString MenuBarMetricTile::stateWord(bool shown, AppLanguage language)
{
    return (shown ? SettingsTexts::tilePinned : SettingsTexts::tileHidden).in(language);
}

QString MenuBarMetricTile::title() const { return ::title(metric_, SettingsLook::language(this), disk_); }

void MenuBarMetricTile::setShown(bool shown, bool animated)
{
    // Any change under way already heads for the checked state.
    if (shown == isChecked() && (AppMotion::running(this, "shownAmount") != nullptr || shownAmount_ == (shown ? 1 : 0)))
        return;
    setChecked(shown);
    AppMotion::animate(this, "shownAmount", shown ? 1.0 : 0.0, AppMotion::snappy, !animated || SettingsLook::reduceMotion(this));
    retitle();
}

void MenuBarMetricTile::setShownAmount(qreal amount)
{
    const bool looked = looksShown();
    shownAmount_ = amount;
    if (looked != looksShown())
        updateGeometry(); // the title's weight changes
    update();
}

QColor MenuBarMetricTile::borderColour() const
{
    const QColor hidden = SettingsLook::border(this);
    return blend(hidden, ThemeSurface::accent(), shownAmount_);
}

qreal MenuBarMetricTile::borderWidth() const { return 1 + 0.5 * std::clamp<qreal>(shownAmount_, 0, 1); }

QSize MenuBarMetricTile::sizeHint() const
{
    const AppLanguage language = SettingsLook::language(this);
    // Wide enough for either state, so that a press never changes the tile's size.
    const QFontMetricsF titles(tileTitleFont(true));
    const QFontMetricsF states(stateFont());
    const qreal text = std::max({titles.horizontalAdvance(title()), states.horizontalAdvance(stateWord(true, language)),
                                 states.horizontalAdvance(stateWord(false, language)), qreal(2 * tileSymbolSide + leastSymbolGap)});
    const qreal height = tileSymbolSide + tileLineSpacing + titles.height() + tileLineSpacing + states.height();
    return {qCeil(text) + 2 * tileHorizontalInset, qCeil(height) + 2 * tileVerticalInset};
}

void MenuBarMetricTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const SurfaceShape shape = SurfaceShape::roundedRect(tileCornerRadius);
    painter.fillPath(shape.path(bounds), blend(ThemeSurface::cardSubtleFill(), ThemeSurface::accentSoft(), shownAmount_));
    SurfacePainter::strokeInsideEdge(painter, shape, bounds, borderColour(), borderWidth());
    if (hasFocus())
        SurfacePainter::strokeInsideEdge(painter, shape, bounds, ThemeSurface::withOpacity(ThemeSurface::accent(), 0.6), 2);

    const QRectF inner = bounds.adjusted(tileHorizontalInset, tileVerticalInset, -tileHorizontalInset, -tileVerticalInset);
    const bool shown = looksShown();
    SymbolCatalog::paint(painter, QRectF(inner.topLeft(), QSizeF(tileSymbolSide, tileSymbolSide)), symbol(metric_),
                         blend(ThemeSurface::secondaryText(), ThemeSurface::accent(), shownAmount_));
    const QRectF mark(inner.right() - tileSymbolSide, inner.top(), tileSymbolSide, tileSymbolSide);
    if (shown)
        SymbolCatalog::paint(painter, mark, QStringLiteral("checkmark.circle.fill"), ThemeSurface::accent());
    else
        SymbolCatalog::paint(painter, mark, QStringLiteral("circle"), ThemeSurface::withOpacity(ThemeSurface::borderStrong(), 0.65));

    const QFont font = tileTitleFont(shown);
    const QFontMetricsF titles(font);
    const QRectF titleBox(inner.left(), inner.top() + tileSymbolSide + tileLineSpacing, inner.width(), titles.height());
    painter.setFont(font);
    painter.setPen(shown ? ThemeSurface::primaryText() : ThemeSurface::secondaryText());
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter, titles.elidedText(title(), Qt::ElideRight, titleBox.width()));

    const QFontMetricsF states(stateFont());
    const QRectF stateBox(inner.left(), titleBox.bottom() + tileLineSpacing, inner.width(), states.height());
    painter.setFont(stateFont());
    painter.setPen(shown ? ThemeSurface::accentText() : ThemeSurface::tertiaryText());
    painter.drawText(stateBox, Qt::AlignLeft | Qt::AlignVCenter, stateWord(shown, SettingsLook::language(this)));
}

void MenuBarMetricTile::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    setAccessibleName(title() + u' ' + SettingsTexts::tileAccessibilitySuffix.in(language));
    setAccessibleDescription(stateWord(isChecked(), language));
    updateGeometry();
    update();
}

bool MenuBarMetricTile::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return QAbstractButton::event(event);
}
