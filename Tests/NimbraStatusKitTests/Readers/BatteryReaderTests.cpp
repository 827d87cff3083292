#include "NimbraStatusKit/Readers/BatteryHealthReader.h"
#include "NimbraStatusKit/Readers/BatteryStatusReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

namespace {

const std::string bat0 = "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0";
const std::string ac = "sys/devices/LNXSYSTM:00/LNXSYBUS:00/ACPI0003:00/power_supply/AC";

PowerSupply battery(std::map<std::string, std::string> attributes)
{
    attributes.emplace("type", "Battery");
    return {"BAT0", std::move(attributes)};
}

} // namespace

TEST(BatteryStatusReader, ReadsTheLaptopBatteryOnCharge)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const BatteryStatusReader reader(laptop.sys());
    const auto status = reader.read(true);
    ASSERT_TRUE(status);
    EXPECT_DOUBLE_EQ(status->fraction(), 0.76);
    EXPECT_TRUE(status->isCharging());
    EXPECT_TRUE(status->isPluggedIn());
    EXPECT_EQ(status->minutesRemaining(), 51) << "12.3 Wh missing at 14.3 W";
    ASSERT_TRUE(status->health());
    const BatteryHealth& health = *status->health();
    EXPECT_EQ(health.maximumCapacityPercent(), 90);
    EXPECT_EQ(health.capacitySource(), BatteryHealthSource::ioKit);
    EXPECT_EQ(health.cycleCount(), 312);
    EXPECT_EQ(health.maxCapacityMah(), 3314) << "51.3 Wh at the design's 15.48 V";
    EXPECT_EQ(health.designCapacityMah(), 3682);
    EXPECT_EQ(health.voltageMillivolts(), 16912);
    EXPECT_EQ(health.amperageMilliamps(), 847) << "from the power, positive while charging";
    EXPECT_EQ(health.adapterWatts(), 65) << "the USB-C source's 20 V at 3.25 A";
    EXPECT_EQ(health.condition(), BatteryCondition::normal);
    EXPECT_FALSE(health.temperatureCelsius());

    EXPECT_FALSE(reader.read(false)->health());
}

TEST(BatteryStatusReader, PeripheralsAdaptersAndDesktopsGiveNoBattery)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    laptop.tree.remove("sys/class/power_supply/BAT0");
    EXPECT_FALSE(BatteryStatusReader(laptop.sys()).read(true)) << "the mouse's battery is not the machine's";

    const MachineFixture desktop(MachineTrees::amdDesktop);
    EXPECT_FALSE(BatteryStatusReader(desktop.sys()).read(true));
    const MachineFixture bare(MachineTrees::bareMachine);
    EXPECT_FALSE(BatteryStatusReader(bare.sys()).read(true));
}

TEST(BatteryStatusReader, DischargingAndBrokenFigures)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    laptop.tree.file(bat0 + "/status", "Discharging\n");
    laptop.tree.file(ac + "/online", "0\n");
    laptop.tree.file("sys/devices/platform/USBC000:00/power_supply/ucsi-source-psy-USBC000:001/online", "0\n");
    const BatteryStatusReader reader(laptop.sys());
    auto status = reader.read(true);
    ASSERT_TRUE(status);
    EXPECT_FALSE(status->isPluggedIn());
    EXPECT_EQ(status->minutesRemaining(), 163) << "39.0 Wh left at 14.3 W";
    EXPECT_EQ(status->health()->amperageMilliamps(), -847);
    EXPECT_FALSE(status->health()->adapterWatts());

    laptop.tree.file(bat0 + "/capacity", "\n");
    EXPECT_DOUBLE_EQ(reader.read(false)->fraction(), 38'988'000.0 / 51'300'000.0) << "energy now over full";
    laptop.tree.file(bat0 + "/energy_now", "lots\n");
    EXPECT_FALSE(reader.read(false)) << "a battery that states no charge is skipped";
    laptop.tree.file(bat0 + "/capacity", "120\n");
    EXPECT_DOUBLE_EQ(reader.read(false)->fraction(), 1.0);
}

