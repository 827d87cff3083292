// The popover of a status item: opening, every way of closing, and the one release step.
#include "NimbraStatusKit/Tray/StatusBarController.h"

#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QGuiApplication>

void StatusBarController::openPopover(StatusMetric metric)
{
    const auto found = entries_.find(metric);
    // An item without a button takes no clicks, so it gets no popover either.
    if (found == entries_.end() || !found->second.item->hasButton())
        return;
    // A second click on the same item only closes its popover.
    if (activePopoverMetric_ == metric && hasOpenPopover()) {
        activePopover_->performClose();
        return;
    }
    closeActivePopover();
    // Must follow the close above: releasing the old popover turns the flag off for its metric, so
    // in the other order reopening the same metric would leave it off. releasePopoverState makes
    // the matching call with false.
    monitor_->setPanelVisible(metric, true);
    QPointer self(this);
    // Takes a pointer to the member, not its value, so the callback is looked up when the button
    // is used. The popover is closed before the callback runs.
    const auto closingThen = [self](std::function<void()> StatusBarController::*callback) {
        return [self, callback] {
            if (!self)
                return;
            self->closeActivePopover();
            if (const std::function<void()>& then = (*self).*callback)
                then();
        };
    };
    auto* content = new MetricPopoverViewController(metric, monitor_, closingThen(&StatusBarController::onOpenMainApp_),
                                                    closingThen(&StatusBarController::onQuitAll_), popoverSources_);
    if (onFreeUp_)
        content->setOnFreeUp(closingThen(&StatusBarController::onFreeUp_));
    // Has no parent; releasePopoverState frees it.
    auto* popover = new StatusPopover;
    popover->setContentViewController(content);
    connect(popover, &StatusPopover::didClose, this, &StatusBarController::popoverDidClose);
    // Recorded before showing, so that a didClose arriving during the calls below is recognised
    // and released.
    activePopover_ = popover;
    activePopoverMetric_ = metric;
    popover->showRelativeTo(found->second.item->anchorGeometry());
    popover->activateWindow();
    // Switching to another program closes the popover; clicks elsewhere close the popup by itself.
    resignActiveObserver_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                                    [self](Qt::ApplicationState state) {
                                        if (state == Qt::ApplicationInactive && self)
                                            QMetaObject::invokeMethod(self, &StatusBarController::closeActivePopover,
                                                                      Qt::QueuedConnection);
                                    });
}

void StatusBarController::closePopover() { closeActivePopover(); }

void StatusBarController::closeActivePopover()
{
    if (!activePopover_)
        return;
    // A shown popover is released when its didClose arrives. One already hidden is released
    // directly, or its state would linger.
    if (activePopover_->isShown())
        activePopover_->performClose();
    else
        releasePopoverState(activePopover_);
}

bool StatusBarController::hasOpenPopover() const { return activePopover_ && activePopover_->isShown(); }

bool StatusBarController::hasPopoverContentController() const
{
    return activePopover_ && activePopover_->contentViewController() != nullptr;
}

void StatusBarController::popoverDidClose(StatusPopover* popover)
{
    // A late signal from a popover that is no longer the active one must not release its
    // successor.
    if (popover == activePopover_)
        releasePopoverState(popover);
}

void StatusBarController::releasePopoverState(StatusPopover* popover)
{
    disconnect(resignActiveObserver_);
    if (activePopoverMetric_)
        monitor_->setPanelVisible(*activePopoverMetric_, false);
    if (auto* content = qobject_cast<MetricPopoverViewController*>(popover->contentViewController()))
        content->stopPolling();
    // Cut before the deferred deletion, so that a further didClose cannot start a second release.
    disconnect(popover, nullptr, this, nullptr);
    // Later: the release may run inside a click on one of the popover's own buttons.
    popover->deleteLater();
    // The guarded pointer clears itself only at the actual deletion, which comes later, so it is
    // reset by hand.
    activePopover_ = nullptr;
    activePopoverMetric_.reset();
}
