#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/ProcessorDetailReader.h"
#include "TestSupport/QtPrinters.h"
#include "NimbraCore/Infrastructure/SystemFigures/SystemCounterReader.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"
#include "TestSupport/MachineFixture.h"
#include "TestSupport/PreferencesFile.h"
#include "TestSupport/TestPatience.h"

#include <QByteArray>

#include <atomic>
#include <memory>

// How long a test waits for work on the monitor's threads (TestPatience: a wait that passes ends
// when its work is done).
inline constexpr int patience = TestPatience::processMilliseconds;

// A monitor on a preferences file of its own whose sampler reads a small machine tree, never the
// live /proc; sensors come from a function the test gives. Counts the calls of onUpdate.
struct MonitorHarness {
    explicit MonitorHarness(const QByteArray& ini = {}) : preferences(ini) {}

    SystemMonitor::Configuration configuration(bool autoStartSampling)
    {
        SystemMonitor::Configuration c;
        c.autoStartSampling = autoStartSampling;
        c.readScopedSensors = [reads = sensorReads](SystemMetricsScope) {
            ++*reads;
            return HardwareSensors{};
        };
        c.makeSampler = [roots = machine.roots()] {
            SystemMetricsSampler::Sources sources{SystemCounterReader(roots), ProcessorDetailReader(roots), {}};
            sources.homeVolume = [](bool) { return std::optional(VolumeSpaceSnapshot{1000, 400, 20}); };
            return SystemMetricsSampler(std::move(sources));
        };
        return c;
    }

    std::unique_ptr<SystemMonitor> make(bool autoStartSampling) { return make(configuration(autoStartSampling)); }

    std::unique_ptr<SystemMonitor> make(SystemMonitor::Configuration c)
    {
        defaults = preferences.open();
        auto monitor = std::make_unique<SystemMonitor>(defaults, std::move(c));
        monitor->setOnUpdate([this] { ++updates; });
        return monitor;
    }

    // The stored value as the other program would read it from the file.
    [[nodiscard]] QString stored(const char* key) const
    {
        defaults->sync();
        return QSettings(preferences.path(), QSettings::IniFormat).value(QLatin1String(key)).toString();
    }

    MachineFixture machine{MachineTrees::bareMachine};
    PreferencesFile preferences;
    std::shared_ptr<QSettings> defaults;
    std::shared_ptr<std::atomic<int>> sensorReads = std::make_shared<std::atomic<int>>(0);
    int updates = 0;
};
