/*
 * Turns the raw integers and texts of one power-supply entry into a health record, changing micro
 * units to the milli units the record uses. parse collects the capacities, temperature, voltage
 * and current through the helpers, then derives the condition from the health text and the
 * capacity percentage. A figure that is missing or implausible becomes none on its own and does
 * not spoil the others. Only when nothing useful remains does the whole result become none.
 */
#include "NimbraStatusKit/Readers/BatteryHealthReader.h"

#include <cmath>
#include <cstdlib>

namespace {

// The full and design figures share one unit, either µWh or µAh, so only their ratio may be used
// without knowing which. The mAh figures stay empty when energy cannot be converted for lack of a
// voltage.
struct Capacities {
    double full = 0;
    double design = 0;
    std::optional<std::int64_t> fullMah;
    std::optional<std::int64_t> designMah;
};

// Treats zero and negative readings as not reported, which also keeps them from being used as
// divisors.
std::optional<std::int64_t> positive(std::optional<std::int64_t> value)
{
    return value && *value > 0 ? value : std::nullopt;
}

std::optional<std::int64_t> rounded(std::optional<double> value)
{
    return value ? std::optional<std::int64_t>(std::llround(*value)) : std::nullopt;
}

// Energy figures (µWh) become mAh through the design's minimum voltage (µV); charge figures (µAh)
// are mAh already, in thousandths.
std::optional<Capacities> capacities(const PowerSupply& battery)
{
    const auto energyFull = positive(battery.integer("energy_full"));
    const auto energyDesign = positive(battery.integer("energy_full_design"));
    // Both figures of a pair are needed. An energy_full without its design value is ignored, and
    // the charge pair is tried instead.
    if (energyFull && energyDesign) {
        Capacities result{double(*energyFull), double(*energyDesign), {}, {}};
        if (const auto volts = positive(battery.integer("voltage_min_design"))) {
            // For example, 50,000,000 µWh at 11,400,000 µV gives 50,000,000 * 1000 / 11,400,000,
            // rounded to 4386 mAh.
            result.fullMah = rounded(double(*energyFull) * 1000.0 / double(*volts));
            result.designMah = rounded(double(*energyDesign) * 1000.0 / double(*volts));
        }
        return result;
    }
    const auto chargeFull = positive(battery.integer("charge_full"));
    const auto chargeDesign = positive(battery.integer("charge_full_design"));
    if (chargeFull && chargeDesign)
        return Capacities{double(*chargeFull), double(*chargeDesign), rounded(double(*chargeFull) / 1000.0),
                          rounded(double(*chargeDesign) / 1000.0)};
    return std::nullopt;
}

std::optional<std::int64_t> capacityPercent(const std::optional<Capacities>& figures)
{
    if (!figures)
        return std::nullopt;
    // A battery can hold more than its design figure, so the share stops at 100. For example,
    // 45,000,000 of 50,000,000 gives 90.
    return std::llround(std::min(figures->full / figures->design * 100.0, 100.0));
}

} // namespace

namespace BatteryHealthReader {

std::optional<double> decodeTemperature(std::optional<std::int64_t> tenths)
{
    if (!tenths)
        return std::nullopt;
    const double celsius = double(*tenths) / 10.0;
    return celsius >= -20.0 && celsius <= 100.0 ? std::optional(celsius) : std::nullopt;
}

std::optional<std::int64_t> signedMilliamps(const PowerSupply& battery)
{
    std::optional<double> milliamps;
    // A current of 0 counts as given and does not lead to the fallback. There, 15,000,000 µW at
    // 12,000,000 µV gives 1250 mA; only the voltage must be positive, as it is the divisor.
    if (const auto current = battery.integer("current_now"))
        milliamps = double(*current) / 1000.0;
    else if (const auto power = battery.integer("power_now"), volts = positive(battery.integer("voltage_now")); power && volts)
        milliamps = double(*power) / double(*volts) * 1000.0;
    if (!milliamps)
        return std::nullopt;
    const auto status = battery.text("status");
    // The status sets the sign for these two states. In any other state the driver's own sign is
    // kept.
    if (status == "Discharging")
        milliamps = -std::abs(*milliamps);
    else if (status == "Charging")
        milliamps = std::abs(*milliamps);
    const std::int64_t value = std::llround(*milliamps);
    return std::llabs(value) <= 99'999 ? std::optional(value) : std::nullopt;
}

BatteryCondition resolveCondition(bool permanentFailure, const std::optional<std::string>& health,
                                  std::optional<std::int64_t> maximumCapacityPercent)
{
    // The order decides conflicts: a battery reported as "Good" is normal even at 60 % capacity,
    // because the percentage is consulted only when the text settles nothing.
    if (permanentFailure)
        return BatteryCondition::permanentFailure;
    if (health == "Good")
        return BatteryCondition::normal;
    if (health == "Unspecified failure" || health == "Over voltage" || health == "Over current")
        return BatteryCondition::serviceRecommended;
    if (!maximumCapacityPercent)
        return BatteryCondition::unknown;
    return *maximumCapacityPercent < 80 ? BatteryCondition::serviceRecommended : BatteryCondition::normal;
}

std::optional<BatteryHealth> parse(const PowerSupply& battery, std::optional<std::int64_t> adapterWatts)
{
    const auto figures = capacities(battery);
    BatteryHealth::Fields fields;
    fields.maximumCapacityPercent = capacityPercent(figures);
    fields.capacitySource = BatteryHealthSource::ioKit;
    // The kernel documents a cycle count of 0 as "not available".
    fields.cycleCount = positive(battery.integer("cycle_count"));
    fields.maxCapacityMah = figures ? figures->fullMah : std::nullopt;
    fields.designCapacityMah = figures ? figures->designMah : std::nullopt;
    fields.temperatureCelsius = decodeTemperature(battery.integer("temp"));
    // The check is repeated after rounding, since a reading under 500 µV becomes 0 mV and must not
    // be reported as a voltage.
    if (const auto microvolts = positive(battery.integer("voltage_now")))
        fields.voltageMillivolts = positive(std::llround(double(*microvolts) / 1000.0));
    fields.amperageMilliamps = signedMilliamps(battery);
    fields.adapterWatts = positive(adapterWatts);
    fields.permanentFailure = battery.text("health") == "Dead";
    fields.condition = resolveCondition(fields.permanentFailure, battery.text("health"), fields.maximumCapacityPercent);
    // Current and adapter watts alone are not enough to keep a record. The percentage needs no
    // test here, because having one always yields a condition other than unknown.
    if (!fields.cycleCount && !fields.maxCapacityMah && !fields.designCapacityMah && !fields.temperatureCelsius
        && !fields.voltageMillivolts && fields.condition == BatteryCondition::unknown)
        return std::nullopt;
    return BatteryHealth(fields);
}

} // namespace BatteryHealthReader
