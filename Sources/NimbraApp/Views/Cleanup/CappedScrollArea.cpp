/*
 * Derives the area's height from its content. sizeHint() measures the content at the present
 * viewport width and clips the result to cap_, and minimumSizeHint() repeats that height. The
 * fixed vertical policy then makes a layout follow it, so a change of width or content has to
 * reach updateGeometry(), or the old height stays.
 */
#include "NimbraApp/Views/Cleanup/CappedScrollArea.h"

#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SlimScrollBar.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>

#include <algorithm>

CappedScrollArea::CappedScrollArea(int maximumContentHeight, QWidget* parent)
    : QScrollArea(parent), cap_(maximumContentHeight)
{
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    makeTransparent(this);
    setFocusPolicy(Qt::NoFocus);
    new FocusRing(this, 6, 2);
    // A maximum of 0 means the content fits and there is nothing to scroll.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            [this](int, int maximum) { setFocusPolicy(maximum > 0 ? Qt::TabFocus : Qt::NoFocus); });
}

void CappedScrollArea::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        const bool back = event->modifiers() & Qt::ShiftModifier;
        verticalScrollBar()->triggerAction(back ? QAbstractSlider::SliderPageStepSub : QAbstractSlider::SliderPageStepAdd);
        event->accept();
        return;
    }
    QScrollArea::keyPressEvent(event);
}

void CappedScrollArea::setContent(QWidget* content)
{
    setWidget(content);
    // setWidget() turns the content's background fill on, so it is turned off after that call.
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    updateGeometry();
}

int CappedScrollArea::contentHeight() const
{
    const QWidget* content = widget();
    if (content == nullptr)
        return 0;
    // Keeps the width passed on at 1 or more while the viewport has no width yet.
    const int width = std::max(1, viewport()->width());
    return content->hasHeightForWidth() ? content->heightForWidth(width) : content->sizeHint().height();
}

QSize CappedScrollArea::sizeHint() const
{
    const int height = contentHeight();
    // With a cap of 200, content of 120 asks for 120 and content of 350 for 200.
    return {QScrollArea::sizeHint().width(), cap_ > 0 ? std::min(height, cap_) : height};
}

QSize CappedScrollArea::minimumSizeHint() const
{
    // The width may shrink to nothing, the height may not.
    return {0, sizeHint().height()};
}

void CappedScrollArea::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A new width can rewrap the content and so change its height.
    updateGeometry();
}

// A change of the content's size (rows added, texts rewrapped) changes the height this area asks for.
bool CappedScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void makeTransparent(QAbstractScrollArea* area)
{
    area->setFrameShape(QFrame::NoFrame);
    area->setAutoFillBackground(false);
    area->viewport()->setAutoFillBackground(false);
    QPalette palette = area->palette();
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Base, Qt::transparent);
    area->setPalette(palette);
    area->viewport()->setPalette(palette);
    makeSlim(area->verticalScrollBar());
}
