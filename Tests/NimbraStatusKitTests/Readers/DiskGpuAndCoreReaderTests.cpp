#include "NimbraStatusKit/Readers/CoreKindReader.h"
#include "NimbraStatusKit/Readers/DiskIOReader.h"
#include "NimbraStatusKit/Readers/GpuStatsReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t sector = 512;

} // namespace

TEST(DiskIOReader, SumsOnlyWholePhysicalDisks)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    EXPECT_EQ(DiskIOReader(laptop.roots()).read(), (DiskIOCounter{18'003'944 * sector, 40'022'112 * sector}))
        << "partitions, the loop device and the encrypted volume are not counted again";

    const MachineFixture desktop(MachineTrees::amdDesktop);
    EXPECT_EQ(DiskIOReader(desktop.roots()).read(),
              (DiskIOCounter{(90'004'002 + 320'032 + 2'400'960) * sector, (200'010'004 + 64 + 80'320) * sector}))
        << "both drives and the SATA disk, not the RAID volume";

    const MachineFixture bare(MachineTrees::bareMachine);
    EXPECT_EQ(DiskIOReader(bare.roots()).read(), (DiskIOCounter{1'203'040 * sector, 120'032 * sector}));
}

TEST(DiskIOReader, NoStatisticsOrNoDiskGivesNothing)
{
    const MachineFixture bare(MachineTrees::bareMachine);
    bare.tree.file("proc/diskstats", " 254 0 vda 1 2\n   7 0 loop0 0 0 0 0 0 0 0 0 0 0 0\n");
    EXPECT_FALSE(DiskIOReader(bare.roots()).read()) << "a cut-off line and a virtual disk";
    bare.tree.remove("proc/diskstats");
    EXPECT_FALSE(DiskIOReader(bare.roots()).read());

    const auto lines = DiskIOReader::parse(" 104 0 cciss/c0d0 5 0 10 0 6 0 20 0 0 0 0\n");
    EXPECT_EQ(DiskIOReader::sum(lines, {"cciss!c0d0"}), (DiskIOCounter{10 * sector, 20 * sector}))
        << "sysfs spells the slash of a device name as !";
    EXPECT_EQ(DiskIOReader::sum({{"sda", UINT64_MAX / 2, 0}, {"sdb", UINT64_MAX / 2, 0}}, {"sda", "sdb"})->bytesRead, UINT64_MAX);
}

TEST(GpuStatsReader, TakesTheFirstCardThatReportsItsLoad)
{
    const MachineFixture desktop(MachineTrees::amdDesktop);
    EXPECT_EQ(GpuStatsReader(desktop.sys()).read(), GpuStatus(0.23, std::nullopt, std::nullopt, 2'147'483'648))
        << "an empty product name gives no model";

    const MachineFixture laptop(MachineTrees::intelLaptop);
    EXPECT_FALSE(GpuStatsReader(laptop.sys()).read()) << "the integrated GPU's driver reports no load";

    const std::string card = "sys/devices/pci0000:00/0000:00:03.1/0000:0b:00.0/0000:0c:00.0/0000:0d:00.0";
    desktop.tree.file(card + "/product_name", "Radiant 7800\n");
    desktop.tree.file(card + "/gpu_busy_percent", "150\n");
    EXPECT_EQ(GpuStatsReader(desktop.sys()).read(),
              GpuStatus(1.0, std::nullopt, std::nullopt, 2'147'483'648, QStringLiteral("Radiant 7800")));
    desktop.tree.file(card + "/gpu_busy_percent", "\n");
    EXPECT_FALSE(GpuStatsReader(desktop.sys()).read()) << "the first card with the figure decides, even when it is empty";
}

TEST(CoreKindReader, OrdersKindsByCpuAndRejectsUnknownTypes)
{
    EXPECT_EQ(CoreKindReader::order({{3, "E"}, {0, "P"}, {2, "P"}, {1, "E"}}),
              (std::vector<CoreKind>{CoreKind::performance, CoreKind::efficiency, CoreKind::performance, CoreKind::efficiency}));
    EXPECT_TRUE(CoreKindReader::order({{0, "P"}, {1, "X"}}).empty());

    const MachineFixture laptop(MachineTrees::intelLaptop);
    const auto kinds = CoreKindReader::read(laptop.sys());
    ASSERT_EQ(kinds.size(), 16u);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), CoreKind::efficiency), 8);
    EXPECT_EQ(kinds.front(), CoreKind::performance);
}
