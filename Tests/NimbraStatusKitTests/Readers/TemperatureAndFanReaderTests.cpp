/*
 * Reads temperatures and fan speeds from fixture machines that imitate the kernel's hwmon and
 * thermal zone folders. The naming rules are checked first on their own, then through the sensor
 * reader, whose list is passed to the summary that condenses it into CPU, GPU and SSD figures.
 * Small machines built inside the tests cover duplicate names, bad text and chips that appear
 * late. The fan reader works on the same trees and is checked for numbering and its upper limit.
 */
#include "NimbraCore/Models/Hardware/TemperatureSummary.h"
#include "NimbraStatusKit/Readers/HwmonCatalog.h"
#include "NimbraStatusKit/Readers/SmcFanReader.h"
#include "NimbraStatusKit/Readers/ThermalSensorReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

// Keeps the reader's order, so comparing with a list also checks the sorting.
QStringList names(const QList<TemperatureReading>& readings)
{
    QStringList list;
    for (const auto& reading : readings)
        list.append(reading.name);
    return list;
}

} // namespace

TEST(HwmonCatalog, NamesSayWhichComponentASensorBelongsTo)
{
    struct Case {
        const char* chip;
        int ordinal;
        // Empty when the chip gives its input no label.
        std::optional<QString> label;
        // Whether the input number is needed to tell unlabelled sensors apart: it appears in
        // "acpitz 3" but not in "Battery" or "GPU".
        bool several;
        const char* expected;
    };
    const Case cases[] = {
        {"coretemp", 1, "Package id 0", true, "CPU Package id 0"},
        {"k10temp", 1, "Tctl", true, "CPU Tctl"},
        {"amdgpu", 1, "junction", true, "GPU junction"},
        {"nouveau", 1, std::nullopt, false, "GPU"},
        {"nvme", 2, "Composite", true, "SSD 2 Composite"},
        {"BAT1", 1, std::nullopt, false, "Battery"},
        {"acpitz", 1, std::nullopt, true, "acpitz 3"},
        {"nct6798", 1, "CPUTIN", true, "nct6798 CPUTIN"},
    };
    // Input number 3 is passed for all rows, yet it shows just in the row that has no label and
    // several sensors.
    for (const Case& c : cases)
        EXPECT_EQ(HwmonCatalog::sensorName(c.chip, c.ordinal, c.label, 3, c.several), QString::fromUtf8(c.expected));
    // The ordinal counts zones of one type: 1 adds nothing and 2 is appended, as in "INT3400
    // Thermal 2".
    EXPECT_EQ(HwmonCatalog::zoneName("x86_pkg_temp", 1), QStringLiteral("CPU Package"));
    EXPECT_EQ(HwmonCatalog::zoneName("cpu-thermal", 1), QStringLiteral("CPU"));
    EXPECT_EQ(HwmonCatalog::zoneName("INT3400 Thermal", 2), QStringLiteral("INT3400 Thermal 2"));
}

TEST(ThermalSensorReader, ReadsEveryPlausibleSensorOfTheLaptopInNameOrder)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    // One reader serves both reads below, first for all sensors and then for the CPU's alone.
    ThermalSensorReader reader(laptop.sys());
    const auto all = reader.read(false);
    // The order ignores case: "acpitz" comes before "CPU", and "INT3400" before "iwlwifi_1".
    EXPECT_EQ(names(all), (QStringList{"acpitz", "CPU Core 0", "CPU Core 4", "CPU Core 8", "CPU Core 9", "CPU Package",
                                       "CPU Package id 0", "INT3400 Thermal", "iwlwifi_1", "SSD Composite",
                                       "SSD Sensor 1", "SSD Sensor 2", "thinkpad 1"}))
        << "zones the chips already show are left out, and -128 °C is no reading";
    const auto summary = TemperatureSummary::summarize(all);
    EXPECT_EQ(summary.cpu, 53.0);
    EXPECT_EQ(summary.ssd, 42.85);
    EXPECT_FALSE(summary.gpu);

    const QStringList cpu = names(reader.read(true));
    // Compared as sets, so the order of the CPU-only read is left open.
    EXPECT_EQ(QSet<QString>(cpu.begin(), cpu.end()),
              (QSet<QString>{"CPU Core 0", "CPU Core 4", "CPU Core 8", "CPU Core 9", "CPU Package", "CPU Package id 0"}));
}

