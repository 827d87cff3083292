#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsSampler.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Hardware/HardwareSensors.h"
#include "NimbraCore/Models/Metrics/SystemMetricsScope.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"
#include "NimbraCore/Models/Hardware/SystemProfilerBatteryInfo.h"
#include "NimbraStatusKit/Monitor/DetailSection.h"
#include "NimbraStatusKit/Monitor/MetricHistory.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QObject>
#include <QSettings>
#include <QTimer>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class MainThreadInbox;

// The one observable object behind the menu bar: the menu-bar settings (shared with the other
// program through the preferences file), the interface language, the latest merged sample, a short
// history for the popover graphs, the label of every metric and the popovers open now. In the
// helper it samples while the menu bar is on with at least one metric; in the main program
// (automatic sampling off) it only carries the settings.
//
// GUI thread only. Reads run on a worker and come back by queued call; a result of an earlier run
// of the loop (a stop came in between) is dropped. Each observable field has a change signal,
// emitted only when the value changed (in-place edits of a set, the snapshot or a history series
// emit each time). onUpdate is called synchronously at the end of the operations named with it.
class SystemMonitor : public QObject {
    Q_OBJECT
public:
    using Clock = std::chrono::steady_clock;
    using Instant = Clock::time_point;
    using Duration = std::chrono::milliseconds;
    // Called on a worker; must be safe from any thread.
    using SensorReader = std::function<HardwareSensors(SystemMetricsScope)>;
    using BatteryProfileReader = std::function<std::optional<SystemProfilerBatteryInfo>()>;

    static constexpr const char* menuBarEnabledKey = "nimbra.menuBar.enabled";
    static constexpr const char* menuBarMetricsKey = "nimbra.menuBar.items";
    static constexpr const char* hiddenDetailsKey = "nimbra.menuBar.hiddenDetails";

    struct Configuration {
        Duration interval{2000};
        Duration idleInterval{5000};
        Duration diskRefreshInterval{30000};
        Duration batteryRefreshInterval{30000};
        Duration temperatureRefreshInterval{10000};
        Duration healthRefreshInterval{30000};
        bool autoStartSampling = false;
        AppLanguage defaultLanguage = AppLanguage::english;
        // Names the disk metric; the live monitor reads it once per process.
        DiskKind diskKind = DiskKind::other;
        // Absent: the battery-health section never gets the power report's figures.
        BatteryProfileReader readBatteryProfile;
        SensorReader readScopedSensors;
        std::function<Instant()> now = [] { return Clock::now(); };
        // A sampler without baselines; the live one reads /proc and /sys.
        std::function<SystemMetricsSampler()> makeSampler = [] { return SystemMetricsSampler(); };

        // One period for both intervals and a reader that ignores the scope.
        [[nodiscard]] static Configuration withInterval(Duration interval, bool autoStartSampling,
                                                        AppLanguage defaultLanguage,
                                                        std::function<HardwareSensors()> readSensors);
    };

    SystemMonitor(std::shared_ptr<QSettings> defaults, Configuration configuration, QObject* parent = nullptr);
    ~SystemMonitor() override;

    // The production monitor: live readers, the shared power-report cache, the factory intervals,
    // the language of the desktop as fallback.
    [[nodiscard]] static std::unique_ptr<SystemMonitor> live(std::shared_ptr<QSettings> defaults, bool autoStartSampling);

    // Observable state.
    [[nodiscard]] const std::optional<SystemMetricsSnapshot>& snapshot() const { return snapshot_; }
    [[nodiscard]] const MetricHistory& history() const { return history_; }
    [[nodiscard]] bool isMenuBarEnabled() const { return isMenuBarEnabled_; }
    [[nodiscard]] const StatusMetricSet& menuBarMetrics() const { return menuBarMetrics_; }
    [[nodiscard]] const DetailSectionSet& hiddenDetails() const { return hiddenDetails_; }
    [[nodiscard]] const StatusMetricSet& openPanels() const { return openPanels_; }
    [[nodiscard]] AppLanguage language() const { return language_; }
    [[nodiscard]] DiskKind diskKind() const { return configuration_.diskKind; }
    // The metric's title in the monitor's language.
    [[nodiscard]] QString title(StatusMetric metric) const { return ::title(metric, language_, configuration_.diskKind); }
    [[nodiscard]] const std::optional<QString>& menuBarLabel(StatusMetric metric) const;
    [[nodiscard]] const std::optional<QString>& cpuLabel() const { return menuBarLabel(StatusMetric::cpu); }
    [[nodiscard]] const std::optional<QString>& memoryLabel() const { return menuBarLabel(StatusMetric::memory); }
    [[nodiscard]] const std::optional<QString>& diskLabel() const { return menuBarLabel(StatusMetric::disk); }
    [[nodiscard]] const std::optional<QString>& networkLabel() const { return menuBarLabel(StatusMetric::network); }
    [[nodiscard]] const std::optional<QString>& temperatureLabel() const
    {
        return menuBarLabel(StatusMetric::temperature);
    }
    [[nodiscard]] const std::optional<QString>& batteryLabel() const { return menuBarLabel(StatusMetric::battery); }

    // Derived queries.
    [[nodiscard]] bool hasVisibleMenuBarItems() const { return isMenuBarEnabled_ && !menuBarMetrics_.empty(); }
    [[nodiscard]] bool isShownInMenuBar(StatusMetric metric) const { return menuBarMetrics_.contains(metric); }
    [[nodiscard]] bool isDetailShown(DetailSection section) const { return !hiddenDetails_.contains(section); }
    // An SSD-health read was applied since the disk popover last closed.
    [[nodiscard]] bool hasSampledDiskHealth() const { return lastDiskHealthRefresh_.has_value(); }
    [[nodiscard]] bool isSampling() const { return samplingActive_; }
    [[nodiscard]] Duration currentSamplingInterval() const;
    [[nodiscard]] const Configuration& configuration() const { return configuration_; }

