/*
 * Shows the candidate model as a scrolling list whose summary lines are painted by a delegate,
 * while open rows and the footer carry real widgets inside hosts. syncRowWidgets brings those
 * widgets in line with the model's expanded set and has to run again after a reset, which takes
 * the hosts away. Clicks, keys and menu choices leave as signals carrying a row number; the view
 * does not itself change the model's selection or expansion. Panels are kept by candidate id in
 * panels_, so they can move to a new host when rows change places.
 */
#include "NimbraApp/Views/Category/CandidateListView.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/Views/Category/CandidateListAccessible.h"
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateRowDelegate.h"
#include "NimbraApp/Views/Category/CautionBadgePopover.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/FocusRing.h"
#include "NimbraApp/Views/Design/SymbolCatalog.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QMenu>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>
#include <QVariantAnimation>

namespace {

// Shared by FooterHost and eventFilter, which both place the footer and must agree on its inset.
constexpr int footerPadding = 12;

// White laid over a panel that is fading in; coverage 1 hides it, 0 shows it fully.
class FadeCover : public QWidget {
public:
    // Mouse events pass through the cover, so the panel can be used while it is still fading in.
    explicit FadeCover(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    void setCoverage(double coverage)
    {
        coverage_ = coverage;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgbF(1, 1, 1, coverage_));
    }

private:
    // Starts fully covering, so the panel does not flash up before the first animation step.
    double coverage_ = 1;
};

// Holds one row's details panel under the row's summary line. The host covers the whole row (the
// view places it there) but its mask is the panel alone, so the row's own painting and clicks on
// the summary line stay with the list.
class DetailHost : public QWidget {
public:
    // Takes the panel as its child, so deleting the host deletes the panel unless release is
    // called first. `placeOf` turns the host's size into the panel's resting rectangle in host
    // coordinates.
    DetailHost(QWidget* panel, std::function<QRect(const QSize&)> placeOf, QWidget* parent)
        : QWidget(parent), panel_(panel), placeOf_(std::move(placeOf))
    {
        panel_->setParent(this);
        panel_->show();
    }

    [[nodiscard]] QWidget* panel() const { return panel_; }
    // Returns the panel to `owner` (hidden), so that it outlives this host.
    QWidget* release(QWidget* owner)
    {
        QWidget* panel = panel_;
        // With panel_ cleared, place does nothing, and an animation step that still arrives has no
        // panel to touch.
        panel_ = nullptr;
        if (panel != nullptr) {
            panel->hide();
            panel->setParent(owner);
        }
        return panel;
    }