TEST(ThermalSensorReader, TheDesktopsChipsGroupIntoCpuGpuAndSsd)
{
    const MachineFixture desktop(MachineTrees::amdDesktop);
    const auto all = ThermalSensorReader(desktop.sys()).read(false);
    // The second NVMe drive carries its number, and "SSD 2" sorts ahead of "SSD Composite" because
    // a digit comes before a letter.
    EXPECT_EQ(names(all), (QStringList{"CPU Tccd1", "CPU Tctl", "drivetemp", "GPU edge", "GPU junction", "GPU mem",
                                       "nct6798 CPUTIN", "nct6798 SYSTIN", "SSD 2 Composite", "SSD Composite"}));
    const auto summary = TemperatureSummary::summarize(all);
    EXPECT_EQ(summary.cpu, 61.25);
    EXPECT_EQ(summary.gpu, 52.0);
    EXPECT_EQ(summary.ssd, 44.85);
}

TEST(ThermalSensorReader, RepeatedNamesKeepTheHighestAndBrokenInputsAreSkipped)
{
    const MachineFixture machine([](const MachineTree& tree) {
        // Two inputs share the label "Core 0" at 41.5 and 43.0 °C, and the higher one is kept.
        // "warm" is no number, so Core 1 disappears entirely.
        tree.hwmon(0, "sys/devices/platform/coretemp.0", "coretemp",
                   {{"temp2_label", "Core 0"}, {"temp2_input", "41500"}, {"temp14_label", "Core 0"}, {"temp14_input", "43000"},
                    {"temp3_label", "Core 1"}, {"temp3_input", "warm"}, {"temp4_label", ""}, {"temp4_input", "39000"}});
        tree.hwmon(1, "sys/devices/platform/broken", "", {{"temp1_input", "50000"}});
        // A chip folder without any files must be passed over without stopping the search.
        tree.folder("sys/class/hwmon/hwmon2");
    });
    const auto all = ThermalSensorReader(machine.sys()).read(false);
    EXPECT_EQ(all, (QList<TemperatureReading>{{"CPU 4", 39.0}, {"CPU Core 0", 43.0}}))
        << "an empty label names the input by number; a chip without a name is not read";
}

TEST(ThermalSensorReader, AMachineWithoutSensorsFindsThemWhenTheyAppear)
{
    const MachineFixture bare(MachineTrees::bareMachine);
    // The same reader must be used for both reads, as the test is about what it remembers from the
    // first.
    ThermalSensorReader reader(bare.sys());
    EXPECT_TRUE(reader.read(false).isEmpty());
    // The chip is added to the tree while the reader exists, as when a driver loads. A reader that
    // kept its empty list would go on finding nothing.
    bare.tree.hwmon(0, "sys/devices/platform/coretemp.0", "coretemp", {{"temp1_label", "Package id 0"}, {"temp1_input", "45000"}});
    EXPECT_EQ(reader.read(true), (QList<TemperatureReading>{{"CPU Package id 0", 45.0}}))
        << "an empty read drops the sensor list, so a driver loaded later is found";
}

TEST(SmcFanReader, NumbersFansAcrossChipsAndSkipsUnreadableOnes)
{
    const MachineFixture desktop(MachineTrees::amdDesktop);
    // Numbers start at zero and follow the position, so the list jumps from 2 to 4. The fan at 0
    // is stopped but readable, so it is listed.
    EXPECT_EQ(SmcFanReader(desktop.sys()).read(), (QList<FanStatus>{FanStatus(0, 1180, 0, 3300), FanStatus(1, 0, 0),
                                                                     FanStatus(2, 1032, 200), FanStatus(4, 812)}))
        << "fan 3 reads garbage and keeps its number free";

    const MachineFixture laptop(MachineTrees::intelLaptop);
    EXPECT_EQ(SmcFanReader(laptop.sys()).read(), QList<FanStatus>{FanStatus(0, 2450)});
    const MachineFixture bare(MachineTrees::bareMachine);
    EXPECT_TRUE(SmcFanReader(bare.sys()).read().isEmpty());
}

TEST(SmcFanReader, ReadsAtMostEightFans)
{
    MachineTree::Attributes fans;
    // Twelve inputs with speeds 1001 to 1012, so a speed tells which input it came from.
    for (int fan = 1; fan <= 12; ++fan)
        fans.emplace_back("fan" + std::to_string(fan) + "_input", std::to_string(1000 + fan));
    const MachineFixture board([&](const MachineTree& tree) { tree.hwmon(0, "sys/devices/platform/it87.656", "it8688", fans); });
    const auto read = SmcFanReader(board.sys()).read();
    ASSERT_EQ(read.size(), 8);
    // The first eight are taken in number order. Sorted as text, fan10 to fan12 would come before
    // fan2 and the eighth speed would be 1005.
    EXPECT_EQ(read.back(), FanStatus(7, 1008));
}