    // The status items' hook; replaced by the status-bar controller and cleared when it stops.
    void setOnUpdate(std::function<void()> onUpdate) { onUpdate_ = std::move(onUpdate); }
    [[nodiscard]] bool hasOnUpdate() const { return static_cast<bool>(onUpdate_); }

    // Settings: each writes the preferences at once and does nothing when the value is current.
    void setMenuBarEnabled(bool enabled);
    void setMetric(StatusMetric metric, bool shown);
    void setDetail(DetailSection section, bool shown);
    void setLanguage(AppLanguage language);
    // Takes the other program's settings and language; always calls onUpdate.
    void reloadSettingsFromDefaults();

    // A popover opens or closes; opening wakes the loop.
    void setPanelVisible(StatusMetric metric, bool visible);

    // One complete sample read here, on the calling thread (it blocks for the whole read).
    void sampleNow();
    void stop();

    // The snapshot and history upkeep below is used by the sampling loop and by tests.
    [[nodiscard]] SystemMetricsSnapshot mergedSnapshot(const SystemMetricsSnapshot& snapshot,
                                                       SystemMetricsScope scope) const;
    void commitSnapshot(const SystemMetricsSnapshot& snapshot);
    void appendHistoryValues(const SystemMetricsSnapshotValues& values);
    void resetHistoryAndPanels();
    void clearCachedMetricState(StatusMetric metric);
    void handleDetailSectionChange(DetailSection section, bool shown);
    void setLabel(const std::optional<QString>& label, StatusMetric metric);
    void clearHistory(StatusMetric metric);

    // The sampling loop.
    void updateSampling();
    void stopSampling();
    [[nodiscard]] SystemMetricsScope samplingScope(Instant now, bool isPanelWakeup) const;
    [[nodiscard]] SystemMetricsScope baselineRetentionScope() const;
    void apply(const SystemMetricsSnapshot& snapshot, SystemMetricsScope scope, Instant at, bool appendHistory);

    // The loop's bookkeeping, for tests.
    [[nodiscard]] bool pendingPanelWakeup() const { return pendingPanelWakeup_; }
    [[nodiscard]] bool isSleeping() const { return sleepTimer_.isActive(); }
    [[nodiscard]] std::uint64_t samplingGeneration() const { return samplingGeneration_; }
    [[nodiscard]] std::uint64_t ticksApplied() const { return ticksApplied_; }
    [[nodiscard]] const std::optional<Instant>& lastRegularSampleAt() const { return lastRegularSampleAt_; }

Q_SIGNALS:
    void snapshotChanged();
    void historyChanged();
    void isMenuBarEnabledChanged();
    void menuBarMetricsChanged();
    void hiddenDetailsChanged();
    void openPanelsChanged();
    void languageChanged();
    void labelChanged(StatusMetric metric);

private:
    struct Tick;

    void readSettings(bool& enabled, StatusMetricSet& metrics, DetailSectionSet& hidden, AppLanguage& language) const;
    void wakeSamplingLoop();
    void callOnUpdate();
    void setSnapshot(std::optional<SystemMetricsSnapshot> snapshot);
    // Rewrites the labels in the language's number format.
    void relabelInLanguage();
    void setHistory(MetricHistory history);
    void writeMetrics();
    void writeHiddenDetails();
    void dropSectionData(DetailSection section);
    void editSnapshot(const std::function<void(SystemMetricsSnapshot&)>& change);
    void emptySeries(QList<double>& series);
    void wakeIfRunningFor(const StatusMetricSet& added, const DetailSectionSet& shown, bool wasSampling);

    [[nodiscard]] StatusMetricSet visibleMetrics() const;
    [[nodiscard]] bool isRecentRegularSample(Instant now) const;
    [[nodiscard]] bool shouldAppendHistory(bool isWakeupTick, Instant now) const;
    [[nodiscard]] static bool isDue(const std::optional<Instant>& last, Duration every, Instant now);
    [[nodiscard]] SystemMetricsSnapshotValues historyValues(const SystemMetricsSnapshot& merged, SystemMetricsScope scope,
                                                            bool appendHistory) const;
    void recordRefreshInstants(SystemMetricsScope scope, Instant at, bool appendHistory);

    void startSampling();
    void runTick(bool isWakeupTick);
    void didRead(std::uint64_t generation, std::shared_ptr<Tick> tick);
    void finishTick(std::shared_ptr<Tick> tick);
    void sleepUntilNextTick();
    void afterSleep();

    std::optional<SystemMetricsSnapshot> snapshot_;
    MetricHistory history_;
    bool isMenuBarEnabled_ = true;
    StatusMetricSet menuBarMetrics_;
    DetailSectionSet hiddenDetails_;
    StatusMetricSet openPanels_;
    AppLanguage language_;
    std::array<std::optional<QString>, 6> labels_;
    std::function<void()> onUpdate_;
    std::shared_ptr<QSettings> defaults_;
    Configuration configuration_;

    SystemMetricsSampler sampler_;
    bool samplingActive_ = false;
    QTimer sleepTimer_;
    std::optional<Instant> lastDiskRefresh_;
    std::optional<Instant> lastDiskHealthRefresh_;
    std::optional<Instant> lastBatteryRefresh_;
    std::optional<Instant> lastTemperatureRefresh_;
    std::optional<Instant> lastRegularSampleAt_;
    bool pendingPanelWakeup_ = false;
    std::uint64_t samplingGeneration_ = 0;
    std::uint64_t ticksApplied_ = 0;
    std::shared_ptr<MainThreadInbox> inbox_;
};
