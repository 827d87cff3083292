/*
 * Checks SSD health along its two sources: the NVMe log page, and smartctl's JSON report when the
 * page cannot be had. The parsers are called directly with built pages and report text. The full
 * read runs over a fixture machine, with ScriptedDrives standing in for the device command, the
 * pause between attempts and the process runner. The scripts must be filled in before a read, and
 * the recorded attempts, pauses and runs then show which path the reader took.
 */
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraStatusKit/Readers/SsdHealthReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>

namespace {

// What a counter shows once its true value no longer fits in 64 bits: it stops at the top and does
// not wrap round to a small number.
constexpr std::uint64_t largest = UINT64_MAX;

// Writes the value low byte first, as the log page stores it: 298 is 0x012A, so offset 1 gets 0x2A
// and offset 2 gets 0x01. The caller keeps offset + width inside the page.
void put(QByteArray& page, int offset, std::uint64_t value, int width = 8)
{
    // The page's large counters are 16 bytes wide. The default width fills the low half and leaves
    // the high half, at offset + 8, as it was.
    for (int i = 0; i < width; ++i)
        page[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A full page with no warning set: byte 0, the critical warning, stays zero. Tests change single
// fields of a fresh copy, so their other values are the ones given here.
QByteArray healthyPage()
{
    QByteArray page(512, '\0');
    put(page, 1, 298, 2); // 25 °C
    page[3] = 100;
    page[4] = 10;
    page[5] = 3;
    // Two data units read, and four written at offset 48; both are counted in thousands of
    // 512-byte blocks.
    put(page, 32, 2);
    put(page, 48, 4);
    put(page, 112, 1200);
    put(page, 128, 8760);
    put(page, 144, 37);
    return page;
}

// The model is padded with a blank and a newline on purpose, so each parse also has to trim it.
std::optional<SsdHealth> parse(const QByteArray& page)
{
    return SsdHealthReader::parseSmartLog(page, QStringLiteral(" Model \n"), QStringLiteral("FW1"), true);
}

// A reader over a machine tree whose log-page answers and smartctl runs a test scripts.
struct ScriptedDrives {
    // The callbacks hold this object's address, so it must stay in place and outlive the readers
    // made from its options.
    explicit ScriptedDrives(const MachineFixture& machine)
    {
        options.roots = machine.roots();
        options.logPage = [this](const FileURL& node) {
            attempts.push_back(node.lastComponent());
            // Looking up a drive nobody scripted creates an empty queue, which leads to the
            // refusal below.
            auto& queue = answers[node.lastComponent()];
            // A drive with no answers left is refused with EACCES, an error the reader does not
            // retry. A test that scripts nothing therefore goes straight on to the next source.
            if (queue.empty())
                return SsdHealthReader::LogPageAttempt{std::nullopt, EACCES};
            // Answers are used up from the front, so a test lists them in the order the attempts
            // will see them.
            auto answer = queue.front();
            queue.erase(queue.begin());
            return answer;
        };
        // The pause is noted and not slept, so the retry tests take no real time.
        options.pause = [this](std::chrono::milliseconds pause) { pauses.push_back(pause); };
        // The output is looked up at each run, so a test can change it between two reads.
        options.runner = [this](const ProcessRunOptions& run, std::stop_token) {
            runs.push_back(run);
            return smartctlOutput;
        };
    }

    SsdHealthReader::Options options;
    std::map<QString, std::vector<SsdHealthReader::LogPageAttempt>> answers;
    QStringList attempts;
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<ProcessRunOptions> runs;
    // Exit status 2 with no output is smartctl's sign that the device could not be opened.
    ProcessOutput smartctlOutput{2, {}, {}};
};

// A complete report whose written count is a quoted string; times 512,000 it comes to
// 18,446,744,073,709,568,000, just above the 64-bit limit.
const char* const smartctlReport = R"({
  "json_format_version": [1, 0],
  "smartctl": {"exit_status": 0},
  "device": {"name": "/dev/nvme0", "type": "nvme", "protocol": "NVMe"},
  "model_name": "Report Model",
  "firmware_version": "RPT1",
  "nvme_smart_health_information_log": {
    "critical_warning": 2, "temperature": 41, "available_spare": 100, "available_spare_threshold": 10,
    "percentage_used": 81, "data_units_read": 1000, "data_units_written": "36028797018964",
    "power_cycles": 12, "power_on_hours": 3000, "unsafe_shutdowns": 4, "media_errors": 0,
    "num_err_log_entries": 7
  }
})";

} // namespace

