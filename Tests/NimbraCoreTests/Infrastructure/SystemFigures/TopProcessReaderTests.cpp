/*
 * Checks the way from a process's stat line to a ranked list: parsing, completing the name,
 * ranking, and measuring CPU shares between two readings. Memory order needs one reading. CPU
 * order compares with the reader's previous reading, and when there is none, or no time has passed
 * since, it calls the wait function and reads again. The tests use that function to change the
 * tree in the middle of a measurement.
 */
#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

using Order = TopProcessReader::Order;

// Fixed values for the clock and page size keep the expected numbers the same on every machine. A
// call to wait fails the test but returns true, so the reading still finishes; tests that expect a
// pause replace the function.
TopProcessReader::Options fixtureOptions(const MachineFixture& machine)
{
    TopProcessReader::Options options;
    options.procRoot = machine.roots().proc;
    options.ticksPerSecond = 100;
    options.pageSize = 4096;
    options.wait = [](auto, auto) -> bool { ADD_FAILURE() << "no wait expected"; return true; };
    return options;
}

std::vector<std::int32_t> pids(const std::vector<TopProcess>& processes)
{
    std::vector<std::int32_t> ids;
    for (const auto& process : processes)
        ids.push_back(process.pid);
    return ids;
}

} // namespace

TEST(TopProcessReader, ParsesStatLinesWhateverTheCommandHolds)
{
    // The command itself holds parentheses and spaces, so it reaches to the last closing
    // parenthesis and not the first. The CPU ticks are the sum of user and system time, 7 + 3.
    const auto line = TopProcessReader::parseStat(MachineTree::statLine(3011, "a (b) c", 7, 3, 120000, 256));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->pid, 3011);
    EXPECT_EQ(line->command, "a (b) c");
    EXPECT_EQ(line->cpuTicks, 10u);
    EXPECT_EQ(line->startTicks, 120000u);
    EXPECT_EQ(line->residentPages, 256u);

    // The line ends right after the resident pages, the last field needed, and is complete. Its -1
    // is in a field that isn't used, so a negative number there does no harm.
    EXPECT_TRUE(TopProcessReader::parseStat("12 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 9"));
    // Cut off, not a stat line, or a number in a form the kernel never writes.
    for (const char* broken : {"", "3012 (cut", "12 (x) S 1 2", "x (y) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 9",
                               "-4 (neg) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 9",
                               "+12 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 9",
                               "12 (x) S 1 1 1 0 -1 0 0 0 0 0 +1 1 0 0 20 0 1 0 5 9 9",
                               "12 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 +5 9 9",
                               "12 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 -9",
                               "12 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 5 9 +9"})
        EXPECT_FALSE(TopProcessReader::parseStat(broken)) << broken;
}

TEST(TopProcessReader, RanksStablyWithTheLowerPidFirstOnTies)
{
    // The input has pid 312 before 88 with equal CPU shares, so keeping the input order would fail
    // the first check.
    const std::vector<TopProcess> processes = {
        {312, "Xwayland", 12.5, 49'356'800}, {88, "kswapd0", 12.5, 122'880'000}, {945, "Web Content (GPU)", 0.0, 2'150'400}};
    EXPECT_EQ(pids(TopProcessReader::top(processes, Order::cpu, 5)), (std::vector<std::int32_t>{88, 312, 945}));
    EXPECT_EQ(pids(TopProcessReader::top(processes, Order::memory, 2)), (std::vector<std::int32_t>{88, 312}));
    // A limit of zero or below gives an empty list.
    EXPECT_TRUE(TopProcessReader::top(processes, Order::cpu, 0).empty());
    EXPECT_TRUE(TopProcessReader::top(processes, Order::cpu, -3).empty());
}

TEST(TopProcessReader, CompletesCommandNamesTheKernelCutOff)
{
    // The explicit length of 48 keeps the zero bytes that separate the arguments; without it the
    // string would end at the first one. The kernel keeps 15 characters of a name, so a name of
    // that length is completed when the program's file name begins with it.
    const std::string calendar("/usr/libexec/gnome-shell-calendar-server\0--flag\0", 48);
    EXPECT_EQ(TopProcessReader::displayName("gnome-shell-cal", calendar), QStringLiteral("gnome-shell-calendar-server"));
    EXPECT_EQ(TopProcessReader::displayName("Isolated Web Co", std::string("/usr/lib/firefox-esr/firefox-esr\0", 33)),
              QStringLiteral("Isolated Web Co")) << "a name the program chose itself stays";
    // At four characters the name can't have been cut, even though the file name begins with it.
    EXPECT_EQ(TopProcessReader::displayName("bash", "/usr/bin/bash-wrapper"), QStringLiteral("bash")) << "not cut off";
    EXPECT_EQ(TopProcessReader::displayName("kworker/0:1-eve", ""), QStringLiteral("kworker/0:1-eve"));
}