    // Fades the panel in from the row's background while it slides down into place. The fade is
    // a cover drawn over the panel: an opacity effect on a panel holding text views would make
    // Qt paint those twice.
    void appear(bool reduceMotion)
    {
        // Without motion the panel simply stays where place has put it.
        if (reduceMotion || panel_ == nullptr)
            return;
        auto* cover = new FadeCover(this);
        cover->setGeometry(panel_->geometry());
        cover->show();
        cover->raise();
        auto* animation = new QVariantAnimation(this);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(AppMotion::snappy.durationMilliseconds());
        connect(animation, &QVariantAnimation::valueChanged, this, [this, cover](const QVariant& value) {
            const double p = AppMotion::progress(AppMotion::snappy, value.toDouble());
            // At progress 0 the panel sits 10 pixels above its place under a full cover; at 0.5 it
            // is 5 pixels above under half cover; at 1 it has arrived. The clamp below keeps the
            // alpha within 0 to 1 whatever value the motion curve returns.
            slide_ = (1.0 - p) * -10.0;
            cover->setCoverage(std::clamp(1.0 - p, 0.0, 1.0));
            place();
            // The cover follows the panel after each move, and shrinks to nothing if the panel has
            // been released meanwhile.
            cover->setGeometry(panel_ != nullptr ? panel_->geometry() : QRect());
        });
        connect(animation, &QVariantAnimation::finished, this, [this, cover] {
            // Ends on exactly zero offset, whatever the last step left behind.
            slide_ = 0;
            cover->deleteLater();
            place();
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }

    // The panel gets the shifted rectangle but the mask the resting one. While sliding, the part
    // of the panel that sticks out above its place is therefore cut off instead of covering the
    // summary line.
    void place()
    {
        if (panel_ == nullptr)
            return;
        const QRect target = placeOf_(size());
        panel_->setGeometry(target.translated(0, int(slide_)));
        setMask(QRegion(target));
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    QWidget* panel_;
    std::function<QRect(const QSize&)> placeOf_;
    double slide_ = 0;
};

// The footer row: the warnings disclosure, padded on every side.
class FooterHost : public QWidget {
public:
    // Owns the footer while it is hosted; release hands it back so that it survives the host.
    FooterHost(QWidget* footer, QWidget* parent) : QWidget(parent), footer_(footer)
    {
        footer_->setParent(this);
        footer_->show();
    }
    QWidget* release(QWidget* owner)
    {
        QWidget* footer = footer_;
        footer_ = nullptr;
        if (footer != nullptr) {
            footer->hide();
            footer->setParent(owner);
        }
        return footer;
    }

protected:
    // With a padding of 12, a host of 400 by 60 leaves the footer 376 by 36.
    void resizeEvent(QResizeEvent*) override
    {
        if (footer_ != nullptr)
            footer_->setGeometry(rect().adjusted(footerPadding, footerPadding, -footerPadding, -footerPadding));
    }

private:
    QWidget* footer_;
};

} // namespace

CandidateListView::CandidateListView(QWidget* parent) : QListView(parent), delegate_(new CandidateRowDelegate(this))
{
    CandidateListAccessible::installFactory();
    setItemDelegate(delegate_);
    // Selected candidates are tracked by the model as check states, so Qt's own item selection
    // stays off.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // An open row can be taller than the viewport, so scrolling row by row would jump past parts
    // of its details.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeSlim(verticalScrollBar());
    setResizeMode(QListView::Adjust);
    // Open rows are taller than closed ones, so one row's height cannot stand for the rest.
    setUniformItemSizes(false);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    // Makes the viewport receive the hover events from which viewportEvent tracks the row under
    // the pointer.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(18);
    connect(delegate_, &CandidateRowDelegate::toggleRequested, this, &CandidateListView::toggleRequested);
    connect(delegate_, &CandidateRowDelegate::revealRequested, this, &CandidateListView::revealRequested);
    connect(delegate_, &CandidateRowDelegate::expandRequested, this, &CandidateListView::expandRequested);
    connect(delegate_, &CandidateRowDelegate::cautionBadgeRequested, this, &CandidateListView::showCautionPopover);
}

// Connects the model's reset signals to the view's own bookkeeping. Hover is cleared because a row
// number may mean another candidate after a reset.
void CandidateListView::setCandidateModel(CandidateListModel* model)
{
    model_ = model;
    setModel(model);
    // Panels and the footer outlive a reset: the view would delete them with their hosts.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { hoveredRow_ = -1; });
    // Uses the signal sent before the reset, while the hosts still exist and can give their
    // contents back. The widgets are then parked as hidden children of the view until
    // syncRowWidgets hosts them again.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        for (const auto& panel : std::as_const(panels_)) {
            if (panel != nullptr) {
                // A parked panel has the view as parent, so the cast fails and it is left as it
                // is.
                if (auto* host = dynamic_cast<DetailHost*>(panel->parentWidget()))
                    host->release(this);
            }
        }
        if (footerHost_ != nullptr)
            static_cast<FooterHost*>(footerHost_.data())->release(this);
    });
}

// Takes ownership of the footer and schedules the previous one for deletion; null just removes it.
// The new footer stays hidden until syncRowWidgets gives it a host.
void CandidateListView::setFooterWidget(QWidget* footer)
{
    if (footer_ != nullptr && footer_ != footer)
        footer_->deleteLater();
    footer_ = footer;
    if (footer != nullptr) {
        footer->hide();
        footer->setParent(this);
    }
}

AccessibilitySettings CandidateListView::accessibility() const { return DesignEnvironment::of(this).accessibility; }

