// The monitor's readers of kernel files and tool output, fed a few thousand mutations of real
// samples: none may crash or let an exception escape.
#include "TestSupport/InputMutator.h"
#include "TestSupport/MachineFixture.h"

#include "NimbraStatusKit/Readers/BatteryStatusReader.h"
#include "NimbraStatusKit/Readers/DiskIOReader.h"
#include "NimbraStatusKit/Readers/GpuStatsReader.h"
#include "NimbraStatusKit/Readers/SmcFanReader.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Each mutated input goes to all three parsers, whichever format it started from, so a parser also
// meets text meant for another. There are no expectations on the results: the test passes by
// reaching its end.
TEST(HostileReaderInput, DiskStatsAndDriveHealthReports)
{
    // Three row shapes: 17 counters after the name, then 15, then 11, and in the last row a name
    // that holds a slash.
    const QByteArray diskstats = "   8       0 sda 4000 12 120000 900 3000 40 96000 1200 0 1500 2100 0 0 0 0 10 30\n"
                                 "   8       1 sda1 3900 12 119000 890 2990 40 95000 1190 0 1490 2080 0 0 0 0\n"
                                 " 104 0 cciss/c0d0 5 0 10 0 6 0 20 0 0 0 0\n";
    // The written count is a JSON string where its neighbours are numbers, and 36,028,797,018,964
    // units of 512,000 bytes pass 64 bits.
    const QByteArray report = R"({"smartctl": {"exit_status": 0}, "model_name": "Model", "firmware_version": "FW1",
        "nvme_smart_health_information_log": {"critical_warning": 2, "temperature": 41, "available_spare": 100,
        "available_spare_threshold": 10, "percentage_used": 81, "data_units_read": 1000,
        "data_units_written": "36028797018964", "power_cycles": 12, "power_on_hours": 3000, "unsafe_shutdowns": 4,
        "media_errors": 0, "num_err_log_entries": 7}})";
    // A binary log page: bytes 1 and 2 hold 0x013B, low byte first, which is 315 K or 42 °C, and
    // byte 5 holds 81 % used.
    QByteArray page(512, '\0');
    page[1] = char(0x3b);
    page[2] = char(0x01);
    page[5] = char(81);
    // The view is given its size because the page sample is full of zero bytes, where a plain C
    // string would end.
    feedMutations({diskstats, report, page}, 3000, [](const QByteArray& text) {
        (void)DiskIOReader::parse(std::string_view(text.constData(), std::size_t(text.size())));
        (void)SsdHealthReader::parseSmartctlReport(text, std::nullopt, std::nullopt, true);
        (void)SsdHealthReader::parseSmartLog(text, QStringLiteral("Model"), std::nullopt, true);
    });
}

// One attribute rewritten in a number form the kernel never writes: the figure it gave is gone,
// as when the file is missing, and nothing close to it is shown instead.
TEST(HostileReaderInput, AnAttributeInAFormTheKernelNeverWritesGivesNoFigure)
{
    const std::string battery = "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0/";
    const std::string card = "sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/0000:0c:00.0/0000:0d:00.0/";
    // Folds "no battery status" and "status without health" into one empty optional, so a probe
    // needs a single test.
    const auto health = [](const FileURL& sys) {
        const auto status = BatteryStatusReader(sys).read(true);
        return status && status->health() ? *status->health() : std::optional<BatteryHealth>();
    };
    const struct {
        void (*machine)(const MachineTree&);
        std::string file;
        const char* written;
        // Tells whether the figure can be read. A bad busy percentage takes the whole GPU reading
        // away, while bad memory or power text must leave the rest of the reading in place.
        std::function<bool(const FileURL&)> figure;
    } cases[] = {
        {MachineTrees::intelLaptop, battery + "cycle_count", "+312",
         [&](const FileURL& sys) { return health(sys) && health(sys)->cycleCount(); }},
        {MachineTrees::intelLaptop, battery + "voltage_now", "+16912000",
         [&](const FileURL& sys) { return health(sys) && health(sys)->voltageMillivolts(); }},
        {MachineTrees::intelLaptop, battery + "power_now", "+14320000",
         [](const FileURL& sys) { return BatteryStatusReader(sys).read(false)->minutesRemaining().has_value(); }},
        {MachineTrees::intelLaptop, "sys/devices/platform/thinkpad_hwmon/hwmon/hwmon5/fan1_input", "+2450",
         [](const FileURL& sys) { return !SmcFanReader(sys).read().isEmpty(); }},
        {MachineTrees::amdDesktop, card + "gpu_busy_percent", "+23",
         [](const FileURL& sys) { return GpuStatsReader(sys).read().has_value(); }},
        {MachineTrees::amdDesktop, card + "mem_info_vram_used", "-1",
         [](const FileURL& sys) { return GpuStatsReader(sys).read()->memoryInUseBytes().has_value(); }},
        {MachineTrees::amdDesktop, card + "mem_info_vram_used", "+2147483648",
         [](const FileURL& sys) { return GpuStatsReader(sys).read()->memoryInUseBytes().has_value(); }},
    };
    for (const auto& c : cases) {
        const MachineFixture machine(c.machine);
        // Without this check a wrong path in the table would pass below, since a missing file
        // gives no figure either.
        EXPECT_TRUE(c.figure(machine.sys())) << c.file << " as the kernel writes it";
        // The probe builds a new reader for each call, so the second answer comes from the
        // rewritten file and not from an earlier read.
        machine.tree.file(c.file, std::string(c.written) + "\n");
        EXPECT_FALSE(c.figure(machine.sys())) << c.file << ": " << c.written;
    }

    const std::string sda = "   8       0 sda 4000 12 120000 900 3000 40 96000 1200 0 1500 2100 0 0 0 0 10 30\n";
    EXPECT_EQ(DiskIOReader::parse(sda).size(), 1u);
    // The sixth column, sectors read, with a plus sign, a minus sign and an exponent.
    for (const char* sectors : {"+120000", "-120000", "1.2e5"}) {
        std::string line = sda;
        // The first "120000" in the row is that column, and each round starts from an unchanged
        // copy.
        line.replace(line.find("120000"), 6, sectors);
        // One bad column drops the whole row; the disk is not listed with a zero or a shortened
        // number.
        EXPECT_TRUE(DiskIOReader::parse(line).empty()) << line;
    }
}
