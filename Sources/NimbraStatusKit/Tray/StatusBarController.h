#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraStatusKit/Link/MenuBarSync.h"
#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"
#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "NimbraStatusKit/Tray/StatusItem.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class SystemMonitor;

// The helper's status items: one per chosen metric, each showing the image of the metric's
// current label, kept in step with the monitor's settings; the popover of the clicked item; and
// the helper's side of the link (reload on a settings change from the main program, exit on the
// terminate notification, save and announce an item the user removed). It ends the helper through
// onExitHelper, after stop(), when a change leaves no item, on the terminate notification, and when
// the user removes the last item. GUI thread only; the monitor and the status bar outlive it.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    struct Link {
        std::function<MenuBarSync::ObserverToken(const QString& notification, std::function<void()> handler)> observe;
        std::function<void(const QString& notification)> post;
        // Makes the next read of the shared preferences see what another process wrote meanwhile.
        std::function<void()> reload;

        // The session bus; the shared preferences are reloaded before a handler runs and written out
        // before a notification leaves.
        [[nodiscard]] static Link live(std::shared_ptr<QSettings> sharedDefaults);
    };

    StatusBarController(SystemMonitor* monitor, StatusBar* statusBar, std::function<void()> onOpenMainApp,
                        std::function<void()> onQuitAll, std::function<void()> onExitHelper, Link link,
                        MetricPopoverViewController::Sources popoverSources = MetricPopoverViewController::Sources::live(),
                        QObject* parent = nullptr);
    ~StatusBarController() override;

    // Closes the popover, unhooks the monitor, removes every item and every link observer. Harmless
    // when repeated.
    void stop();

    // What the disk popover's "Free Up…" runs after the popover closed; without it, onOpenMainApp.
    void setOnFreeUp(std::function<void()> onFreeUp) { onFreeUp_ = std::move(onFreeUp); }

    // Opens the metric's popover, or closes it when it is the one open.
    void openPopover(StatusMetric metric);
    void closePopover();
    [[nodiscard]] bool hasOpenPopover() const;
    [[nodiscard]] bool hasPopoverContentController() const;
    [[nodiscard]] StatusPopover* activePopover() const { return activePopover_; }
    [[nodiscard]] std::optional<StatusMetric> activePopoverMetric() const { return activePopoverMetric_; }

    // The items in the status area now, for callers and tests.
    [[nodiscard]] StatusItem* item(StatusMetric metric) const;
    [[nodiscard]] StatusMetricSet shownMetrics() const;
    [[nodiscard]] int syncGeneration() const { return syncGeneration_; }

private:
    struct ItemEntry {
        std::unique_ptr<StatusItem> item;
        QMetaObject::Connection observation;
        std::optional<QString> lastLabel;
        double lastScale = 0;
    };

    void syncStatusItems();
    void addStatusItem(StatusMetric metric, int generation);
    void updateRenderedButtons();
    void removeAllStatusItems();
    void handleExternalSettingsChange();
    void handleItemVisibilityChanged(StatusMetric metric, bool isVisible, int generation);
    void handleStatusItemClick(int tag);
    void stopAndExit();

    void popoverDidClose(StatusPopover* popover);
    void releasePopoverState(StatusPopover* popover);
    void closeActivePopover();

    SystemMonitor* monitor_;
    StatusBar* statusBar_;
    std::function<void()> onOpenMainApp_;
    std::function<void()> onQuitAll_;
    std::function<void()> onExitHelper_;
    std::function<void()> onFreeUp_;
    Link link_;
    MetricPopoverViewController::Sources popoverSources_;
    std::map<StatusMetric, ItemEntry> entries_;
    QPointer<StatusPopover> activePopover_;
    std::optional<StatusMetric> activePopoverMetric_;
    QMetaObject::Connection resignActiveObserver_;
    std::vector<MenuBarSync::ObserverToken> observers_;
    bool isSyncingItems_ = false;
    int syncGeneration_ = 0;
};
