#include "NimbraStatusKit/Readers/CoreKindReader.h"
#include "NimbraStatusKit/Readers/DiskIOReader.h"
#include "NimbraStatusKit/Readers/DiskKindReader.h"
#include "NimbraStatusKit/Readers/GpuStatsReader.h"

#include "TestSupport/MachineFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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

TEST(GpuStatsReader, TellsAMachineWithoutACardFromACardWithoutLoad)
{
    const MachineFixture laptop(MachineTrees::intelLaptop);
    EXPECT_TRUE(GpuStatsReader(laptop.sys()).hasGraphicsCard());
    const MachineFixture bare(MachineTrees::bareMachine);
    EXPECT_FALSE(GpuStatsReader(bare.sys()).hasGraphicsCard());
    bare.tree.link("sys/class/drm/card0-Virtual-1", "../../devices/virtual/drm/card0-Virtual-1");
    EXPECT_FALSE(GpuStatsReader(bare.sys()).hasGraphicsCard()) << "a connector is not a card";
}

TEST(DiskKindReader, ASolidStateDiskIsOneTheKernelSaysDoesNotRotate)
{
    const MachineFixture machine;
    const MachineTree& tree = machine.tree;
    const std::string pci = "sys/devices/pci0000:00/0000:00:06.0";
    const auto disk = [&](const std::string& folder, const char* rotational, const std::string& number) {
        tree.file(folder + "/queue/rotational", rotational);
        tree.link("sys/dev/block/" + number, "../../" + folder.substr(4));
    };
    const DiskKindReader reader(machine.roots());

    // A path is looked up by the device number of the file system that holds it.
    struct stat info{};
    ASSERT_EQ(::stat(machine.home.path().toLocal8Bit().constData(), &info), 0);
    const std::string own = std::to_string(major(info.st_dev)) + ':' + std::to_string(minor(info.st_dev));
    EXPECT_EQ(reader.kindOf(machine.home.url()), DiskKind::other);
    disk("sys/devices/virtual/block/dm-0", "0\n", own);
    EXPECT_EQ(reader.kindOf(machine.home.url()), DiskKind::solidState);
    EXPECT_EQ(reader.kindOf(machine.home.url("missing")), DiskKind::other);

    disk(pci + "/nvme/nvme0/nvme0n1", "0\n", "259:0");
    tree.file(pci + "/nvme/nvme0/nvme0n1/nvme0n1p2/partition", "2\n");
    tree.link("sys/dev/block/259:2", "../../devices/pci0000:00/0000:00:06.0/nvme/nvme0/nvme0n1/nvme0n1p2");
    disk(pci + "/ata1/host0/target0:0:0/0:0:0:0/block/sda", "1\n", "8:0");
    tree.file(pci + "/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1/partition", "1\n");
    tree.link("sys/dev/block/8:1", "../../devices/pci0000:00/0000:00:06.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1");
    disk("sys/devices/virtual/block/dm-0", "0\n", "253:0");
    tree.file("sys/devices/virtual/block/md0/size", "0\n");
    tree.link("sys/dev/block/9:0", "../../devices/virtual/block/md0");
    const struct {
        unsigned int major, minor;
        DiskKind kind;
        const char* why;
    } cases[] = {
        {259, 0, DiskKind::solidState, "a solid-state drive"},
        {259, 2, DiskKind::solidState, "a partition takes the flag of its disk"},
        {8, 1, DiskKind::other, "a partition of a spinning disk"},
        {253, 0, DiskKind::solidState, "a mapped device gives its own flag"},
        {9, 0, DiskKind::other, "a device without the flag"},
        {0, 1048575, DiskKind::other, "a file system without a block device"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reader.kindOf(c.major, c.minor), c.kind) << c.why;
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
