/*
 * Runs the sampling loop of the monitor: a tick decides on the GUI thread what to read, reads it
 * on a pool thread, and comes back through the inbox to be merged, published and added to the
 * history. finishTick then begins another tick or starts the sleep timer. samplingGeneration_ ties
 * the steps together: starting and stopping change it, and a step that returns with an older
 * number drops its work.
 */
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include "NimbraCore/Infrastructure/Progress/MainThreadInbox.h"
#include "NimbraStatusKit/Monitor/MonitorWorkerPool.h"

#include <algorithm>

namespace {

using namespace std::chrono_literals;

// A wake-up this soon after a regular tick reuses that tick's fast values.
constexpr auto recentRegularSample = 500ms;
constexpr auto maximumSleepTolerance = 1000ms;

} // namespace

// One pass of the loop, carried from the GUI thread to a worker and back.
struct SystemMonitor::Tick {
    Instant now;
    SystemMetricsScope scope;
    SystemMetricsScope retention;
    bool appendHistory = false;
    // A copy of sampler_ that the worker changes without touching the monitor; finishTick moves it
    // back, and a dropped tick takes it along.
    SystemMetricsSampler sampler;
    SystemMetricsSnapshot snapshot;
};

StatusMetricSet SystemMonitor::visibleMetrics() const
{
    StatusMetricSet visible = menuBarMetrics_;
    visible.insert(openPanels_.begin(), openPanels_.end());
    return visible;
}

void SystemMonitor::updateSampling()
{
    if (configuration_.autoStartSampling && hasVisibleMenuBarItems())
        startSampling();
    else
        stopSampling();
}

void SystemMonitor::startSampling()
{
    if (samplingActive_)
        return;
    samplingActive_ = true;
    // The zero timer lets the first tick run from the event loop, after the caller has finished.
    // If the loop is stopped and started again before that, say from generation 5 to 6 to 7, the
    // shot holding 5 does nothing and the one holding 7 runs the tick.
    QTimer::singleShot(0, this, [this, generation = ++samplingGeneration_] {
        if (generation == samplingGeneration_)
            runTick(false);
    });
}

void SystemMonitor::stopSampling()
{
    // Raised before the state is cleared, so a tick still out at a worker is dropped in didRead
    // instead of filling the cleared state.
    ++samplingGeneration_;
    if (!samplingActive_)
        return;
    samplingActive_ = false;
    sleepTimer_.stop();
    // With a new sampler and empty instants the next start behaves like the first one: the old
    // sampler's state is left behind, and isDue accepts each slow value at once.
    sampler_ = configuration_.makeSampler();
    lastDiskRefresh_.reset();
    lastDiskHealthRefresh_.reset();
    lastBatteryRefresh_.reset();
    lastTemperatureRefresh_.reset();
    lastRegularSampleAt_.reset();
    pendingPanelWakeup_ = false;
    // Comes last because it sends signals, and their handlers should find the loop already
    // stopped.
    resetHistoryAndPanels();
}

bool SystemMonitor::isRecentRegularSample(Instant now) const
{
    return lastRegularSampleAt_ && now - *lastRegularSampleAt_ < recentRegularSample;
}

bool SystemMonitor::shouldAppendHistory(bool isWakeupTick, Instant now) const
{
    // A wake-up 300 ms after a regular tick adds no history point, which would sit too close to
    // the last one; a wake-up 600 ms after it does, and then counts as a regular tick itself.
    return !isWakeupTick || !lastRegularSampleAt_ || now - *lastRegularSampleAt_ >= recentRegularSample;
}

// An empty instant means not read yet, or reset on purpose, and is due at once; an age equal to
// the interval is due too.
bool SystemMonitor::isDue(const std::optional<Instant>& last, Duration every, Instant now)
{
    return !last || now - *last >= every;
}

