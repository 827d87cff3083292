#include "NimbraStatusKit/Popover/StatusPopover.h"

#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int anchorGap = 4;
constexpr double cornerRadius = 10;

} // namespace

StatusPopover::StatusPopover() : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
{
    setObjectName(QStringLiteral("statusPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void StatusPopover::setContentViewController(QWidget* content)
{
    if (content_ == content)
        return;
    delete content_.data();
    content_ = content;
    if (content)
        layout()->addWidget(content);
}

QPoint StatusPopover::placement(const QSize& size, const QRect& anchor, const QRect& screen)
{
    const int centredX = anchor.center().x() - size.width() / 2;
    const int x = std::clamp(centredX, screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const bool fitsBelow = anchor.bottom() + anchorGap + size.height() <= screen.bottom() + 1;
    const int y = fitsBelow ? anchor.bottom() + 1 + anchorGap : anchor.top() - anchorGap - size.height();
    return {x, std::max(y, screen.top())};
}

void StatusPopover::showRelativeTo(const QRect& anchor)
{
    const QRect place = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    const QScreen* screen = QGuiApplication::screenAt(place.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    adjustSize();
    if (screen)
        move(placement(size(), place, screen->availableGeometry()));
    show();
}

void StatusPopover::performClose()
{
    if (isVisible())
        close();
}

void StatusPopover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    Q_EMIT didClose(this);
}

void StatusPopover::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(PopoverStyle::border, 1));
    painter.setBrush(PopoverStyle::background);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
}
