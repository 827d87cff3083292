/*
 * Wraps a content widget in a clickable button with an optional rounded highlight and a keyboard
 * focus ring. The content ignores the mouse, so hover, clicks and tooltip requests arrive at the
 * button, and event() looks up the content's tooltips on its behalf. The corner radius is shared
 * by the highlight and the ring, so changing it rebuilds the ring.
 */
#include "NimbraApp/Views/Design/PlainButton.h"

#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// The innermost visible widget at `point` (in `root`'s coordinates) that has a tooltip, the one a
// click would reach if the content took the mouse; null when none has one.
QWidget* tooltipOwnerAt(QWidget* root, const QPoint& point)
{
    // Later children are stacked above earlier ones, so walking backwards meets the topmost first.
    // A child without a tooltip in its subtree lets the search go on to the siblings beneath it.
    const QObjectList& children = root->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* child = qobject_cast<QWidget*>(*it);
        if (child == nullptr || child->isWindow() || !child->isVisible() || !child->geometry().contains(point))
            continue;
        if (QWidget* owner = tooltipOwnerAt(child, point - child->pos()))
            return owner;
    }
    return root->toolTip().isEmpty() ? nullptr : root;
}

} // namespace

PlainButton::PlainButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setRingsKeyboardFocus(true);
}

void PlainButton::setRingsKeyboardFocus(bool rings)
{
    // Deleting the ring also removes its overlay and its handling of Return and Enter, so with
    // rings off those keys no longer click through it.
    delete ring_;
    ring_ = rings ? new FocusRing(this, cornerRadius_) : nullptr;
}

void PlainButton::setContent(QWidget* content, QMargins padding)
{
    // The earlier content is deleted first, so the current content must not be passed in again.
    // Null leaves the button empty.
    delete content_;
    content_ = content;
    layout()->setContentsMargins(padding);
    if (content != nullptr) {
        content->setParent(this);
        content->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout()->addWidget(content);
    }
}

void PlainButton::setHighlight(const QColor& background, const QColor& outline, qreal outlineWidth)
{
    if (background == background_ && outline == outline_ && outlineWidth == outlineWidth_)
        return;
    background_ = background;
    outline_ = outline;
    outlineWidth_ = outlineWidth;
    update();
}

void PlainButton::setCornerRadius(qreal radius)
{
    cornerRadius_ = radius;
    // A FocusRing takes its radius at construction, so a new one is needed; radius 8 with the
    // default outset of 3 rings at 11. An owner that turned the ring off keeps it off.
    if (ring_ != nullptr)
        setRingsKeyboardFocus(true);
    update();
}

bool PlainButton::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && content_ != nullptr && content_->isVisible()) {
        auto* help = static_cast<QHelpEvent*>(event);
        // With the content at (8, 4), a pointer at (20, 10) on the button is at (12, 6) in the
        // content.
        const QPoint inContent = help->pos() - content_->pos();
        if (QWidget* owner = content_->geometry().contains(help->pos()) ? tooltipOwnerAt(content_, inContent) : nullptr) {
            QToolTip::showText(help->globalPos(), owner->toolTip(), owner, owner->rect(), owner->toolTipDuration());
            return true;
        }
    }
    return QAbstractButton::event(event);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    if (background_.alpha() == 0 && outline_.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(cornerRadius_);
    painter.fillPath(shape.path(rect()), background_);
    if (outline_.alpha() > 0)
        SurfacePainter::strokeInsideEdge(painter, shape, rect(), outline_, outlineWidth_);
}

void PlainButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // Updated before the signal, so a slot that asks isHovered() gets the same answer as the
    // argument.
    hovered_ = true;
    Q_EMIT hoverChanged(true);
}

void PlainButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    hovered_ = false;
    Q_EMIT hoverChanged(false);
}
