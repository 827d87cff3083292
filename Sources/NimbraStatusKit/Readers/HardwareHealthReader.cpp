/*
 * Builds a snapshot by calling three replaceable functions in a fixed order: drive, battery, then
 * the power service's profile, which is merged into the battery. The live drive and battery
 * functions make a new reader for each call, while the profile goes through a shared cache.
 */
#include "NimbraStatusKit/Readers/HardwareHealthReader.h"

#include "NimbraCore/Infrastructure/SystemFigures/SystemProfilerBatteryCache.h"
#include "NimbraStatusKit/Readers/BatteryStatusReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"
#include "NimbraStatusKit/Readers/UPowerBatteryReport.h"

namespace HardwareHealthReader {

Sources Sources::live()
{
    return {
        [] { return SsdHealthReader().read(); },
        [] { return BatteryStatusReader().read(true); },
        [](bool forceRefresh) {
            // The question is handed over as a function, so the cache can leave it unasked while
            // its stored answer still serves.
            return SystemProfilerBatteryCache::shared().current(forceRefresh, SystemProfilerBatteryCache::Clock::now(), [] {
                return SystemProfilerBatteryReader::read(UPowerBatteryReport::liveSource());
            });
        },
    };
}

HardwareHealthSnapshot read(bool forceRefresh, const Sources& sources, std::stop_token stop)
{
    HardwareHealthSnapshot snapshot;
    // An empty function counts as missing hardware; calling it would throw.
    snapshot.ssd = sources.readSsd ? sources.readSsd() : std::nullopt;
    snapshot.battery = sources.readBattery ? sources.readBattery() : std::nullopt;
    // The stop request is looked at only here, so it does not cut short a drive or battery read.
    if (snapshot.battery && !stop.stop_requested() && sources.readBatteryProfile)
        snapshot.battery = snapshot.battery->merging(sources.readBatteryProfile(forceRefresh));
    snapshot.updatedAt = QDateTime::currentDateTime();
    return snapshot;
}

HardwareHealthSnapshot read(bool forceRefresh)
{
    static const Sources live = Sources::live();
    return read(forceRefresh, live);
}

} // namespace HardwareHealthReader
