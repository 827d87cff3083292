#include "NimbraApp/Views/Settings/DeveloperModuleChip.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int chipHorizontalInset = 10;
constexpr int chipVerticalInset = 8;
constexpr int chipDotSide = 7;
constexpr int chipSpacing = 8;
constexpr int leastGap = 4;
constexpr int capsuleHorizontalPadding = 7;
constexpr int capsuleVerticalPadding = 2;
constexpr qreal leastNameScale = 0.85;

struct StateLook {
    QColor dot;
    QColor label;
    QColor capsule;
    QColor border;
};

StateLook lookOf(DeveloperModuleChip::State state)
{
    switch (state) {
    case DeveloperModuleChip::State::detected:
        return {ThemeSurface::safe(), ThemeSurface::safeText(), ThemeSurface::safeSoft(), ThemeSurface::safeBorder()};
    case DeveloperModuleChip::State::forced:
        return {ThemeSurface::accent(), ThemeSurface::accentText(), ThemeSurface::accentSoft(), ThemeSurface::border()};
    case DeveloperModuleChip::State::notFound: break;
    }
    return {ThemeSurface::withOpacity(ThemeSurface::tertiaryText(), 0.45), ThemeSurface::tertiaryText(), ThemeSurface::rowHover(),
            ThemeSurface::border()};
}

QFont chipNameFont() { return AppFont::font(AppFont::TextStyle::caption, QFont::Medium); }

QFont capsuleFont() { return AppFont::font(AppFont::TextStyle::caption2, QFont::DemiBold); }

} // namespace

DeveloperModuleChip::DeveloperModuleChip(CleanupCategoryKind module, QWidget* parent) : QWidget(parent), module_(module)
{
    setObjectName(QStringLiteral("module-chip-") + rawValue(module));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retitle();
}

DeveloperModuleChip::State DeveloperModuleChip::stateFor(bool detected, bool showAll)
{
    if (detected)
        return State::detected;
    return showAll ? State::forced : State::notFound;
}

QString DeveloperModuleChip::stateLabel(State state, AppLanguage language)
{
    switch (state) {
    case State::detected: return SettingsTexts::moduleDetected.in(language);
    case State::forced: return SettingsTexts::moduleForced.in(language);
    case State::notFound: break;
    }
    return SettingsTexts::moduleNotFound.in(language);
}

void DeveloperModuleChip::setState(State state)
{
    if (state == state_)
        return;
    state_ = state;
    retitle();
}

QString DeveloperModuleChip::name() const { return CategoryPalette::title(module_, SettingsLook::language(this)); }

QString DeveloperModuleChip::stateText() const { return stateLabel(state_, SettingsLook::language(this)); }

QColor DeveloperModuleChip::borderColour() const
{
    return SettingsLook::increasedContrast(this) ? ThemeSurface::borderStrong() : lookOf(state_).border;
}

QSize DeveloperModuleChip::capsuleSize() const
{
    const QFontMetricsF metrics(capsuleFont());
    return {qCeil(metrics.horizontalAdvance(stateText())) + 2 * capsuleHorizontalPadding,
            qCeil(metrics.height()) + 2 * capsuleVerticalPadding};
}

QSize DeveloperModuleChip::sizeHint() const
{
    const QFontMetricsF metrics(chipNameFont());
    const QSize capsule = capsuleSize();
    const int height = std::max(qCeil(metrics.height()), capsule.height());
    const int width = chipHorizontalInset + chipDotSide + chipSpacing + qCeil(metrics.horizontalAdvance(name())) + chipSpacing + leastGap + chipSpacing +
                      capsule.width() + chipHorizontalInset;
    return {width, height + 2 * chipVerticalInset};
}

QSize DeveloperModuleChip::minimumSizeHint() const
{
    const QSize capsule = capsuleSize();
    const int width = chipHorizontalInset + chipDotSide + chipSpacing + chipSpacing + leastGap + chipSpacing + capsule.width() + chipHorizontalInset;
    return {width, sizeHint().height()};
}

void DeveloperModuleChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const StateLook look = lookOf(state_);
    const QRectF bounds = rect();
    const SurfaceShape box = SurfaceShape::roundedRect(10);
    painter.fillPath(box.path(bounds), ThemeSurface::cardSubtleFill());
    SurfacePainter::strokeInsideEdge(painter, box, bounds, borderColour(), 1);

    const qreal middle = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.dot);
    painter.drawEllipse(QRectF(chipHorizontalInset, middle - chipDotSide / 2.0, chipDotSide, chipDotSide));

    const QSize capsule = capsuleSize();
    const QRectF capsuleRect(bounds.width() - chipHorizontalInset - capsule.width(), middle - capsule.height() / 2.0, capsule.width(),
                             capsule.height());
    painter.fillPath(SurfaceShape::capsule().path(capsuleRect), look.capsule);
    painter.setFont(capsuleFont());
    painter.setPen(look.label);
    painter.drawText(capsuleRect, Qt::AlignCenter, stateText());

    // The name gets what is left; it shrinks to 85 % of its size before it is cut.
    const qreal nameLeft = chipHorizontalInset + chipDotSide + chipSpacing;
    const qreal room = capsuleRect.left() - chipSpacing - leastGap - nameLeft;
    QFont font = chipNameFont();
    const qreal natural = QFontMetricsF(font).horizontalAdvance(name());
    if (natural > room && natural > 0)
        font.setPixelSize(qMax(1, qFloor(font.pixelSize() * std::max(leastNameScale, room / natural))));
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(ThemeSurface::primaryText());
    painter.drawText(QRectF(nameLeft, 0, std::max<qreal>(room, 0), bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(name(), Qt::ElideRight, std::max<qreal>(room, 0)));
}

void DeveloperModuleChip::retitle()
{
    setAccessibleName(name() + QStringLiteral(", ") + stateText());
    updateGeometry();
    update();
}

bool DeveloperModuleChip::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return QWidget::event(event);
}
