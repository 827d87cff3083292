#include "NimbraCore/Infrastructure/SystemFigures/SystemMetricsSampler.h"
#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

// The helper samples every few seconds for days: no reading path may keep a descriptor open, the
// early returns on missing and malformed files included.
TEST(CounterReaders, ReadingEveryMachineAThousandTimesKeepsNoDescriptorOpen)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    const MachineFixture desktop(MachineTrees::amdDesktop);
    const MachineFixture bare(MachineTrees::bareMachine);
    const MachineFixture broken([](const MachineTree& tree) {
        MachineTrees::bareMachine(tree);
        tree.file("proc/stat", "cpu  1 2\n");
        tree.file("proc/meminfo", "MemTotal:\n");
        tree.file("proc/net/dev", "eth0: 1\n");
        tree.remove("proc/loadavg");
        tree.remove("proc/uptime");
        tree.folder("proc/uptime/not-a-file");
        tree.file("sys/class/net/eth0/flags", "zz\n");
        tree.file("sys/devices/system/cpu/online", "0-\n");
    });

    const auto readAll = [](const MachineFixture& machine) {
        SystemMetricsSampler sampler({SystemCounterReader(machine.roots()), ProcessorDetailReader(machine.roots()), {}});
        TopProcessReader::Options options;
        options.procRoot = machine.roots().proc;
        options.wait = [](auto, auto) { return true; };
        TopProcessReader processes(options);
        for (int i = 0; i < 1000; ++i) {
            (void)sampler.sample({}, SystemMetricsScope::all);
            (void)ProcessorDetailReader(machine.roots()).coreTopology();
            (void)processes.read(i % 2 ? TopProcessReader::Order::cpu : TopProcessReader::Order::memory, 5);
        }
    };

    readAll(laptop); // anything opened once and kept on purpose is open from here on
    const int before = openDescriptorCount();
    for (const MachineFixture* machine : {&laptop, &desktop, &bare, &broken})
        readAll(*machine);
    EXPECT_LE(openDescriptorCount(), before);
}