// Fast values are read on each tick unless a reuse tick already holds them, slow ones when their
// interval has passed, and popover details while their popover is open.
SystemMetricsScope SystemMonitor::samplingScope(Instant now, bool isPanelWakeup) const
{
    using S = SystemMetricsScope;
    const StatusMetricSet visible = visibleMetrics();
    const auto isVisible = [&](StatusMetric m) { return visible.contains(m); };
    const auto isOpen = [&](StatusMetric m) { return openPanels_.contains(m); };
    // On a reuse tick the fast values that the last regular tick read are not read again.
    const SystemMetricsSnapshot* held = isPanelWakeup && isRecentRegularSample(now) && snapshot_ ? &*snapshot_ : nullptr;
    // A held snapshot that lacks the value still leads to a read. A core section shown 200 ms
    // after a regular tick finds coreUsage empty and gets its data now, while cpu is reused.
    const auto fresh = [held](auto has) { return held == nullptr || !has(*held); };
    const Configuration& c = configuration_;
    S scope;
    const auto add = [&scope](bool condition, S member) {
        if (condition)
            scope |= member;
    };
    using Snapshot = SystemMetricsSnapshot;
    add(isVisible(StatusMetric::cpu) && fresh([](const Snapshot& s) { return s.cpu.has_value(); }), S::cpu);
    add(isVisible(StatusMetric::cpu) && isDetailShown(DetailSection::cpuCores)
            && fresh([](const Snapshot& s) { return !s.coreUsage.isEmpty(); }),
        S::perCoreCpu);
    add(isVisible(StatusMetric::cpu) && isDetailShown(DetailSection::cpuGpu)
            && fresh([](const Snapshot& s) { return s.gpu.has_value(); }),
        S::gpu);
    add(isVisible(StatusMetric::memory) && fresh([](const Snapshot& s) { return s.memory.has_value(); }), S::memory);
    add(isVisible(StatusMetric::network)
            && fresh([](const Snapshot& s) { return s.networkReceivedPerSecond.has_value(); }),
        S::network);
    add(isVisible(StatusMetric::temperature) && isDue(lastTemperatureRefresh_, c.temperatureRefreshInterval, now),
        S::temperature);
    add(isVisible(StatusMetric::disk) && isDue(lastDiskRefresh_, c.diskRefreshInterval, now), S::diskCapacity);
    add(isVisible(StatusMetric::disk) && isDetailShown(DetailSection::diskActivity)
            && fresh([](const Snapshot& s) { return s.diskReadPerSecond.has_value(); }),
        S::diskIO);
    add(isVisible(StatusMetric::battery) && isDue(lastBatteryRefresh_, c.batteryRefreshInterval, now), S::battery);
    add(isOpen(StatusMetric::cpu) && isDetailShown(DetailSection::cpuSystemInfo), S::cpuSystemInfo);
    add(isOpen(StatusMetric::cpu) && isDetailShown(DetailSection::cpuFans), S::fans);
    add(isOpen(StatusMetric::memory) && isDetailShown(DetailSection::memorySwap), S::memorySwap);
    // An open disk popover reads the capacity on each tick, whatever diskRefreshInterval says;
    // temperature and battery below do the same. Disk health keeps to its interval even while
    // open.
    add(isOpen(StatusMetric::disk), S::diskCapacity | S::diskPurgeable);
    add(isOpen(StatusMetric::disk) && isDetailShown(DetailSection::diskHealth)
            && isDue(lastDiskHealthRefresh_, c.healthRefreshInterval, now), S::diskHealth);
    add(isOpen(StatusMetric::temperature), S::temperature | S::allTemperatures);
    add(isOpen(StatusMetric::battery), S::battery);
    add(isOpen(StatusMetric::battery) && isDetailShown(DetailSection::batteryHealth), S::batteryHealth);
    return scope;
}