// Works in three passes: drop panels of closed rows, host panels for open rows that have none,
// then host the footer. Rows already in the right state are left alone, so repeated calls are
// harmless to running panels. A row that cannot get a panel is skipped.
void CandidateListView::syncRowWidgets()
{
    if (model_ == nullptr)
        return;
    const QSet<QUuid>& expanded = model_->expanded();
    for (auto it = panels_.begin(); it != panels_.end();) {
        const int row = model_->rowOf(it.key());
        QWidget* current = row >= 0 ? indexWidget(model_->index(row)) : nullptr;
        // Clearing the index widget deletes the host together with its panel. A panel without a
        // host, as after a reset or when its candidate is no longer listed, has to be deleted
        // directly.
        if (!expanded.contains(it.key())) {
            if (current != nullptr)
                setIndexWidget(model_->index(row), nullptr);
            else if (it.value() != nullptr)
                it.value()->deleteLater();
            it = panels_.erase(it);
        } else {
            // An expanded candidate keeps its panel even when the list does not show it at the
            // moment, so the panel can be reused once the row returns.
            ++it;
        }
    }
    for (const QUuid& id : expanded) {
        const int row = model_->rowOf(id);
        if (row < 0 || indexWidget(model_->index(row)) != nullptr)
            continue;
        // A panel that survived a reset is reused and, not being fresh, appears without the fade.
        // A fresh one comes from the factory, which may be unset or return null.
        const bool fresh = !panels_.contains(id) || panels_.value(id) == nullptr;
        QWidget* panel = fresh ? (detailFactory_ ? detailFactory_(row) : nullptr) : panels_.value(id).data();
        if (panel == nullptr)
            continue;
        // Captures the id, not the row, because the candidate's row can change during the host's
        // life. The rectangle starts below the summary line, leaves the insets free at both sides
        // and takes the height the panel wants for that width.
        auto* host = new DetailHost(panel, [this, id](const QSize& size) {
            const int at = model_ != nullptr ? model_->rowOf(id) : -1;
            if (at < 0)
                return QRect();
            const QRectF content = CandidateRowDelegate::contentRect(QRect(QPoint(0, 0), size), at);
            const qreal line = CandidateRowLayout::lineHeight(content.width(), delegate_->layoutInputs(at));
            const int left = int(CandidateRowLayout::detailsLeadingInset);
            const int width = size.width() - left - int(CandidateRowLayout::detailsTrailingInset);
            QWidget* panelWidget = panels_.value(id);
            const int height = panelWidget != nullptr ? panelWidget->heightForWidth(width) : 0;
            return QRect(left, int(content.top() + line), width, height);
        }, viewport());
        // Must come before place: the placing function looks the panel up in panels_ and would
        // find height 0 without it.
        panels_.insert(id, panel);
        // The host receives the panel's layout requests, and eventFilter turns them into a new
        // layout of the rows.
        host->installEventFilter(this);
        setIndexWidget(model_->index(row), host);
        // setIndexWidget has given the host its row's size by now. Placing here also sets the
        // mask, without which the host would cover the summary line.
        host->place();
        if (fresh)
            host->appear(accessibility().reduceMotion);
    }
    // One row more than there are candidates means that the model has a footer.
    if (footer_ != nullptr && model_->rowCount() > model_->candidateRowCount()) {
        const QModelIndex footerIndex = model_->index(model_->candidateRowCount());
        if (indexWidget(footerIndex) == nullptr) {
            footerHost_ = new FooterHost(footer_, viewport());
            footerHost_->installEventFilter(this);
            setIndexWidget(footerIndex, footerHost_);
        }
    }
    // Expansion changes row heights, and dataChanged in this view only repaints, so the new layout
    // has to be asked for here.
    scheduleDelayedItemsLayout();
}

// Returns null for the footer, a row out of range, a closed row, and an open row whose panel has
// not been made yet.
QWidget* CandidateListView::detailPanel(int row) const
{
    if (model_ == nullptr || row < 0 || row >= model_->candidateRowCount())
        return nullptr;
    const QUuid id = model_->candidateAt(row).id;
    if (!model_->expanded().contains(id))
        return nullptr;
    return panels_.value(id).data();
}

