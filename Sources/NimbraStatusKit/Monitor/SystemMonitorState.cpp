/*
 * Holds the state that the sampling loop and the settings change: the snapshot, the histories, the
 * labels, and the shown metrics and sections. Settings are compared with the current ones to find
 * what was added or removed; removed parts lose cached data, and added ones can wake the loop. A
 * new sample is merged with the last snapshot before it is stored. Members are assigned first and
 * signalled afterwards, so handlers read the new state.
 */
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"

#include <algorithm>
#include <iterator>

namespace {

// Gives the elements of a that are not in b: {cpu, disk} against {disk, memory} leaves {cpu}.
// std::set_difference needs both ranges sorted, so Set must iterate in sorted order.
template <class Set>
Set setDifference(const Set& a, const Set& b)
{
    Set result;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(result, result.end()));
    return result;
}

// The sections whose data the loop reads whenever their metric is sampled, not only while its
// popover is open: showing one of them again wants a sample at once.
bool isSampledWithItsMetric(DetailSection section)
{
    return section == DetailSection::cpuCores || section == DetailSection::cpuGpu
        || section == DetailSection::diskActivity;
}

BatteryStatus withHealth(const BatteryStatus& battery, std::optional<BatteryHealth> health)
{
    return BatteryStatus(battery.fraction(), battery.isCharging(), battery.isPluggedIn(), battery.minutesRemaining(),
                         std::move(health));
}

} // namespace

void SystemMonitor::reloadSettingsFromDefaults()
{
    bool enabled = true;
    StatusMetricSet metrics;
    DetailSectionSet hidden;
    AppLanguage language;
    readSettings(enabled, metrics, hidden, language);
    // Worked out before the members are exchanged below, since afterwards old and new would be
    // equal. A section is newly shown when it was hidden before and is not hidden now.
    const StatusMetricSet removed = setDifference(menuBarMetrics_, metrics);
    const StatusMetricSet added = setDifference(metrics, menuBarMetrics_);
    const DetailSectionSet newlyHidden = setDifference(hidden, hiddenDetails_);
    const DetailSectionSet newlyShown = setDifference(hiddenDetails_, hidden);

    if (std::exchange(isMenuBarEnabled_, enabled) != enabled)
        Q_EMIT isMenuBarEnabledChanged();
    if (std::exchange(menuBarMetrics_, metrics) != metrics)
        Q_EMIT menuBarMetricsChanged();
    if (std::exchange(hiddenDetails_, hidden) != hidden)
        Q_EMIT hiddenDetailsChanged();
    if (std::exchange(language_, language) != language) {
        Q_EMIT languageChanged();
        relabelInLanguage();
    }
    for (StatusMetric metric : removed)
        clearCachedMetricState(metric);
    for (DetailSection section : newlyHidden)
        handleDetailSectionChange(section, false);
    // Read before updateSampling, because a loop started there runs a first tick anyway and needs
    // no wake-up.
    const bool wasSampling = samplingActive_;
    updateSampling();
    wakeIfRunningFor(added, newlyShown, wasSampling);
    callOnUpdate();
}

void SystemMonitor::wakeIfRunningFor(const StatusMetricSet& added, const DetailSectionSet& shown, bool wasSampling)
{
    if (!wasSampling)
        return;
    // A section read only for an open popover, such as cpuFans, waits for the next tick here.
    if (!added.empty() || std::any_of(shown.begin(), shown.end(), isSampledWithItsMetric))
        wakeSamplingLoop();
}

void SystemMonitor::setLanguage(AppLanguage language)
{
    if (language == language_)
        return;
    // Has to be set before relabelInLanguage, which formats the labels with language_.
    language_ = language;
    Q_EMIT languageChanged();
    language.save(*defaults_);
    relabelInLanguage();
    callOnUpdate();
}

