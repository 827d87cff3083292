#include "NimbraStatusKit/Popover/StatusPopover.h"

#include "NimbraStatusKit/Popover/PopoverPlacement.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr double cornerRadius = 10;

} // namespace

StatusPopover::StatusPopover()
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), scrollArea_(new QScrollArea)
{
    setObjectName(QStringLiteral("statusPopover"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popup is drawn by paintEvent; the scrolling area only shows the content.
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setAutoFillBackground(false);
    scrollArea_->viewport()->setAutoFillBackground(false);
    layout->addWidget(scrollArea_);
}

void StatusPopover::setContentViewController(QWidget* content)
{
    if (content_ == content)
        return;
    if (content_)
        content_->removeEventFilter(this);
    delete scrollArea_->takeWidget();
    content_ = content;
    if (!content)
        return;
    scrollArea_->setWidget(content);
    // The scrolling area gives its content a background of its own; the popup's shows through.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    if (isVisible())
        place();
}

void StatusPopover::showRelativeTo(const QRect& anchor)
{
    anchor_ = anchor.isValid() ? anchor : QRect(QCursor::pos(), QSize(1, 1));
    if (content_)
        content_->adjustSize();
    place();
    show();
}

void StatusPopover::place()
{
    const QScreen* screen = QGuiApplication::screenAt(anchor_.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    QSize wanted = content_ ? content_->size() : QSize(0, 0);
    if (!screen) {
        setFixedSize(wanted);
        return;
    }
    const QRect available = screen->availableGeometry();
    QRect frame = PopoverPlacement::frame(anchor_, wanted, available);
    if (frame.height() < wanted.height()) {
        // Cut to the screen's height: the content scrolls, beside a scroll bar of its own width.
        wanted.rwidth() += scrollArea_->verticalScrollBar()->sizeHint().width();
        frame = PopoverPlacement::frame(anchor_, wanted, available);
    }
    setFixedSize(frame.size());
    move(frame.topLeft());
}

bool StatusPopover::eventFilter(QObject* watched, QEvent* event)
{
    // The content sizes itself to what it shows (a list that filled, a section that appeared):
    // the popup follows, and is placed again so that it stays on the screen.
    if (watched == content_ && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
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