TEST(SsdHealthReader, ParsesTheHealthLogPage)
{
    // The last counter needed, the error log entries, is 16 bytes long and ends at byte 191, so
    // 192 bytes are enough and 191 are not.
    EXPECT_FALSE(parse(QByteArray(191, '\0'))) << "shorter than the fields it needs";
    const auto health = parse(healthyPage().left(192));
    ASSERT_TRUE(health);
    EXPECT_EQ(health->model(), QStringLiteral("Model"));
    EXPECT_EQ(health->firmwareRevision(), QStringLiteral("FW1"));
    // 298 K less 273.
    EXPECT_EQ(health->temperatureCelsius(), 25);
    EXPECT_EQ(health->availableSpareThresholdPercent(), 10);
    EXPECT_EQ(health->percentageUsed(), 3);
    EXPECT_EQ(health->bytesRead(), 1'024'000u) << "two data units of 1,000 blocks of 512 bytes";
    EXPECT_EQ(health->bytesWritten(), 2'048'000u);
    EXPECT_EQ(health->powerCycles(), 1200u);
    EXPECT_EQ(health->powerOnHours(), 8760u);
    EXPECT_EQ(health->unsafeShutdowns(), 37u);
    EXPECT_EQ(health->level(), HardwareHealthLevel::healthy);
}

TEST(SsdHealthReader, TemperaturesOutsideTheDrivesRangeAndHugeCountersAreHandled)
{
    // Both ends of the range are included: 233 K gives -40 °C and 423 K gives 150 °C, while one
    // kelvin further out gives no temperature. Zero means the same.
    for (const auto& [kelvin, celsius] : std::vector<std::pair<int, std::optional<std::int64_t>>>{
             {0, std::nullopt}, {232, std::nullopt}, {233, -40}, {423, 150}, {424, std::nullopt}}) {
        QByteArray page = healthyPage();
        put(page, 1, std::uint64_t(kelvin), 2);
        EXPECT_EQ(parse(page)->temperatureCelsius(), celsius) << kelvin << " K";
    }
    QByteArray page = healthyPage();
    put(page, 40, 1);                      // data units read: high half in use
    put(page, 48, 36'028'797'018'964ULL);  // the first count whose bytes overflow 64 bits
    put(page, 168, 1);                     // media errors: high half in use
    page[3] = char(0x7F);
    // 0xC8 is 200. Read as a signed char it would be -56, so the byte has to be taken as unsigned.
    page[5] = char(0xC8);
    const auto health = parse(page);
    // The low half still holds 2 units, but any bit in the high half puts the count past 64 bits.
    EXPECT_EQ(health->bytesRead(), largest);
    EXPECT_EQ(health->bytesWritten(), largest);
    EXPECT_EQ(health->mediaErrors(), largest);
    EXPECT_EQ(health->availableSparePercent(), 100) << "127 % is no more than all";
    EXPECT_EQ(health->percentageUsed(), 200) << "wear may pass 100 %";
    // A model of blanks becomes no model, not an empty string.
    EXPECT_FALSE(SsdHealthReader::parseSmartLog(healthyPage(), QStringLiteral("   "), std::nullopt, true)->model());
}

TEST(SsdHealthReader, TheInternalDriveWinsAndAnExternalOneIsTheFallback)
{
    // The desktop has two drives: nvme0 is internal and nvme1 sits behind a removable link.
    const MachineFixture desktop(MachineTrees::amdDesktop);
    ScriptedDrives drives(desktop);
    // Both drives would answer, so the choice below rests on where they sit and not on which one
    // can be read.
    drives.answers["nvme0"] = {{healthyPage(), 0}};
    drives.answers["nvme1"] = {{healthyPage(), 0}};
    auto health = SsdHealthReader(drives.options).read();
    ASSERT_TRUE(health);
    EXPECT_TRUE(health->isInternal());
    EXPECT_EQ(health->model(), QStringLiteral("Fast Drive 2TB"));
    EXPECT_EQ(health->firmwareRevision(), QStringLiteral("P9CR30A"));
    EXPECT_EQ(drives.attempts, QStringList{"nvme0"}) << "the search stops at the internal drive";

    // nvme0 has no script and is refused, so the search goes on to nvme1.
    ScriptedDrives externalOnly(desktop);
    externalOnly.answers["nvme1"] = {{healthyPage(), 0}};
    health = SsdHealthReader(externalOnly.options).read();
    ASSERT_TRUE(health);
    EXPECT_FALSE(health->isInternal()) << "the drive behind a removable link";
    EXPECT_FALSE(health->model()) << "a blank model";
}