// Unlike samplingScope this looks neither at held values nor at intervals. On a wake-up 200 ms
// after a regular tick, cpu can be missing from the scope yet still be in the retention handed to
// the sampler.
SystemMetricsScope SystemMonitor::baselineRetentionScope() const
{
    using S = SystemMetricsScope;
    const StatusMetricSet visible = visibleMetrics();
    S retention;
    if (visible.contains(StatusMetric::cpu)) {
        retention |= S::cpu;
        if (isDetailShown(DetailSection::cpuCores))
            retention |= S::perCoreCpu;
    }
    if (visible.contains(StatusMetric::network))
        retention |= S::network;
    if (visible.contains(StatusMetric::disk) && isDetailShown(DetailSection::diskActivity))
        retention |= S::diskIO;
    return retention;
}

void SystemMonitor::apply(const SystemMetricsSnapshot& snapshot, SystemMetricsScope scope, Instant at,
                          bool appendHistory)
{
    // Has to come before commitSnapshot, which replaces the snapshot_ that the missing values are
    // copied from.
    const SystemMetricsSnapshot merged = mergedSnapshot(snapshot, scope);
    recordRefreshInstants(scope, at, appendHistory);
    commitSnapshot(merged);
    appendHistoryValues(historyValues(merged, scope, appendHistory));
}

// Gets the applied scope, so disk health dropped in finishTick stays due. Wake-ups count as well:
// a popover that just read the capacity puts off the next interval read.
void SystemMonitor::recordRefreshInstants(SystemMetricsScope scope, Instant at, bool appendHistory)
{
    using S = SystemMetricsScope;
    if (scope.contains(S::diskCapacity))
        lastDiskRefresh_ = at;
    if (scope.contains(S::diskHealth))
        lastDiskHealthRefresh_ = at;
    if (scope.contains(S::battery))
        lastBatteryRefresh_ = at;
    if (scope.intersects(S::temperature | S::allTemperatures))
        lastTemperatureRefresh_ = at;
    if (appendHistory)
        lastRegularSampleAt_ = at;
}

SystemMetricsSnapshotValues SystemMonitor::historyValues(const SystemMetricsSnapshot& merged,
                                                         SystemMetricsScope scope, bool appendHistory) const
{
    const StatusMetricSet visible = visibleMetrics();
    const auto asDouble = [](const std::optional<std::int64_t>& v) {
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    };
    SystemMetricsSnapshotValues values;
    if (appendHistory) {
        values.cpu = merged.cpuUsage();
        values.memory = merged.memoryTotalBytes >= 1 ? merged.memoryFraction() : std::nullopt;
        values.download = asDouble(merged.networkReceivedPerSecond);
        values.upload = asDouble(merged.networkSentPerSecond);
    }
    const bool gpuWanted = appendHistory && visible.contains(StatusMetric::cpu) && isDetailShown(DetailSection::cpuGpu);
    // A wake-up soon after a regular tick adds no point, except that the first GPU reading goes in
    // when the series is empty, so a section just shown has a point to start from. Disk activity
    // below works the same way.
    if (merged.gpu && (gpuWanted || (scope.contains(SystemMetricsScope::gpu) && history_.gpu.isEmpty())))
        values.gpu = merged.gpu->utilization();
    const bool diskWanted =
        appendHistory && visible.contains(StatusMetric::disk) && isDetailShown(DetailSection::diskActivity);
    if (diskWanted || (scope.contains(SystemMetricsScope::diskIO) && history_.diskRead.isEmpty())) {
        values.diskRead = asDouble(merged.diskReadPerSecond);
        values.diskWrite = asDouble(merged.diskWritePerSecond);
    }
    return values;
}

void SystemMonitor::runTick(bool isWakeupTick)
{
    if (!samplingActive_)
        return;
    auto tick = std::make_shared<Tick>(Tick{configuration_.now(), {}, {}, false, sampler_, {}});
    tick->scope = samplingScope(tick->now, isWakeupTick);
    tick->retention = baselineRetentionScope();
    tick->appendHistory = shouldAppendHistory(isWakeupTick, tick->now);
    // The worker uses only the tick and its captured copies of the inbox and the read function;
    // monitor members are touched again in the posted call.
    MonitorWorkerPool::start([this, tick, generation = samplingGeneration_, inbox = inbox_,
                              read = configuration_.readScopedSensors] {
        const HardwareSensors sensors = read ? read(tick->scope) : HardwareSensors{};
        tick->snapshot = tick->sampler.sample(sensors, tick->scope, tick->retention);
        inbox->post([this, tick, generation] { didRead(generation, tick); });
    });
}

