/*
 * Keeps the status items in step with the monitor and the link. Each monitor update first matches
 * the set of items to the settings, then redraws those whose label or scale changed, then
 * refreshes an open popover. Changes also arrive from outside: a user's removal is saved in the
 * monitor and posted to the link, and a posted settings change makes the monitor reread its
 * settings. Both of these run stop() and then onExitHelper_ when the monitor has no visible item
 * left.
 */
#include "NimbraStatusKit/Tray/StatusBarController.h"

#include "NimbraCore/Platform/Files/Settings/SettingsFile.h"
#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QMetaObject>

#include <algorithm>

StatusBarController::Link StatusBarController::Link::live(std::shared_ptr<QSettings> sharedDefaults)
{
    // Each function holds its own share of the preferences, so they live as long as a copy of the
    // link does.
    return Link{
        [sharedDefaults](const QString& notification, std::function<void()> handler) {
            return MenuBarSync::observe(notification, std::move(handler), sharedDefaults);
        },
        [sharedDefaults](const QString& notification) { MenuBarSync::post(notification, sharedDefaults.get()); },
        [sharedDefaults] {
            if (sharedDefaults)
                SettingsFile::sync(*sharedDefaults);
        },
    };
}

StatusBarController::StatusBarController(SystemMonitor* monitor, StatusBar* statusBar,
                                         std::function<void()> onOpenMainApp, std::function<void()> onQuitAll,
                                         std::function<void()> onExitHelper, Link link,
                                         MetricPopoverViewController::Sources popoverSources, QObject* parent)
    : QObject(parent),
      monitor_(monitor),
      statusBar_(statusBar),
      onOpenMainApp_(std::move(onOpenMainApp)),
      onQuitAll_(std::move(onQuitAll)),
      onExitHelper_(std::move(onExitHelper)),
      link_(std::move(link)),
      popoverSources_(std::move(popoverSources))
{
    // The monitor outlives the controller, so its callback holds the controller weakly; stop()
    // also takes the callback back.
    monitor_->setOnUpdate([self = QPointer(this)] {
        if (!self)
            return;
        // Items before images: an item created by this very update has no image yet and is drawn
        // by the next call.
        self->syncStatusItems();
        self->updateRenderedButtons();
        if (self->activePopover_) {
            if (auto* content = qobject_cast<MetricPopoverViewController*>(self->activePopover_->contentViewController()))
                content->update();
        }
    });
    QPointer self(this);
    // A link without observe neither listens nor queues the second read below.
    if (link_.observe) {
        observers_.push_back(link_.observe(MenuBarSync::settingsChangedNotification, [self] {
            if (self)
                self->handleExternalSettingsChange();
        }));
        observers_.push_back(link_.observe(MenuBarSync::terminateHelperNotification, [self] {
            if (self)
                self->stopAndExit();
        }));
        // A change the main program posted after the monitor read the settings but before these
        // observers existed was never heard: read the settings once more now that they do, from the
        // file rather than from what the preferences object read at start.
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (!self)
                    return;
                if (self->link_.reload)
                    self->link_.reload();
                // Queued, this runs after the constructor has returned, which matters because it
                // can end in onExitHelper_ when the settings now leave no item.
                self->handleExternalSettingsChange();
            },
            Qt::QueuedConnection);
    }
    syncStatusItems();
    updateRenderedButtons();
}

StatusBarController::~StatusBarController() { stop(); }

// Null when the metric has no item. The entry owns the item, so the pointer is valid only until
// the next rebuild or removal.
StatusItem* StatusBarController::item(StatusMetric metric) const
{
    const auto found = entries_.find(metric);
    return found == entries_.end() ? nullptr : found->second.item.get();
}

StatusMetricSet StatusBarController::shownMetrics() const
{
    StatusMetricSet metrics;
    for (const auto& [metric, entry] : entries_)
        metrics.insert(metric);
    return metrics;
}

void StatusBarController::syncStatusItems()
{
    // A switched-off menu bar counts as an empty set, so switching it off removes the items
    // through the same comparison as any other change.
    const StatusMetricSet wanted = monitor_->isMenuBarEnabled() ? monitor_->menuBarMetrics() : StatusMetricSet{};
    // This runs on every monitor update; without the early return each reading would destroy and
    // recreate all items.
    if (shownMetrics() == wanted)
        return;
    // A popover whose metric stays wanted remains open, although its item is replaced below.
    if (activePopoverMetric_ && !wanted.contains(*activePopoverMetric_))
        closeActivePopover();
    // Example: items made under generation 3 report with 3; after the next rebuild the counter is
    // 4 and such a report is dropped.
    const int generation = ++syncGeneration_;
    isSyncingItems_ = true;
    // One changed metric rebuilds them all, so that the creation order stays that of allCases from
    // last to first; adding only the missing item would put it at the end.
    removeAllStatusItems();
    for (auto metric = StatusMetrics::allCases.rbegin(); metric != StatusMetrics::allCases.rend(); ++metric) {
        if (wanted.contains(*metric))
            addStatusItem(*metric, generation);
    }
    isSyncingItems_ = false;
}