TEST(SsdHealthReader, OnlyABusyDriverIsAskedAgain)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    ScriptedDrives busy(laptop);
    // One busy answer, then the page: a single 20 ms pause lies between them.
    busy.answers["nvme0"] = {{std::nullopt, EAGAIN}, {healthyPage(), 0}};
    EXPECT_TRUE(SsdHealthReader(busy.options).read());
    EXPECT_EQ(busy.pauses, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(20)});

    ScriptedDrives stuck(laptop);
    // The fourth answer is a good page. A reader that asked once more than allowed would return it
    // and fail the test.
    stuck.answers["nvme0"] = {{std::nullopt, EAGAIN}, {std::nullopt, EAGAIN}, {std::nullopt, EAGAIN}, {healthyPage(), 0}};
    EXPECT_FALSE(SsdHealthReader(stuck.options).read());
    EXPECT_EQ(stuck.attempts.size(), 3) << "three attempts, two pauses";
    EXPECT_EQ(stuck.pauses.size(), 2u);

    ScriptedDrives refused(laptop);
    EXPECT_FALSE(SsdHealthReader(refused.options).read());
    EXPECT_EQ(refused.attempts.size(), 1) << "no permission: not asked again";
    EXPECT_TRUE(refused.runs.empty()) << "smartctl is not installed here";
}

TEST(SsdHealthReader, FallsBackToSmartctlsReport)
{
    MachineFixture laptop(MachineTrees::intelLaptop);
    laptop.tree.file("usr/sbin/smartctl", "#!/bin/sh\n");
    // The execute bit decides whether a candidate is used. The other file is listed first below,
    // so it must be passed over to reach this one.
    laptop.home.setMode("usr/sbin/smartctl", 0755);
    laptop.tree.file("usr/sbin/not-executable", "");
    // Nothing is scripted for the drives, so every log page attempt in this test is refused and
    // control passes to smartctl.
    ScriptedDrives drives(laptop);
    drives.options.smartctlCandidates = {laptop.home.url("usr/sbin/not-executable"), laptop.home.url("usr/sbin/smartctl")};

    EXPECT_FALSE(SsdHealthReader(drives.options).read()) << "smartctl could not open the device either";
    ASSERT_EQ(drives.runs.size(), 1u);
    EXPECT_EQ(drives.runs[0].executableURL, laptop.home.url("usr/sbin/smartctl"));
    // The device path is built from the fixture's own dev folder and names the controller node,
    // not a namespace such as nvme0n1.
    EXPECT_EQ(drives.runs[0].arguments,
              (std::vector<std::string>{"--json", "--info", "--attributes", laptop.roots().dev.native() + "/nvme0"}));

    // The process exits with 4 while the report inside says 0; the reader must judge by the report
    // it got.
    drives.smartctlOutput = {4, QString::fromUtf8(smartctlReport), {}};
    const auto health = SsdHealthReader(drives.options).read();
    ASSERT_TRUE(health) << "exit bit 2 only says a command failed; the report stands";
    EXPECT_EQ(health->model(), QStringLiteral("KV NVMe 1TB")) << "the kernel's identity first";
    EXPECT_EQ(health->criticalWarning(), 2);
    EXPECT_EQ(health->temperatureCelsius(), 41);
    EXPECT_EQ(health->bytesRead(), 512'000'000u);
    EXPECT_EQ(health->bytesWritten(), largest);
    EXPECT_EQ(health->errorLogEntries(), 7u);
    EXPECT_EQ(health->level(), HardwareHealthLevel::critical);

    // With no identity from the kernel, the report's own model and firmware fill in.
    const auto reportOnly = SsdHealthReader::parseSmartctlReport(smartctlReport, std::nullopt, std::nullopt, false);
    EXPECT_EQ(reportOnly->model(), QStringLiteral("Report Model"));
    EXPECT_EQ(reportOnly->firmwareRevision(), QStringLiteral("RPT1"));
    // Well-formed JSON without the health log is treated like text that is not JSON: no record.
    EXPECT_FALSE(SsdHealthReader::parseSmartctlReport("{\"smartctl\": {}}", std::nullopt, std::nullopt, true));
    EXPECT_FALSE(SsdHealthReader::parseSmartctlReport("not json", std::nullopt, std::nullopt, true));

    // The runner throws here, and read() has to turn that into an empty result and not let it out.
    drives.options.runner = [](const ProcessRunOptions& run, std::stop_token) -> ProcessOutput {
        throw ProcessRunnerError::timedOut(run.executableURL.path(), 5);
    };
    EXPECT_FALSE(SsdHealthReader(drives.options).read()) << "a tool that hangs gives no record";
}

TEST(SsdHealthReader, TheLiveAdminCommandRefusesWhatIsNotADevice)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    // The fixture has an entry of this name, but it is no device node, hence ENODEV. The absent
    // nvme9 gives ENOENT, so the two failures stay apart.
    const auto file = SsdHealthReader::readLogPageLive(laptop.roots().dev.appendingNative("nvme0"));
    EXPECT_FALSE(file.bytes);
    EXPECT_EQ(file.error, ENODEV);
    EXPECT_EQ(SsdHealthReader::readLogPageLive(laptop.roots().dev.appendingNative("nvme9")).error, ENOENT);
}