// Uses the same width as the placing function in syncRowWidgets; if the two differed, wrapped text
// would not fit the height reserved for it. For example, insets of 40 and 10 in a row 600 wide
// would leave 550. Without a panel the details take no height.
int CandidateListView::detailHeight(int row, int rowWidth) const
{
    QWidget* panel = detailPanel(row);
    if (panel == nullptr)
        return 0;
    const int width = rowWidth - int(CandidateRowLayout::detailsLeadingInset) - int(CandidateRowLayout::detailsTrailingInset);
    return panel->heightForWidth(width);
}

// 0 is the closed position and 1 the open one. While an animation runs its current value counts,
// otherwise the resting value for the given state.
qreal CandidateListView::chevronTurn(const QUuid& id, bool expanded) const
{
    if (QVariantAnimation* animation = chevrons_.value(id, nullptr))
        return animation->currentValue().toReal();
    return expanded ? 1.0 : 0.0;
}

// `expanded` is the state being entered. A change of direction continues from where the chevron
// is: closing a row whose opening has reached 0.6 runs from 0.6 to 0. With nothing running, the
// start is the resting value of the opposite state.
void CandidateListView::animateChevron(const QUuid& id, bool expanded)
{
    const qreal from = chevronTurn(id, !expanded);
    // The start value is read above, since the running animation can no longer be found once it is
    // taken out.
    if (QVariantAnimation* running = chevrons_.take(id))
        running->stop();
    // With no entry in chevrons_, chevronTurn returns the resting value and the chevron jumps to
    // it.
    if (accessibility().reduceMotion)
        return;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(from);
    animation->setEndValue(expanded ? 1.0 : 0.0);
    animation->setDuration(AppMotion::snappy.durationMilliseconds());
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, id] {
        // Looked up at each step, as the candidate may have moved to another row or left the list.
        const int row = model_ != nullptr ? model_->rowOf(id) : -1;
        if (row >= 0)
            viewport()->update(visualRect(model_->index(row)));
    });
    connect(animation, &QVariantAnimation::finished, this, [this, id, animation] {
        // The entry goes only if it is still this animation's, so a newer one for the same
        // candidate is not dropped.
        if (chevrons_.value(id) == animation)
            chevrons_.remove(id);
    });
    chevrons_.insert(id, animation);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Qt scrolls to a new current index while auto scroll is on, so it is switched off for the change
// and then put back as it was.
void CandidateListView::makeCurrentInPlace(const QModelIndex& index)
{
    const bool scrolls = hasAutoScroll();
    setAutoScroll(false);
    setCurrentIndex(index);
    setAutoScroll(scrolls);
}

void CandidateListView::scrollToCentre(int row)
{
    if (model_ == nullptr || row < 0 || row >= model_->candidateRowCount())
        return;
    // A pending layout, say from a row just opened, would leave stale positions and centre the
    // wrong spot.
    executeDelayedItemsLayout();
    scrollTo(model_->index(row), QAbstractItemView::PositionAtCenter);
}

// Takes a point in viewport coordinates and blocks until the menu closes. The chosen entry goes
// out as a signal for `row` while exec runs; closing the menu without a choice emits nothing.
void CandidateListView::showRowMenu(int row, const QPoint& viewportPoint)
{
    if (model_ == nullptr || row < 0 || row >= model_->candidateRowCount())
        return;
    const CandidateRowLook look = CandidateRowLook::make(model_->rowModel(row), model_->rowState(row), false,
                                                         accessibility(), model_->language());
    QMenu menu(this);
    for (const auto& entry : look.menu) {
        QAction* action = menu.addAction(QIcon(QPixmap::fromImage(SymbolCatalog::image(entry.symbol, 16, palette().color(QPalette::Text)))),
                                         entry.title);
        // The action is copied into the slot because `entry` is a loop reference that ends before
        // the menu is shown.
        connect(action, &QAction::triggered, this, [this, row, kind = entry.action] {
            switch (kind) {
            case CandidateRowLook::Action::toggleExpand: Q_EMIT expandRequested(row); break;
            case CandidateRowLook::Action::copyPath: Q_EMIT copyPathRequested(row); break;
            case CandidateRowLook::Action::reveal: Q_EMIT revealRequested(row); break;
            }
        });
    }
    menu.exec(viewport()->mapToGlobal(viewportPoint));
}

