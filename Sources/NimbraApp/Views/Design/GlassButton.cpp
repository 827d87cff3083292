/*
 * Draws a capsule push button with an optional symbol before its title, in the colours a subclass
 * gives through look(). The look is applied in two places: paintEvent() asks look() for the fill,
 * border and label on each paint, while the shadow and the pressed scale sit in the SurfaceEffect,
 * where refresh() pushes them. Whatever alters the look, such as a press, hover, enabling, a new
 * parent or an environment change, therefore has to go through refresh().
 */
#include "NimbraApp/Views/Design/GlassButton.h"

#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

constexpr int glassVerticalPadding = 7;
constexpr qreal glassSymbolSpacing = 5;

// Rounds up to a whole side: a 13 pixel font gives 14.95, so 15. The font must be sized in pixels,
// since pixelSize() is -1 for one sized in points.
qreal glassSymbolSide(const QFont& font) { return qCeil(font.pixelSize() * 1.15); }

} // namespace

GlassButton::GlassButton(const QString& title, QFont font, int horizontalPadding, QWidget* parent)
    : QAbstractButton(parent), horizontalPadding_(horizontalPadding)
{
    setText(title);
    setFont(font);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setGraphicsEffect(new SurfaceEffect(SurfaceShape::capsule(), this));
    // Its look has no focused state: the keyboard's ring shows where Tab went.
    new FocusRing(this, FocusRing::capsule);
    // isDown() has already changed when pressed and released fire, so refresh() sees the new
    // state. refresh() must not be called in this constructor: look() is pure virtual until the
    // subclass is built. The Polish event before the first show applies the initial look.
    connect(this, &QAbstractButton::pressed, this, &GlassButton::refresh);
    connect(this, &QAbstractButton::released, this, &GlassButton::refresh);
    connect(this, &QAbstractButton::toggled, this, &GlassButton::refresh);
}

SurfaceEffect* GlassButton::surfaceEffect() const { return qobject_cast<SurfaceEffect*>(graphicsEffect()); }

void GlassButton::setSymbol(const QString& symbol)
{
    symbol_ = symbol;
    updateGeometry();
    update();
}

AccessibilitySettings GlassButton::settings() const { return DesignEnvironment::of(this).accessibility; }

QSize GlassButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal contentWidth = metrics.horizontalAdvance(text());
    if (!symbol_.isEmpty())
        contentWidth += glassSymbolSide(font()) + (text().isEmpty() ? 0 : glassSymbolSpacing);
    const qreal contentHeight = std::max(metrics.height(), symbol_.isEmpty() ? 0.0 : glassSymbolSide(font()));
    // With padding 14, a title 60.2 wide, the spacing of 5 and a symbol of side 15 make 80.2,
    // rounded up to 81, plus 28: 109 wide.
    return {qCeil(contentWidth) + 2 * horizontalPadding_, qCeil(contentHeight) + 2 * glassVerticalPadding};
}

QSize GlassButton::minimumSizeHint() const { return sizeHint(); }

void GlassButton::refresh()
{
    const AccessibilitySettings current = settings();
    const Look style = look(current);
    if (SurfaceEffect* effect = surfaceEffect()) {
        effect->setShadow(style.shadow, style.shadowRadius, style.shadowOffset);
        effect->setScale(isDown() && !current.reduceMotion ? pressedScale : 1.0);
    }
    update();
}

void GlassButton::paintEvent(QPaintEvent*)
{
    const Look style = look(settings());
    const QRectF bounds = rect();
    const SurfaceShape capsule = SurfaceShape::capsule();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(capsule.path(bounds), style.fill);
    SurfacePainter::strokeInsideEdge(painter, capsule, bounds, style.border, style.borderWidth);

    const QFontMetricsF metrics(font());
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal side = symbol_.isEmpty() ? 0 : glassSymbolSide(font());
    const qreal spacing = (!symbol_.isEmpty() && !text().isEmpty()) ? glassSymbolSpacing : 0;
    // Centres symbol, spacing and title as one group: 80.2 of content in a width of 109 starts at
    // 54.5 - 40.1 = 14.4.
    qreal x = bounds.center().x() - (side + spacing + textWidth) / 2;
    if (!symbol_.isEmpty()) {
        SymbolCatalog::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), symbol_, style.label);
        x += side + spacing;
    }
    painter.setPen(style.label);
    painter.setFont(font());
    // drawText clips to its rectangle, so one extra unit of width leaves room for rounding in the
    // measured advance.
    painter.drawText(QRectF(x, bounds.top(), textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
}

bool GlassButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::ParentChange:
    case QEvent::Polish:
        refresh();
        break;
    default:
        if (event->type() == DesignEnvironment::changeEventType())
            refresh();
        break;
    }
    return QAbstractButton::event(event);
}

void GlassButton::enterEvent(QEnterEvent* event)
{
    // Set before refresh(), because a look() that uses showsHover() reads it there.
    hovered_ = true;
    refresh();
    QAbstractButton::enterEvent(event);
}

void GlassButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    refresh();
    QAbstractButton::leaveEvent(event);
}