// Copies a value from the last snapshot when this tick did not read it but it is still wanted.
// With disk on the menu bar and its interval not over, the scope lacks diskCapacity and the old
// capacity stays; once disk is no longer visible it is not carried on. The scope decides, not
// whether the new value is empty, so a read that brought nothing replaces the old value.
SystemMetricsSnapshot SystemMonitor::mergedSnapshot(const SystemMetricsSnapshot& snapshot, SystemMetricsScope scope) const
{
    if (!snapshot_)
        return snapshot;
    const SystemMetricsSnapshot& previous = *snapshot_;
    SystemMetricsSnapshot merged = snapshot;
    const StatusMetricSet sampled = visibleMetrics();
    const auto isSampled = [&](StatusMetric m) { return sampled.contains(m); };
    const auto isOpen = [&](StatusMetric m) { return openPanels_.contains(m); };
    const auto lacks = [&](SystemMetricsScope member) { return !scope.contains(member); };
    using S = SystemMetricsScope;

    if (lacks(S::cpu) && isSampled(StatusMetric::cpu))
        merged.cpu = previous.cpu;
    if (lacks(S::perCoreCpu) && isSampled(StatusMetric::cpu) && isDetailShown(DetailSection::cpuCores))
        merged.coreUsage = previous.coreUsage;
    if (lacks(S::cpuSystemInfo) && isOpen(StatusMetric::cpu)) {
        merged.processCount = previous.processCount;
        merged.loadAverage = previous.loadAverage;
    }
    if (lacks(S::gpu) && isSampled(StatusMetric::cpu) && isDetailShown(DetailSection::cpuGpu))
        merged.gpu = previous.gpu;
    if (lacks(S::fans) && isOpen(StatusMetric::cpu))
        merged.fans = previous.fans;
    if (lacks(S::memory) && isSampled(StatusMetric::memory))
        merged.memory = previous.memory;
    if (lacks(S::memorySwap) && isOpen(StatusMetric::memory)) {
        merged.swapUsedBytes = previous.swapUsedBytes;
        merged.swapTotalBytes = previous.swapTotalBytes;
    }
    if (lacks(S::diskCapacity) && isSampled(StatusMetric::disk))
        merged.disk = previous.disk;
    if (lacks(S::diskHealth) && isOpen(StatusMetric::disk) && isDetailShown(DetailSection::diskHealth))
        merged.ssdHealth = previous.ssdHealth;
    if (lacks(S::diskIO) && isSampled(StatusMetric::disk) && isDetailShown(DetailSection::diskActivity)) {
        merged.diskReadPerSecond = previous.diskReadPerSecond;
        merged.diskWritePerSecond = previous.diskWritePerSecond;
    }
    if (lacks(S::network) && isSampled(StatusMetric::network)) {
        merged.networkReceivedPerSecond = previous.networkReceivedPerSecond;
        merged.networkSentPerSecond = previous.networkSentPerSecond;
        merged.activeInterfaces = previous.activeInterfaces;
    }
    // Either scope member counts as a temperature read, so the old list is kept only when both are
    // absent.
    if (lacks(S::temperature) && lacks(S::allTemperatures) && isSampled(StatusMetric::temperature))
        merged.temperatures = previous.temperatures;
    // Without a battery read the whole old status stays, health included. With one, only the
    // health is carried over, and only while the popover shows it and the new status has none.
    if (lacks(S::battery) && isSampled(StatusMetric::battery))
        merged.battery = previous.battery;
    else if (lacks(S::batteryHealth) && isOpen(StatusMetric::battery) && isDetailShown(DetailSection::batteryHealth)
             && merged.battery && !merged.battery->health() && previous.battery && previous.battery->health())
        merged.battery = withHealth(*merged.battery, previous.battery->health());
    return merged;
}

