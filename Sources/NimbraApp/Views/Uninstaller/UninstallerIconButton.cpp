/*
 * Draws one symbol as a button in a style fixed at construction. A framed button is painted at all
 * times and takes keyboard focus, while a revealOnHover button starts hidden and waits for the
 * owner to call setShown. That call sets both the painting flag and the mouse transparency, so
 * what is seen and what can be clicked change together.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"

#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/UninstallerLook.h"

#include <QPainter>

UninstallerIconButton::UninstallerIconButton(const QString& symbol, Style style, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), style_(style)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    // The reveal style stays out of the tab order, since it would otherwise take the focus while
    // nothing is drawn.
    setFocusPolicy(style == Style::framed ? Qt::StrongFocus : Qt::NoFocus);
    FocusRing::clickOnReturn(this);
    // shown_ starts as true, so this call is what hides the button and opens it to clicks for the
    // row below.
    if (style == Style::revealOnHover)
        setShown(false);
}

void UninstallerIconButton::setShown(bool shown)
{
    if (style_ != Style::revealOnHover)
        return;
    shown_ = shown;
    // A hidden reveal button lets clicks through to its row.
    setAttribute(Qt::WA_TransparentForMouseEvents, !shown);
    update();
}

QSize UninstallerIconButton::sizeHint() const { return style_ == Style::framed ? QSize(28, 28) : QSize(26, 26); }

void UninstallerIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // As a QRectF the box has its exact centre: 14 for a width of 28, where QRect::center() would
    // give 13.
    const QRectF box = rect();
    if (style_ == Style::framed) {
        const bool increased = UninstallerLook::increasedContrast(this);
        const SurfaceShape shape = SurfaceShape::roundedRect(8);
        // The opacity holds for everything painted after it, so fill, border and symbol fade
        // together when disabled.
        painter.setOpacity(isEnabled() ? 1.0 : 0.45);
        painter.fillPath(shape.path(box), isDown() ? ThemeSurface::rowHover() : QColor(Qt::white));
        SurfacePainter::strokeInsideEdge(painter, shape, box,
                                         hasFocus() ? ThemeSurface::accent() : UninstallerLook::borderColor(increased),
                                         UninstallerLook::borderWidth(increased));
        const qreal side = AppFont::pixelSize(AppFont::TextStyle::body);
        SymbolCatalog::paint(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol_,
                             ThemeSurface::primaryText());
        return;
    }
    if (!shown_)
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(ThemeSurface::rowHover());
    painter.drawEllipse(box);
    const qreal side = AppFont::pixelSize(AppFont::TextStyle::caption);
    SymbolCatalog::paint(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), symbol_,
                         ThemeSurface::secondaryText());
}

bool UninstallerIconButton::event(QEvent* event)
{
    // Colours and border width are read while painting and the size does not depend on them, so a
    // repaint is enough.
    if (event->type() == DesignEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}
