#include "NimbraApp/Views/Settings/SettingsRootsView.h"

#include "NimbraApp/Views/Design/SlimScrollBar.h"
#include "NimbraApp/Views/Design/StaggeredAppearModifier.h"
#include "NimbraApp/Views/Settings/SettingsChoiceButton.h"
#include "NimbraApp/Views/Settings/SettingsDeveloperCard.h"
#include "NimbraApp/Views/Settings/SettingsLanguageRow.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsMenuBarCard.h"
#include "NimbraApp/Views/Settings/SettingsStoragePermissionsCard.h"
#include "NimbraApp/Views/Settings/SettingsUpdatesCard.h"

#include <QBoxLayout>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// How long the hold outlasts the last pass of the reflow a language change starts; a pointer
// resting on the picker keeps the hold for as long as it stays.
constexpr int holdMilliseconds = 2000;
// On a busy machine the reflow's first pass can come later than that: the hold waits for it a few
// times more, and no longer, as a press that changed nothing starts no reflow at all.
constexpr int reflowWaits = 4;

} // namespace

SettingsRootsView::SettingsRootsView(SettingsScreenSources sources, QWidget* parent)
    : QWidget(parent), sources_(std::move(sources)), holdEnd_(new QTimer(this))
{
    holdEnd_->setSingleShot(true);
    holdEnd_->setInterval(holdMilliseconds);
    connect(holdEnd_, &QTimer::timeout, this, [this] {
        if (held_ && waitsForReflow_-- > 0) {
            holdEnd_->start();
            return;
        }
        // A picker deleted meanwhile (the cards were made anew) holds nothing any more.
        if (!held_ || !held_->underMouse())
            releaseHold();
    });
    setObjectName(QStringLiteral("settings-screen"));
    auto* layout = SettingsLook::column(this, 0);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // A page: its controls take the keyboard, and it scrolls to the one that has it.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    makeSlim(scroll_->verticalScrollBar());
    scroll_->viewport()->setAutoFillBackground(false); // the window's backdrop shows through
    scroll_->viewport()->installEventFilter(this);
    content_ = new QWidget;
    content_->setAutoFillBackground(false);
    stack_ = SettingsLook::column(content_, 16);
    stack_->setContentsMargins(int(horizontalPadding), 16, int(horizontalPadding), 16);
    stack_->addStretch(1);
    scroll_->setWidget(content_);
    layout->addWidget(scroll_);
    // The range follows the page's new height a pass or more after the reflow that moved the held
    // control (how many depends on the order the event loop delivers them, which a busy machine
    // changes): each new range is a new chance to bring the control back.
    connect(scroll_->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] {
        if (held_ && !restoreQueued_)
            queueRestore();
    });
    arrange(isWide(width()));
}

bool SettingsRootsView::isWide(qreal width) { return width >= breakpoint; }

qreal SettingsRootsView::columnWidth(qreal width)
{
    return std::max((std::max(width - 2 * horizontalPadding, 0.0) - columnGap) / 2, leastColumnWidth);
}

std::vector<QWidget*> SettingsRootsView::cards() const { return {developer_, menuBar_, storage_, updates_}; }

void SettingsRootsView::dropCards()
{
    releaseHold();
    // Deleted later: a card may be in the middle of one of its own actions (a modal folder
    // chooser) when the window crosses the breakpoint.
    std::vector<QPointer<QWidget>> old;
    for (QWidget* card : cards())
        old.emplace_back(card);
    old.insert(old.end(), rows_.begin(), rows_.end());
    for (const QPointer<QWidget>& widget : old) {
        if (!widget)
            continue;
        stack_->removeWidget(widget);
        widget->hide();
        widget->deleteLater();
    }
    rows_.clear();
}