void SystemMonitor::setSnapshot(std::optional<SystemMetricsSnapshot> snapshot)
{
    if (snapshot == snapshot_)
        return;
    snapshot_ = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void SystemMonitor::setHistory(MetricHistory history)
{
    if (history == history_)
        return;
    history_ = std::move(history);
    Q_EMIT historyChanged();
}

void SystemMonitor::commitSnapshot(const SystemMetricsSnapshot& snapshot)
{
    // Stored first because the formatter reads snapshot_; setLabel then signals only the labels
    // that differ.
    setSnapshot(snapshot);
    for (StatusMetric metric : StatusMetrics::allCases)
        setLabel(MenuBarLabelFormatter::value(metric, snapshot_, language_), metric);
    callOnUpdate();
}

void SystemMonitor::relabelInLanguage()
{
    // Only labels shown now: a metric taken off the menu bar keeps none until the next sample.
    for (StatusMetric metric : StatusMetrics::allCases)
        if (labels_[StatusMetrics::index(metric)])
            setLabel(MenuBarLabelFormatter::value(metric, snapshot_, language_), metric);
}

void SystemMonitor::appendHistoryValues(const SystemMetricsSnapshotValues& values)
{
    history_.append(values);
    Q_EMIT historyChanged();
}

// The empty snapshot also means that the first sample after a restart is taken as it is, with
// nothing merged in.
void SystemMonitor::resetHistoryAndPanels()
{
    setSnapshot(std::nullopt);
    setHistory(MetricHistory{});
    if (!openPanels_.empty()) {
        openPanels_.clear();
        Q_EMIT openPanelsChanged();
    }
    for (StatusMetric metric : StatusMetrics::allCases)
        setLabel(std::nullopt, metric);
    MenuBarItemRenderer::purgeAll();
    callOnUpdate();
}

// Clears the refresh instants so that a metric put back on the menu bar is read at once instead of
// waiting for the rest of its interval. CPU, memory and network have no interval of their own.
void SystemMonitor::clearCachedMetricState(StatusMetric metric)
{
    setLabel(std::nullopt, metric);
    MenuBarItemRenderer::purge(metric);
    switch (metric) {
    case StatusMetric::disk:
        lastDiskRefresh_.reset();
        lastDiskHealthRefresh_.reset();
        break;
    case StatusMetric::temperature:
        lastTemperatureRefresh_.reset();
        break;
    case StatusMetric::battery:
        lastBatteryRefresh_.reset();
        break;
    case StatusMetric::cpu:
    case StatusMetric::memory:
    case StatusMetric::network:
        break;
    }
    // An open popover still samples the metric and so keeps its history.
    if (!openPanels_.contains(metric))
        clearHistory(metric);
}

void SystemMonitor::handleDetailSectionChange(DetailSection section, bool shown)
{
    if (!shown) {
        dropSectionData(section);
        return;
    }
    if ((isSampledWithItsMetric(section) || openPanels_.contains(metric(section))) && samplingActive_)
        wakeSamplingLoop();
}

// Changes the stored snapshot in place and signals without comparing. Labels are not redone.
void SystemMonitor::editSnapshot(const std::function<void(SystemMetricsSnapshot&)>& change)
{
    if (!snapshot_)
        return;
    change(*snapshot_);
    Q_EMIT snapshotChanged();
}

// The series has to belong to history_, as the signal speaks for that object. Two calls in a row
// send two signals, and a handler of the first sees the second series still filled.
void SystemMonitor::emptySeries(QList<double>& series)
{
    series.clear();
    Q_EMIT historyChanged();
}

// For cores, GPU and disk activity, emptying the value makes samplingScope read it again even on a
// wake-up within 500 ms of a regular tick. An emptied GPU or disk series also lets historyValues
// add a first point on such a wake-up.
void SystemMonitor::dropSectionData(DetailSection section)
{
    switch (section) {
    case DetailSection::cpuCores:
        editSnapshot([](SystemMetricsSnapshot& s) { s.coreUsage.clear(); });
        break;
    case DetailSection::cpuGpu:
        emptySeries(history_.gpu);
        editSnapshot([](SystemMetricsSnapshot& s) { s.gpu.reset(); });
        break;
    case DetailSection::diskActivity:
        emptySeries(history_.diskRead);
        emptySeries(history_.diskWrite);
        editSnapshot([](SystemMetricsSnapshot& s) {
            s.diskReadPerSecond.reset();
            s.diskWritePerSecond.reset();
        });
        break;
    case DetailSection::diskHealth:
        // Makes the health due again, as showing the section would otherwise wait for the rest of
        // the interval.
        lastDiskHealthRefresh_.reset();
        editSnapshot([](SystemMetricsSnapshot& s) { s.ssdHealth.reset(); });
        break;
    case DetailSection::batteryHealth:
        editSnapshot([](SystemMetricsSnapshot& s) {
            if (s.battery)
                s.battery = withHealth(*s.battery, std::nullopt);
        });
        break;
    default:
        break;
    }
}

void SystemMonitor::setLabel(const std::optional<QString>& label, StatusMetric metric)
{
    std::optional<QString>& stored = labels_[StatusMetrics::index(metric)];
    if (stored == label)
        return;
    stored = label;
    Q_EMIT labelChanged(metric);
}

// GPU points belong to the CPU metric and go with it; temperature and battery have no series.
void SystemMonitor::clearHistory(StatusMetric metric)
{
    switch (metric) {
    case StatusMetric::cpu:
        emptySeries(history_.cpu);
        emptySeries(history_.gpu);
        break;
    case StatusMetric::memory:
        emptySeries(history_.memory);
        break;
    case StatusMetric::disk:
        emptySeries(history_.diskRead);
        emptySeries(history_.diskWrite);
        break;
    case StatusMetric::network:
        emptySeries(history_.download);
        emptySeries(history_.upload);
        break;
    case StatusMetric::temperature:
    case StatusMetric::battery:
        break;
    }
}