void SystemMonitor::didRead(std::uint64_t generation, std::shared_ptr<Tick> tick)
{
    if (generation != samplingGeneration_)
        return;
    // The battery check matters further down, where the profile is merged into
    // tick->snapshot.battery without another test.
    const bool wantsProfile = tick->scope.contains(SystemMetricsScope::batteryHealth)
        && configuration_.readBatteryProfile && tick->snapshot.battery;
    if (!wantsProfile) {
        finishTick(std::move(tick));
        return;
    }
    // The profile is read in a second trip to the pool, so the generation is checked again when it
    // returns.
    MonitorWorkerPool::start([this, tick, generation, inbox = inbox_, read = configuration_.readBatteryProfile] {
        const std::optional<SystemProfilerBatteryInfo> profile = read();
        inbox->post([this, tick, generation, profile] {
            if (generation != samplingGeneration_)
                return;
            tick->snapshot.battery = tick->snapshot.battery->merging(profile);
            finishTick(tick);
        });
    });
}

void SystemMonitor::finishTick(std::shared_ptr<Tick> tick)
{
    const std::uint64_t generation = samplingGeneration_;
    sampler_ = std::move(tick->sampler);
    SystemMetricsScope applied = tick->scope;
    SystemMetricsSnapshot& snapshot = tick->snapshot;
    // The panels may have closed, or their sections been hidden, while the tick was reading.
    if (!openPanels_.contains(StatusMetric::disk) || !isDetailShown(DetailSection::diskHealth)) {
        snapshot.ssdHealth.reset();
        // Without this bit lastDiskHealthRefresh_ is left alone, so the health is still due when
        // the popover opens again.
        applied = SystemMetricsScope(applied.rawValue() & ~SystemMetricsScope::diskHealth.rawValue());
    }
    if (!openPanels_.contains(StatusMetric::battery) || !isDetailShown(DetailSection::batteryHealth)) {
        applied = SystemMetricsScope(applied.rawValue() & ~SystemMetricsScope::batteryHealth.rawValue());
        if (snapshot.battery)
            snapshot.battery = BatteryStatus(snapshot.battery->fraction(), snapshot.battery->isCharging(),
                                             snapshot.battery->isPluggedIn(), snapshot.battery->minutesRemaining());
    }
    apply(snapshot, applied, tick->now, tick->appendHistory);
    ++ticksApplied_;
    // A hook called by apply may have stopped the loop.
    if (generation != samplingGeneration_)
        return;
    // A wake-up asked for during the tick runs now instead of waiting out the interval; the flag
    // is cleared first, so it causes one tick.
    if (std::exchange(pendingPanelWakeup_, false))
        runTick(true);
    else
        sleepUntilNextTick();
}

void SystemMonitor::sleepUntilNextTick()
{
    const Duration duration = currentSamplingInterval();
    const auto tolerance = std::min<Duration>(duration / 4, maximumSleepTolerance);
    // A very coarse timer fires within half a second of its time, which the tolerance allows from
    // two seconds on; it lets the system bundle the helper's wake-ups with others.
    sleepTimer_.setTimerType(tolerance >= Duration(500) ? Qt::VeryCoarseTimer : Qt::CoarseTimer);
    // Started after the tick is applied, so the time spent reading comes on top of the interval.
    sleepTimer_.start(duration);
}

void SystemMonitor::afterSleep()
{
    if (!samplingActive_)
        return;
    runTick(std::exchange(pendingPanelWakeup_, false));
}