void SettingsRootsView::arrange(bool wide)
{
    dropCards();
    wide_ = wide;
    developer_ = new SettingsDeveloperCard(sources_.store, sources_.chooseFolders, wide);
    menuBar_ = new SettingsMenuBarCard(sources_.monitor, sources_.syncMenuBarHelper, sources_.loginItem, wide);
    storage_ = new SettingsStoragePermissionsCard(sources_.store, wide);
    updates_ = new SettingsUpdatesCard(sources_.updater, sources_.localization, sources_.analytics, wide);
    int at = 0;
    if (wide) {
        rows_.push_back(makeRow(developer_, menuBar_, 1));
        rows_.push_back(makeRow(storage_, updates_, 2));
        for (const QPointer<QWidget>& row : rows_)
            stack_->insertWidget(at++, row);
        applyColumnWidth();
    } else {
        for (QWidget* card : cards()) {
            // As tall as the content at the column's width: a card that may only shrink to its
            // one-line size would clip text that wraps.
            card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            stack_->insertWidget(at++, card);
        }
    }
    if (isVisible())
        SettingsLook::refreshFromEnvironment(content_);
    if (SettingsLanguagePicker* picker = updates_->findChild<SettingsLanguagePicker*>()) {
        for (SettingsChoiceButton* segment : picker->findChildren<SettingsChoiceButton*>())
            connect(segment, &QAbstractButton::pressed, this, [this, picker] { holdInView(picker); });
    }
}

void SettingsRootsView::holdInView(QWidget* control)
{
    held_ = control;
    heldY_ = control->mapTo(scroll_->viewport(), QPoint()).y();
    // A page that got shorter could not scroll far enough to keep the control in place.
    content_->setMinimumHeight(content_->height());
    restoreAttempts_ = 3;
    waitsForReflow_ = reflowWaits;
    // Whatever moves the control inside the page is one of these, up to the page itself.
    for (QWidget* widget = control; widget != nullptr && widget != content_; widget = widget->parentWidget()) {
        widget->installEventFilter(this);
        watched_.emplace_back(widget);
    }
    holdEnd_->start();
}

void SettingsRootsView::releaseHold()
{
    holdEnd_->stop();
    for (const QPointer<QWidget>& widget : watched_) {
        if (widget)
            widget->removeEventFilter(this);
    }
    watched_.clear();
    held_.clear();
    content_->setMinimumHeight(0);
}

void SettingsRootsView::restoreHeldControl()
{
    restoreQueued_ = false;
    if (!held_ || !held_->isVisible())
        return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    const int wanted = bar->value() + held_->mapTo(scroll_->viewport(), QPoint()).y() - heldY_;
    if (wanted > bar->maximum()) // room below the page's end, given back with the hold
        content_->setMinimumHeight(content_->height() + wanted - bar->maximum());
    bar->setValue(wanted);
    if (bar->value() != wanted && restoreAttempts_-- > 0) {
        // The scroll range follows the page's new height on a later pass.
        restoreQueued_ = true;
        QTimer::singleShot(0, this, &SettingsRootsView::restoreHeldControl);
    }
}

void SettingsRootsView::queueRestore()
{
    // After the pass that moved it: the page's new height and the scroll range come first. Each
    // pass has its own few tries at following the scroll range.
    restoreAttempts_ = 3;
    restoreQueued_ = true;
    QTimer::singleShot(0, this, &SettingsRootsView::restoreHeldControl);
}

QWidget* SettingsRootsView::makeRow(QWidget* leading, QWidget* trailing, int index)
{
    auto* row = new QWidget;
    auto* line = SettingsLook::row(row, int(columnGap));
    line->addWidget(leading);
    line->addWidget(trailing);
    line->addStretch(1);
    // The row is as tall as its taller card, and both cards stretch to that height.
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The fade goes on the cards themselves, which carry the surface effect that can draw it.
    StaggeredAppearModifier::apply(leading, index);
    StaggeredAppearModifier::apply(trailing, index);
    return row;
}

void SettingsRootsView::applyColumnWidth()
{
    if (!wide_)
        return;
    // The columns share what the viewport shows, which is the offered width unless a scroll bar
    // takes some of it.
    const int column = int(std::floor(columnWidth(scroll_->viewport()->width())));
    for (QWidget* card : cards())
        if (card != nullptr)
            card->setFixedWidth(column);
}

void SettingsRootsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = isWide(width());
    if (wide != wide_)
        arrange(wide);
}

bool SettingsRootsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scroll_->viewport() && event->type() == QEvent::Resize)
        applyColumnWidth();
    if (held_ && watched == held_.data() && event->type() == QEvent::Leave && !holdEnd_->isActive())
        releaseHold();
    if (held_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched != scroll_->viewport()
        && !restoreQueued_) {
        // The hold lasts until the reflow has been quiet for a while, however long it takes.
        waitsForReflow_ = 0;
        holdEnd_->start();
        queueRestore();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsRootsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    SettingsLook::refreshFromEnvironment(this);
}