// Acts as a toggle: a badge click while the popover is open closes it and opens no other. Needs a
// model and a candidate row, which it does not check.
void CandidateListView::showCautionPopover(int row, const QRect& badgeInViewport)
{
    if (popover_ != nullptr) {
        popover_->close();
        return;
    }
    const CleanupCandidate& item = model_->candidateAt(row);
    auto* popup = new CautionBadgePopover(item.warningNote, item.deletionMethod != DeletionMethod::trash,
                                          model_->language(), this);
    popup->setWindowFlags(Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // Sizes the popup before its width is used for centring: with the badge centred at x 200 and a
    // popup 120 wide, its left edge lands at 140, 4 pixels below the badge.
    popup->adjustSize();
    const QPoint below = viewport()->mapToGlobal(QPoint(badgeInViewport.center().x(), badgeInViewport.bottom()));
    popup->move(below.x() - popup->width() / 2, below.y() + 4);
    popover_ = popup;
    popup->show();
}

// The footer and the empty area below the rows have no menu.
void CandidateListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid() || model_ == nullptr || model_->isFooter(index.row()))
        return;
    showRowMenu(index.row(), event->pos());
}

// Return and Enter do what Space does, as on the uninstaller's rows: the row is a checkbox. Right
// opens the row's details and Left closes them, as a tree opens and closes its branches.
void CandidateListView::keyPressEvent(QKeyEvent* event)
{
    // Pressing a key brings the focus mark back after a mouse press has hidden it.
    setKeyboardFocus(true);
    const QModelIndex current = currentIndex();
    const int key = event->key();
    const bool onRow = current.isValid() && model_ != nullptr && !model_->isFooter(current.row());
    const bool toggles = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
    // The key is consumed on a disabled row too, so it does not fall through to the list view's
    // own handling.
    if (toggles && onRow) {
        const auto state = model_->rowState(current.row());
        if (!state.isDisabled)
            Q_EMIT toggleRequested(current.row(), !state.isSelected);
        event->accept();
        return;
    }
    // Arrow keys can carry the keypad modifier, as on macOS, so it is ignored here; with other
    // modifiers the key goes to the list view.
    if ((key == Qt::Key_Right || key == Qt::Key_Left) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && onRow) {
        const bool opens = key == Qt::Key_Right;
        // expandRequested carries no target state, so it is sent just when the row is not yet as
        // the key wants it. Right on an open row is consumed without effect.
        if (model_->rowState(current.row()).isExpanded != opens)
            Q_EMIT expandRequested(current.row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void CandidateListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Focus gained by keyboard shows the mark at once, while focus gained by a click does not.
    setKeyboardFocus(FocusRing::isKeyboardReason(event->reason()));
}

void CandidateListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    setKeyboardFocus(false);
}

// The row to draw the focus mark on, or -1 when there is none. The view must really have focus,
// and the current row must be a candidate.
int CandidateListView::keyboardRow() const
{
    const QModelIndex current = currentIndex();
    if (!keyboardFocus_ || !hasFocus() || !current.isValid() || model_ == nullptr || model_->isFooter(current.row()))
        return -1;
    return current.row();
}

// Repaints just the current row, since the mark is drawn nowhere else.
void CandidateListView::setKeyboardFocus(bool shown)
{
    if (keyboardFocus_ == shown)
        return;
    keyboardFocus_ = shown;
    if (currentIndex().isValid())
        viewport()->update(visualRect(currentIndex()));
}

void CandidateListView::relayoutRows() { scheduleDelayedItemsLayout(); }

// Deletes the panels of open rows as well, so the next syncRowWidgets builds them anew from the
// factory. Until then those rows have no details height.
void CandidateListView::discardDetailPanels()
{
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        const int row = model_ != nullptr ? model_->rowOf(it.key()) : -1;
        if (row >= 0 && indexWidget(model_->index(row)) != nullptr)
            setIndexWidget(model_->index(row), nullptr);
        else if (it.value() != nullptr)
            it.value()->deleteLater();
    }
    panels_.clear();
}

