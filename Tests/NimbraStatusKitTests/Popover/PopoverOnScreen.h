#pragma once

#include "NimbraStatusKitTests/Monitor/MonitorTestSupport.h"
#include "NimbraStatusKitTests/Popover/PopoverFixtures.h"

#include "NimbraStatusKit/Popover/StatusPopover.h"
#include "TestSupport/EventLoopWait.h"

#include <QLayout>

#include <memory>

// One popover shown as a user sees it: a monitor with a history and the sample (none: before the
// first sample), the disk-health read applied, the top-process list filled, the window sized to
// its content, opened from an item at the anchor (global coordinates). Closed when it goes.
class PopoverOnScreen {
public:
    PopoverOnScreen(const PopoverFixtures::Scene& scene, AppLanguage language, const QRect& anchor = QRect(600, 0, 41, 24))
        : harness_(scene.ini), monitor_(harness_.make(configuration(harness_, scene.diskKind)))
    {
        monitor_->setLanguage(language);
        if (scene.sample) {
            PopoverFixtures::fillHistory(*monitor_);
            monitor_->commitSnapshot(*scene.sample);
            monitor_->setPanelVisible(scene.metric, true);
            monitor_->apply(*scene.sample, SystemMetricsScope::diskHealth, SystemMonitor::Clock::now(), false);
        }
        MetricPopoverViewController::Sources sources = PopoverFixtures::sources();
        sources.hasGraphicsCard = scene.hasGraphicsCard;
        content_ = new MetricPopoverViewController(scene.metric, monitor_.get(), {}, {}, std::move(sources));
        popover_.setContentViewController(content_);
        popover_.showRelativeTo(anchor);
        if (content_->topProcessesView())
            waitUntil([&] { return content_->topProcessesView()->listStack()->layout()->count() > 0; }, patience);
        drainPostedEvents();
        popover_.adjustSize();
    }
    ~PopoverOnScreen() { popover_.close(); }
    PopoverOnScreen(const PopoverOnScreen&) = delete;
    PopoverOnScreen& operator=(const PopoverOnScreen&) = delete;

    [[nodiscard]] StatusPopover& popover() { return popover_; }
    [[nodiscard]] MetricPopoverViewController& content() { return *content_; }

private:
    static SystemMonitor::Configuration configuration(MonitorHarness& harness, DiskKind disk)
    {
        SystemMonitor::Configuration c = harness.configuration(false);
        c.diskKind = disk;
        return c;
    }

    MonitorHarness harness_;
    std::unique_ptr<SystemMonitor> monitor_;
    StatusPopover popover_;
    MetricPopoverViewController* content_ = nullptr;
};
