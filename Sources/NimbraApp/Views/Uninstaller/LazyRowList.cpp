/*
 * Shows a long list with a small set of row widgets that are reused as the viewport moves.
 * Scrolling, resizing and a new count all end in placeRows, which moves widgets between the map of
 * shown rows and the spare stack and positions them by arithmetic from one shared row height. The
 * binder runs when a widget is given an index and again on rebind, so a row that stays in range
 * while scrolling is moved without being bound again.
 */
#include "NimbraApp/Views/Uninstaller/LazyRowList.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"

#include <QScrollBar>

namespace {

// Rows made beyond each edge of the viewport, so that scrolling a little shows made rows.
constexpr int overscan = 3;

} // namespace

LazyRowList::LazyRowList(Factory factory, Binder binder, int spacing, int padding, QWidget* parent)
    : QScrollArea(parent), factory_(std::move(factory)), binder_(std::move(binder)), spacing_(spacing), padding_(padding)
{
    setFrameShape(QFrame::NoFrame);
    // Its rows take the keyboard, and it scrolls to the one that has it.
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    makeSlim(verticalScrollBar());
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget;
    setWidget(content_);
    // The card shows through (setWidget turns the fill on).
    content_->setAutoFillBackground(false);
    QWidget* sample = factory_(content_);
    // Every position is computed from this one height, measured on a row that has not been bound
    // yet. The sample then becomes the first spare.
    rowHeight_ = std::max(sample->sizeHint().height(), sample->minimumHeight());
    sample->hide();
    spare_.push_back(sample);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &LazyRowList::placeRows);
}

void LazyRowList::setCount(int count)
{
    // A negative count becomes 0. Rows past the new end are dropped by placeRows before rebind
    // runs, so the binder is not called for them.
    count_ = std::max(0, count);
    placeRows();
    rebind();
}

void LazyRowList::rebind()
{
    for (auto it = shown_.constBegin(); it != shown_.constEnd(); ++it)
        binder_(it.value(), it.key());
}

QWidget* LazyRowList::rowWidget(int index) const { return shown_.value(index, nullptr); }

void LazyRowList::ensureVisible(int index)
{
    if (index < 0 || index >= count_)
        return;
    // With padding 8, height 44 and spacing 6, row 3 starts at 158. Its centre 180 with a margin
    // of 28 asks for 152 to 208, the row plus the gap on both sides.
    const int top = padding_ + index * (rowHeight_ + spacing_);
    QScrollArea::ensureVisible(0, top + rowHeight_ / 2, 0, rowHeight_ / 2 + spacing_);
    placeRows();
}

QWidget* LazyRowList::takeSpare()
{
    if (spare_.empty())
        return factory_(content_);
    QWidget* row = spare_.back();
    spare_.pop_back();
    return row;
}

void LazyRowList::placeRows()
{
    const int width = viewport()->width();
    // Rows have one gap fewer than their number, so an empty list is handled apart to avoid a
    // negative gap.
    const int height = count_ == 0 ? 0 : 2 * padding_ + count_ * rowHeight_ + (count_ - 1) * spacing_;
    // Resized before the scroll value is read, because shorter content can pull the scroll bar
    // back.
    content_->resize(width, height);
    const int step = rowHeight_ + spacing_;
    const int top = verticalScrollBar()->value();
    // With step 50, padding 8, scroll position 500 and viewport height 300, the rows at the edges
    // are 9 and 15, widened to 6 and 18. An empty list gives last = -1, so every shown row is
    // released and none is placed.
    const int first = std::max(0, (top - padding_) / step - overscan);
    const int last = std::min(count_ - 1, (top + viewport()->height() - padding_) / step + overscan);
    // Releasing comes first so that the loop below can reuse these widgets before it makes new
    // ones.
    for (auto it = shown_.begin(); it != shown_.end();) {
        if (it.key() < first || it.key() > last) {
            it.value()->hide();
            spare_.push_back(it.value());
            it = shown_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        QWidget* row = shown_.value(index, nullptr);
        if (row == nullptr) {
            row = takeSpare();
            shown_.insert(index, row);
            binder_(row, index);
        }
        row->setGeometry(padding_, padding_ + index * step, width - 2 * padding_, rowHeight_);
        row->show();
    }
}

void LazyRowList::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    placeRows();
}

bool LazyRowList::event(QEvent* event)
{
    // A language or accessibility change reaches made rows directly; the spares get it when
    // they are bound again.
    if (event->type() == DesignEnvironment::changeEventType())
        rebind();
    return QScrollArea::event(event);
}