TEST(BatteryStatusReader, MinutesComeFromTheDriverOrTheRate)
{
    struct Case {
        std::map<std::string, std::string> attributes;
        std::optional<std::int64_t> minutes;
        const char* why;
    };
    const Case cases[] = {
        {{{"status", "Discharging"}, {"time_to_empty_now", "5400"}}, 90, "the driver's own estimate"},
        {{{"status", "Discharging"}, {"time_to_empty_now", "-1"}}, std::nullopt, "no estimate"},
        {{{"status", "Discharging"}, {"time_to_empty_now", "0"}}, std::nullopt, "below a minute"},
        {{{"status", "Discharging"}, {"time_to_empty_now", "60"}}, 1, "one minute"},
        {{{"status", "Discharging"}, {"charge_now", "2000000"}, {"current_now", "-1000000"}}, 120, "charge over current"},
        {{{"status", "Discharging"}, {"energy_now", "40000000"}, {"power_now", "1"}}, std::nullopt, "a rate near zero"},
        {{{"status", "Full"}, {"energy_now", "40000000"}, {"power_now", "0"}}, std::nullopt, "neither filling nor draining"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryStatusReader::minutesRemaining(battery(c.attributes)), c.minutes) << c.why;
}

TEST(BatteryHealthReader, ConditionAndFiguresFromTheRegisters)
{
    const auto charge = BatteryHealthReader::parse(
        battery({{"charge_full", "4500000"}, {"charge_full_design", "5000000"}, {"cycle_count", "0"}, {"temp", "301"}}), {});
    ASSERT_TRUE(charge);
    EXPECT_EQ(charge->maximumCapacityPercent(), 90);
    EXPECT_EQ(charge->maxCapacityMah(), 4500);
    EXPECT_EQ(charge->designCapacityMah(), 5000);
    EXPECT_FALSE(charge->cycleCount()) << "the kernel says 0 cycles means unknown";
    EXPECT_DOUBLE_EQ(*charge->temperatureCelsius(), 30.1);

    EXPECT_EQ(BatteryHealthReader::parse(battery({{"charge_full", "5300000"}, {"charge_full_design", "5000000"}}), {})
                  ->maximumCapacityPercent(),
              100);
    EXPECT_EQ(BatteryHealthReader::parse(battery({{"energy_full", "39500000"}, {"energy_full_design", "50000000"}}), {})
                  ->condition(),
              BatteryCondition::serviceRecommended)
        << "79 %";

    const auto dead = BatteryHealthReader::parse(battery({{"health", "Dead"}}), {});
    ASSERT_TRUE(dead);
    EXPECT_TRUE(dead->permanentFailure());
    EXPECT_EQ(dead->condition(), BatteryCondition::permanentFailure);
    EXPECT_FALSE(BatteryHealthReader::parse(battery({{"health", "Unknown"}, {"status", "Full"}}), {}))
        << "nothing known about its health";

    EXPECT_EQ(BatteryHealthReader::resolveCondition(false, "Good", 60), BatteryCondition::normal);
    EXPECT_EQ(BatteryHealthReader::resolveCondition(false, "Over voltage", 95), BatteryCondition::serviceRecommended);
    EXPECT_EQ(BatteryHealthReader::resolveCondition(false, "Overheat", 95), BatteryCondition::normal)
        << "a passing state, not a verdict on the battery";
    EXPECT_EQ(BatteryHealthReader::resolveCondition(false, std::nullopt, std::nullopt), BatteryCondition::unknown);

    EXPECT_EQ(BatteryHealthReader::decodeTemperature(1200), std::nullopt);
    EXPECT_EQ(BatteryHealthReader::decodeTemperature(-250), std::nullopt);
    EXPECT_EQ(BatteryHealthReader::signedMilliamps(battery({{"status", "Discharging"}, {"current_now", "1500000"}})), -1500)
        << "drivers that report discharge as a positive current";
    EXPECT_EQ(BatteryHealthReader::signedMilliamps(battery({{"current_now", "-1500000"}})), -1500);
    EXPECT_FALSE(BatteryHealthReader::signedMilliamps(battery({{"current_now", "150000000"}})));
}
