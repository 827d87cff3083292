/*
 * Checks the reading of kernel CPU lists, the labelling of CPUs as P or E, and the ordering of
 * kernel names that contain numbers. MachineFixture provides a made-up sys tree, and the tests
 * rewrite single files in it between calls to read, which must pick up the change. An empty result
 * means that the CPUs could not be told apart.
 */
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"
#include "NimbraCore/Platform/Processes/CpuCoreKinds.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

namespace {

using Types = std::vector<CpuCoreKinds::CpuType>;

} // namespace

TEST(CpuCoreKinds, ParsesTheKernelsCpuLists)
{
    // Ranges include both ends, and the newline at the end is accepted. A blank line is a valid
    // empty list, unlike the broken texts below, which give no value.
    EXPECT_EQ(CpuCoreKinds::parseCpuList("0-3,8,10-11\n"), (std::vector<std::int64_t>{0, 1, 2, 3, 8, 10, 11}));
    EXPECT_EQ(CpuCoreKinds::parseCpuList("\n"), std::vector<std::int64_t>{});
    // The last text is well formed but would expand to a hundred million entries, so it is refused
    // too.
    for (const char* broken : {"3-1", "a", "0-", "-2", "1,,2", "0-99999999"})
        EXPECT_FALSE(CpuCoreKinds::parseCpuList(broken)) << broken;
}

TEST(CpuCoreKinds, HybridProcessorsListTheirCoreAndAtomCpus)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    laptop.tree.file("sys/devices/system/cpu/online", "0-5,8-9\n"); // two of each kind offline
    EXPECT_EQ(CpuCoreKinds::read(laptop.sys()), (Types{{0, "P"}, {1, "P"}, {2, "P"}, {3, "P"}, {4, "P"}, {5, "P"},
                                                       {8, "E"}, {9, "E"}}));
    laptop.tree.file("sys/devices/cpu_atom/cpus", "8\n");
    EXPECT_EQ(CpuCoreKinds::read(laptop.sys()).back(), (CpuCoreKinds::CpuType{9, ""})) << "a CPU neither list names";
}

TEST(CpuCoreKinds, MixedArmDesignsSplitAtTheMidpointOfTheirCapacities)
{
    const MachineFixture board([](const MachineTree& tree) {
        tree.file("sys/devices/system/cpu/online", "0-3\n");
        // The midpoint between 381 and 1024 is 702.5, so 870 counts as P although it is below the
        // top.
        const char* capacities[] = {"1024", "870", "381", "381"};
        for (int cpu = 0; cpu < 4; ++cpu)
            tree.file("sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity", capacities[cpu]);
    });
    EXPECT_EQ(CpuCoreKinds::read(board.sys()), (Types{{0, "P"}, {1, "P"}, {2, "E"}, {3, "E"}}));

    board.tree.file("sys/devices/system/cpu/cpu1/cpu_capacity", "1024\n");
    board.tree.file("sys/devices/system/cpu/cpu2/cpu_capacity", "1024\n");
    board.tree.file("sys/devices/system/cpu/cpu3/cpu_capacity", "1024\n");
    EXPECT_TRUE(CpuCoreKinds::read(board.sys()).empty()) << "all alike";
    board.tree.remove("sys/devices/system/cpu/cpu3/cpu_capacity");
    EXPECT_TRUE(CpuCoreKinds::read(board.sys()).empty()) << "one CPU without a capacity";

    const MachineFixture desktop(MachineTrees::amdDesktop);
    EXPECT_TRUE(CpuCoreKinds::read(desktop.sys()).empty());
}

TEST(KernelFiles, NaturalOrderComparesNumbersByValue)
{
    // Digits compare as numbers, so 2 comes before 10. In nvme1 and nvme01x both numbers are 1,
    // and the name that ends first is the lower.
    const std::vector<std::pair<std::string, std::string>> ordered = {
        {"hwmon2", "hwmon10"}, {"card0", "card0-DP-1"}, {"nvme1", "nvme01x"}, {"a", "b"}, {"", "a"}};
    for (const auto& [lower, higher] : ordered) {
        EXPECT_TRUE(KernelFiles::naturalLess(lower, higher)) << lower << " < " << higher;
        EXPECT_FALSE(KernelFiles::naturalLess(higher, lower)) << higher << " < " << lower;
    }
}