void StatusBarController::addStatusItem(StatusMetric metric, int generation)
{
    std::unique_ptr<StatusItem> item = statusBar_->createItem();
    item->setRemovalAllowed(true);
    item->setAutosaveName(QStringLiteral("korvane.") + rawValue(metric));
    // Made visible before the signal is connected, so this first change does not come back as a
    // report.
    item->setVisible(true);
    if (item->hasButton()) {
        // The tag is the metric's index, which handleStatusItemClick turns back with
        // StatusMetrics::at; the two must stay inverse.
        item->setTag(StatusMetrics::index(metric));
        connect(item.get(), &StatusItem::clicked, this, &StatusBarController::handleStatusItemClick);
    }
    // Queued, so that the decision runs on a later turn, possibly after the items were replaced:
    // the generation tells such a late report apart.
    QMetaObject::Connection observation = connect(
        item.get(), &StatusItem::visibilityChanged, this,
        [this, metric, generation](bool isVisible) { handleItemVisibilityChanged(metric, isVisible, generation); },
        Qt::QueuedConnection);
    // No label and scale 0 mean "not drawn yet"; a real scale is at least 1, so the first
    // comparison cannot match.
    entries_.emplace(metric, ItemEntry{std::move(item), observation, std::nullopt, 0});
}

void StatusBarController::removeAllStatusItems()
{
    // Disconnecting stops new reports only. One already queued still arrives and is turned away by
    // its generation or by its missing entry.
    for (auto& [metric, entry] : entries_)
        disconnect(entry.observation);
    entries_.clear();
}

void StatusBarController::updateRenderedButtons()
{
    const double scale = MenuBarItemRenderer::currentBackingScale();
    const AppLanguage language = monitor_->language();
    for (auto& [metric, entry] : entries_) {
        StatusItem* item = entry.item.get();
        if (!item->hasButton())
            continue;
        const std::optional<QString>& label = monitor_->menuBarLabel(metric);
        // An unchanged "85%" at scale 2 is skipped, while the same label at scale 1 is drawn
        // again. The image test covers a new item whose label is absent, since that equals the
        // initial lastLabel.
        const bool current = item->hasImage() && label == entry.lastLabel && scale == entry.lastScale;
        if (!current) {
            // Set before the image: setLabel emits nothing and setImage emits appearanceChanged,
            // so whoever redraws on that signal finds the new label.
            item->setLabel(label, symbol(metric));
            item->setImage(MenuBarItemRenderer::image(metric, label, scale));
            entry.lastLabel = label;
            entry.lastScale = scale;
        }
        // Every reading: the tooltip writes rates finer than the compact label, and without a label
        // it says why, which changes with the readings. The item ignores an unchanged text.
        item->setAccessibilityLabel(
            MenuBarLabelFormatter::tooltip(metric, label, monitor_->snapshot(), language, monitor_->diskKind()));
        item->setMenuLanguage(language);
    }
}

void StatusBarController::handleExternalSettingsChange()
{
    monitor_->reloadSettingsFromDefaults();
    if (!monitor_->hasVisibleMenuBarItems())
        stopAndExit();
}

void StatusBarController::handleItemVisibilityChanged(StatusMetric metric, bool isVisible, int generation)
{
    // Only a hiding reported by the current items counts as a removal by the user.
    if (isSyncingItems_ || generation != syncGeneration_ || isVisible)
        return;
    const auto found = entries_.find(metric);
    if (found == entries_.end())
        return;
    if (activePopoverMetric_ == metric)
        closeActivePopover();
    // The entry goes before the monitor is told, so that once the monitor has dropped the metric,
    // a sync finds shown and wanted sets equal and leaves the other items alone.
    disconnect(found->second.observation);
    entries_.erase(found);
    monitor_->setMetric(metric, false);
    // Posted after the setting has changed, because the receiver answers by reading the settings
    // again.
    if (link_.post)
        link_.post(MenuBarSync::settingsChangedNotification);
    if (!monitor_->hasVisibleMenuBarItems())
        stopAndExit();
}

void StatusBarController::handleStatusItemClick(int tag)
{
    // A tag that stands for no metric is ignored.
    if (const std::optional<StatusMetric> metric = StatusMetrics::at(tag))
        openPopover(*metric);
}

void StatusBarController::stop()
{
    // Closed while the entries and the monitor are still in use: the release tells the monitor
    // that the panel is gone.
    closeActivePopover();
    monitor_->setOnUpdate({});
    removeAllStatusItems();
    observers_.clear();
}

void StatusBarController::stopAndExit()
{
    stop();
    if (onExitHelper_)
        onExitHelper_();
}