// A row's inputs other than its expansion never change its height, and expansion lays the rows
// out again by itself (syncRowWidgets); so a changed row is only repainted, where the list view
// would lay out every row again.
void CandidateListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void CandidateListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // A panel's height depends on its width, so a resize can change the height of open rows.
    scheduleDelayedItemsLayout();
}

// The base class goes first so that row positions are current. The panels are then placed again
// because the summary line above them may have changed height while the host kept its size, in
// which case no resize event arrives.
void CandidateListView::updateGeometries()
{
    QListView::updateGeometries();
    placeDetailPanels();
}

void CandidateListView::placeDetailPanels()
{
    for (auto it = panels_.cbegin(); it != panels_.cend(); ++it) {
        const int row = model_ != nullptr ? model_->rowOf(it.key()) : -1;
        if (row < 0)
            continue;
        // The cast gives null for a row without a host, which is then skipped.
        if (auto* host = dynamic_cast<DetailHost*>(indexWidget(model_->index(row))))
            host->place();
    }
}

// A panel or the footer that changes its size (a disclosure opening, a footer rearranging) asks
// its host for a new layout; the rows below it move.
bool CandidateListView::eventFilter(QObject* watched, QEvent* event)
{
    // The host's size may stay the same until the delayed layout runs, so its content is placed
    // right away instead of waiting for a resize. The event still goes on to the base class.
    if (event->type() == QEvent::LayoutRequest && watched->isWidgetType()) {
        scheduleDelayedItemsLayout();
        if (auto* host = dynamic_cast<DetailHost*>(static_cast<QWidget*>(watched)))
            host->place();
        else if (watched == footerHost_ && footer_ != nullptr)
            footer_->setGeometry(footerHost_->rect().adjusted(footerPadding, footerPadding, -footerPadding, -footerPadding));
    }
    return QListView::eventFilter(watched, event);
}

// An expanded row's panel is the row's index widget, and the item view takes a row with an index
// widget for one being edited: it would keep the row's clicks from the delegate. The panel's mask
// leaves the summary line to the viewport, so a click that arrives here is the line's.
bool CandidateListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    const bool mouse = event != nullptr && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease
                                            || event->type() == QEvent::MouseButtonDblClick);
    // Matches rows with a details host; the footer's host is another type and takes the normal
    // route. The event may be null when editing is not started by input.
    if (mouse && index.isValid() && dynamic_cast<DetailHost*>(indexWidget(index)) != nullptr) {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        // The delegate is given the row's rectangle in the viewport, the space in which the mouse
        // position is also expressed.
        option.rect = visualRect(index);
        return delegate_->editorEvent(event, model(), option, index);
    }
    return QListView::edit(index, trigger, event);
}

// Watches viewport events for the focus mark and the hovered row, then passes each on, so normal
// handling is unaffected. Over empty space indexAt is invalid and its row is -1, which clears the
// hover.
bool CandidateListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: setKeyboardFocus(false); break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        setHoveredRow(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()).row());
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave: setHoveredRow(-1); break;
    default: break;
    }
    return QListView::viewportEvent(event);
}

// Hover is a single row number, -1 for none, and the footer counts as none. Moving from row 3 to
// row 5 repaints both; moving within a row repaints nothing.
void CandidateListView::setHoveredRow(int row)
{
    if (model_ != nullptr && model_->isFooter(row))
        row = -1;
    if (row == hoveredRow_)
        return;
    for (int changed : {hoveredRow_, row}) {
        if (changed >= 0 && model_ != nullptr && changed < model_->rowCount())
            viewport()->update(visualRect(model_->index(changed)));
    }
    hoveredRow_ = row;
}
