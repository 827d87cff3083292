/*
 * Builds the battery status from the list of power supplies: charge, charging state, whether
 * external power is connected, and the time left. read loads the entries and passes them to parse,
 * which works on the list alone. parse picks the first present system battery with a usable charge
 * and uses the other entries only to judge the adapter. Direct readings from the driver are
 * preferred, and figures calculated from energy or charge fill in where those are absent.
 */
#include "NimbraStatusKit/Readers/BatteryStatusReader.h"

#include "NimbraStatusKit/Readers/BatteryHealthReader.h"

#include <cmath>
#include <cstdlib>

namespace {

// Two days, 2880 minutes. A nearly idle battery divides by a tiny rate and would otherwise show an
// absurdly long time.
constexpr double longestEstimateMinutes = 48 * 60;

std::optional<double> ratio(const PowerSupply& battery, const char* now, const char* full)
{
    const auto present = battery.integer(now);
    const auto whole = battery.integer(full);
    // A full figure below 1 is refused because it is the divisor. The result has no upper limit,
    // so a present amount above the full one gives more than 1.
    if (!present || !whole || *present < 0 || *whole < 1)
        return std::nullopt;
    return double(*present) / double(*whole);
}

// Hours = amount / rate: µWh over µW, or µAh over µA.
std::optional<double> hoursAt(const PowerSupply& battery, std::optional<std::int64_t> energy,
                              std::optional<std::int64_t> charge)
{
    const auto power = battery.integer("power_now");
    const auto current = battery.integer("current_now");
    // Amount and rate must come from the same pair, or the units would not cancel. The rate's sign
    // is dropped because only its size matters: 30,000,000 µWh at -15,000,000 µW is 2 hours.
    if (energy && power && *power != 0)
        return double(*energy) / double(std::llabs(*power));
    if (charge && current && *current != 0)
        return double(*charge) / double(std::llabs(*current));
    return std::nullopt;
}

std::optional<std::int64_t> chargeDifference(std::optional<std::int64_t> full, std::optional<std::int64_t> now)
{
    // A present amount above the full one gives none instead of a negative time. Equal amounts
    // give 0, which minutesRemaining later rejects as under one minute.
    return full && now && *full >= *now ? std::optional(*full - *now) : std::nullopt;
}

std::optional<std::int64_t> adapterWatts(const std::vector<PowerSupply>& supplies)
{
    for (const PowerSupply& supply : supplies) {
        const auto volts = supply.integer("voltage_max");
        const auto amps = supply.integer("current_max");
        // Microvolts times microamperes are 1e-12 watts: 20,000,000 * 3,250,000 / 1e12 = 65 W. The
        // first online supply that states both figures is used.
        if (!supply.isBattery() && supply.isSystemSupply() && supply.isOnline() && volts && amps && *volts > 0 && *amps > 0)
            return std::llround(double(*volts) * double(*amps) / 1e12);
    }
    return std::nullopt;
}

bool isPluggedIn(const std::vector<PowerSupply>& supplies, const PowerSupply& battery)
{
    bool anyAdapter = false;
    for (const PowerSupply& supply : supplies) {
        if (supply.isBattery() || !supply.isSystemSupply())
            continue;
        // Set for an offline adapter too. Once any adapter is listed, its online state decides,
        // and the battery's status is no longer consulted.
        anyAdapter = true;
        if (supply.isOnline())
            return true;
    }
    // Without any adapter entry the battery's own state is all there is.
    const auto status = battery.text("status");
    return !anyAdapter && (status == "Charging" || status == "Full" || status == "Not charging");
}

} // namespace

BatteryStatusReader::BatteryStatusReader(FileURL sysRoot) : sysRoot_(std::move(sysRoot)) {}

std::optional<BatteryStatus> BatteryStatusReader::read(bool includeHealth) const
{
    return parse(PowerSupply::readAll(sysRoot_, includeHealth), includeHealth);
}

std::optional<BatteryStatus> BatteryStatusReader::parse(const std::vector<PowerSupply>& supplies, bool includeHealth)
{
    for (const PowerSupply& battery : supplies) {
        if (!battery.isBattery() || !battery.isSystemSupply() || !battery.isPresent())
            continue;
        const auto fraction = chargeFraction(battery);
        // A battery without a usable charge does not end the search; the next one may have it.
        if (!fraction)
            continue;
        std::optional<BatteryHealth> health;
        if (includeHealth)
            health = BatteryHealthReader::parse(battery, adapterWatts(supplies));
        return BatteryStatus(*fraction, battery.text("status") == "Charging", isPluggedIn(supplies, battery),
                             minutesRemaining(battery), std::move(health));
    }
    return std::nullopt;
}

std::optional<double> BatteryStatusReader::chargeFraction(const PowerSupply& battery)
{
    // A percentage of 87 becomes 0.87. A missing or negative one leads on to the energy pair and
    // then the charge pair.
    if (const auto percent = battery.integer("capacity"); percent && *percent >= 0)
        return double(*percent) / 100.0;
    if (const auto energy = ratio(battery, "energy_now", "energy_full"))
        return energy;
    return ratio(battery, "charge_now", "charge_full");
}

std::optional<std::int64_t> BatteryStatusReader::minutesRemaining(const PowerSupply& battery)
{
    const auto status = battery.text("status");
    std::optional<double> minutes;
    if (status == "Discharging") {
        // The driver's own estimate, in seconds, replaces the calculation whenever it is there. If
        // the range check below rejects it, the result is none; the calculation is not tried
        // afterwards.
        if (const auto seconds = battery.integer("time_to_empty_now"))
            minutes = double(*seconds) / 60.0;
        else if (const auto hours = hoursAt(battery, battery.integer("energy_now"), battery.integer("charge_now")))
            minutes = *hours * 60.0;
    } else if (status == "Charging") {
        if (const auto seconds = battery.integer("time_to_full_now"))
            minutes = double(*seconds) / 60.0;
        else if (const auto hours = hoursAt(battery, chargeDifference(battery.integer("energy_full"), battery.integer("energy_now")),
                                            chargeDifference(battery.integer("charge_full"), battery.integer("charge_now"))))
            minutes = *hours * 60.0;
    }
    // Written as a negated comparison so that NaN would be rejected along with values under one
    // minute.
    if (!minutes || !(*minutes >= 1.0) || *minutes > longestEstimateMinutes)
        return std::nullopt;
    // The fraction is cut off, not rounded: 119.8 minutes become 119.
    return std::int64_t(*minutes);
}