TEST(TopProcessReader, MemoryOrderNeedsNoWaitAndNamesComeComplete)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    TopProcessReader reader(fixtureOptions(laptop));
    const auto top = reader.read(Order::memory, 3);
    ASSERT_EQ(top.size(), 3u);
    // The size is pages times page size, 419'430'400 bytes. The share is 0.0 because memory order
    // measures none.
    EXPECT_EQ(top[0], (TopProcess{2210, "Isolated Web Co", 0.0, 102'400LL * 4096}));
    EXPECT_EQ(top[1].name, QStringLiteral("gnome-shell-calendar-server"));
    EXPECT_EQ(top[2].name, QStringLiteral("systemd"));
}

TEST(TopProcessReader, CpuSharesAreMeasuredBetweenTwoReadings)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    auto options = fixtureOptions(laptop);
    std::vector<std::chrono::milliseconds> waits;
    // The wait function holds this by reference, so a new function assigned later takes effect in
    // a reader that already exists.
    std::function<void()> duringWait;
    options.wait = [&](std::chrono::milliseconds pause, std::stop_token) {
        waits.push_back(pause);
        duringWait();
        return true;
    };
    TopProcessReader reader(options);
    duringWait = [&] {
        // Process 812 gains 100 user and 53 system ticks. Process 5000 started at tick 35'073'600,
        // which is 350'736.00 seconds and after the first reading at 350'735.47, so all its 30
        // ticks fall within the interval.
        laptop.tree.file("proc/uptime", "350737.00 0\n"); // 1.53 s later
        laptop.tree.process(812, "tmux: server", 130 + 100, 71 + 53, 2100, 1180, "");
        laptop.tree.process(5000, "cc1plus", 30, 0, 35'073'600, 5000, ""); // started meanwhile
    };
    auto top = reader.read(Order::cpu, 2);
    EXPECT_EQ(waits, std::vector{options.primingInterval}) << "the first CPU reading watches the processes a while";
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].pid, 812);
    EXPECT_NEAR(top[0].cpuPercent, 100.0, 1e-6) << "153 ticks in 1.53 s at 100 ticks a second is one core";
    EXPECT_EQ(top[1].pid, 5000);
    EXPECT_NEAR(top[1].cpuPercent, 30.0 / 153.0 * 100.0, 1e-6);

    laptop.tree.file("proc/uptime", "350739.00 0\n");
    // 400 more ticks in 2 seconds are 200 a second, twice what one core provides.
    laptop.tree.process(2210, "Isolated Web Co", 90215 + 400, 10422, 91004, 102400, "");
    top = reader.read(Order::cpu, 1);
    EXPECT_EQ(waits.size(), 1u) << "a baseline of two seconds ago is used at once";
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].pid, 2210);
    EXPECT_NEAR(top[0].cpuPercent, 200.0, 1e-6) << "two cores' worth: shares above 100 occur";

    (void)reader.read(Order::memory, 5);
    // The uptime still stands at 350'739.00 when the next CPU reading begins, so it has to wait;
    // 25 ticks in the half second added here are 50 percent.
    duringWait = [&] {
        laptop.tree.file("proc/uptime", "350739.50 0\n");
        laptop.tree.process(812, "tmux: server", 230 + 25, 124, 2100, 1180, "");
    };
    top = reader.read(Order::cpu, 1);
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_EQ(waits[1], options.primingInterval) << "no time has passed since the last reading";
    ASSERT_EQ(top.size(), 1u);
    EXPECT_EQ(top[0].pid, 812);
    EXPECT_NEAR(top[0].cpuPercent, 50.0, 1e-6);
}

TEST(TopProcessReader, StopOrAMissingTreeGivesAnEmptyList)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    auto options = fixtureOptions(laptop);
    std::stop_source stop;
    // Returning false reports that the pause was cut short. The reader then gives an empty list
    // instead of shares measured over an unfinished interval.
    options.wait = [&](std::chrono::milliseconds, std::stop_token) {
        stop.request_stop();
        return false;
    };
    TopProcessReader reader(options);
    EXPECT_TRUE(reader.read(Order::cpu, 5, stop.get_token()).empty());

    // Memory order calls no wait, so the empty list below comes from the missing folder alone.
    options.procRoot = laptop.home.url("missing");
    EXPECT_TRUE(TopProcessReader(options).read(Order::memory, 5).empty());
}

TEST(TopProcessReader, LiveReadingsOfThisMachineArePlausible)
{
    TopProcessReader::Options options;
    // Keeps the pause short, since this test really waits when one is needed.
    options.primingInterval = std::chrono::milliseconds(100);
    TopProcessReader reader(options);
    const auto byMemory = reader.read(Order::memory, 5);
    ASSERT_FALSE(byMemory.empty());
    EXPECT_LE(byMemory.size(), 5u);
    // The comparison uses greater-than because the largest comes first; being strict, it lets
    // equal sizes stand side by side.
    EXPECT_TRUE(std::is_sorted(byMemory.begin(), byMemory.end(),
                               [](const auto& a, const auto& b) { return a.residentBytes > b.residentBytes; }));
    EXPECT_GT(byMemory.front().residentBytes, 0);

    const auto byCpu = reader.read(Order::cpu, 5);
    ASSERT_FALSE(byCpu.empty());
    // Only the lower bound is checked, as a process with several busy threads can exceed 100.
    for (const TopProcess& process : byCpu) {
        EXPECT_FALSE(process.name.isEmpty());
        EXPECT_GE(process.cpuPercent, 0.0);
    }
}
