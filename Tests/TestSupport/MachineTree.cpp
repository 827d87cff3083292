#include "TestSupport/MachineTree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string relativeTo(const std::string& from, const std::string& to)
{
    return fs::path(to).lexically_relative(fs::path(from).parent_path()).string();
}

const char* const sharedMeminfoTail =
    "Bounce:                0 kB\n"
    "WritebackTmp:          0 kB\n"
    "VmallocTotal:   34359738367 kB\n"
    "VmallocChunk:          0 kB\n"
    "HugePages_Total:       0\n"
    "HugePages_Free:        0\n"
    "Hugepagesize:       2048 kB\n";

void processes(const MachineTree& tree)
{
    tree.process(1, "systemd", 912, 1840, 4, 3321, std::string("/sbin/init\0splash\0", 18));
    tree.process(2, "kthreadd", 0, 14, 4, 0, "");
    tree.process(812, "tmux: server", 130, 71, 2100, 1180, std::string("tmux\0", 5));
    tree.process(1544, "gnome-shell-cal", 401, 120, 5012, 9034,
                 std::string("/usr/libexec/gnome-shell-calendar-server\0", 41));
    tree.process(2210, "Isolated Web Co", 90215, 10422, 91004, 102400,
                 std::string("/usr/lib/firefox-esr/firefox-esr\0-contentproc\0", 46));
    tree.process(3011, "a (b) c", 7, 3, 120000, 256, std::string("./a (b) c\0", 10));
    tree.file("proc/3012/stat", "3012 (cut");
    tree.file("proc/self/stat", "not a process");
}

} // namespace

MachineTree::MachineTree(std::string root) : root_(std::move(root))
{
    folder("");
}

void MachineTree::file(const std::string& relative, const std::string& contents) const
{
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void MachineTree::folder(const std::string& relative) const
{
    fs::create_directories(fs::path(root_) / relative);
}

void MachineTree::link(const std::string& relative, const std::string& target) const
{
    const fs::path path = fs::path(root_) / relative;
    fs::create_directories(path.parent_path());
    std::error_code ignored;
    fs::remove(path, ignored);
    fs::create_symlink(target, path);
}

void MachineTree::remove(const std::string& relative) const
{
    fs::remove_all(fs::path(root_) / relative);
}

void MachineTree::hwmon(int index, const std::string& device, const std::string& name, const Attributes& attributes) const
{
    const std::string chip = device + "/hwmon/hwmon" + std::to_string(index);
    file(chip + "/name", name + "\n");
    for (const auto& [attribute, value] : attributes)
        file(chip + "/" + attribute, value + "\n");
    const std::string entry = "sys/class/hwmon/hwmon" + std::to_string(index);
    link(entry, relativeTo(entry, chip));
}

void MachineTree::netInterface(const std::string& name, const std::string& device, bool up) const
{
    const std::string folderPath = device.empty() ? "sys/devices/virtual/net/" + name : device + "/net/" + name;
    file(folderPath + "/flags", up ? "0x1003\n" : "0x1002\n");
    file(folderPath + "/operstate", up ? "up\n" : "down\n");
    if (!device.empty())
        link(folderPath + "/device", relativeTo(folderPath + "/device", device));
    const std::string entry = "sys/class/net/" + name;
    link(entry, relativeTo(entry, folderPath));
}

void MachineTree::blockDevice(const std::string& name, const std::string& device) const
{
    const std::string folderPath = device.empty() ? "sys/devices/virtual/block/" + name : device + "/block/" + name;
    file(folderPath + "/size", "1000215216\n");
    if (!device.empty())
        link(folderPath + "/device", relativeTo(folderPath + "/device", device));
    const std::string entry = "sys/block/" + name;
    link(entry, relativeTo(entry, folderPath));
}

void MachineTree::powerSupply(const std::string& name, const std::string& device, const Attributes& attributes) const
{
    const std::string folderPath = device + "/power_supply/" + name;
    for (const auto& [attribute, value] : attributes)
        file(folderPath + "/" + attribute, value + "\n");
    file(folderPath + "/uevent", "POWER_SUPPLY_NAME=" + name + "\n");
    const std::string entry = "sys/class/power_supply/" + name;
    link(entry, relativeTo(entry, folderPath));
}

void MachineTree::thermalZone(int index, const std::string& type, const std::string& millidegrees) const
{
    const std::string zone = "sys/devices/virtual/thermal/thermal_zone" + std::to_string(index);
    file(zone + "/type", type + "\n");
    file(zone + "/temp", millidegrees + "\n");
    file(zone + "/mode", "enabled\n");
    const std::string entry = "sys/class/thermal/thermal_zone" + std::to_string(index);
    link(entry, relativeTo(entry, zone));
}

void MachineTree::process(std::int32_t pid, const std::string& command, std::uint64_t userTicks,
                          std::uint64_t systemTicks, std::uint64_t startTicks, std::int64_t residentPages,
                          const std::string& commandLine) const
{
    const std::string folderPath = "proc/" + std::to_string(pid);
    file(folderPath + "/stat", statLine(pid, command, userTicks, systemTicks, startTicks, residentPages));
    file(folderPath + "/statm", "9000 " + std::to_string(residentPages) + " 400 10 0 700 0\n");
    file(folderPath + "/comm", command + "\n");
    file(folderPath + "/cmdline", commandLine);
}

std::string MachineTree::statLine(std::int32_t pid, const std::string& command, std::uint64_t userTicks,
                                  std::uint64_t systemTicks, std::uint64_t startTicks, std::int64_t residentPages)
{
    return std::to_string(pid) + " (" + command + ") S 1 " + std::to_string(pid) + " " + std::to_string(pid)
        + " 0 -1 4194560 1520 0 0 0 " + std::to_string(userTicks) + " " + std::to_string(systemTicks)
        + " 0 0 20 0 1 0 " + std::to_string(startTicks) + " 172093440 " + std::to_string(residentPages)
        + " 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 0 17 3 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
}

std::string MachineTree::procStat(int cpus, std::uint64_t base)
{
    const auto line = [](const std::string& name, std::uint64_t b, int scale) {
        const auto n = [&](std::uint64_t value) { return std::to_string(value * std::uint64_t(scale)); };
        return name + " " + n(b + 500) + " " + n(b / 40) + " " + n(b / 4 + 90) + " " + n(b * 6 + 800) + " "
            + n(b / 100 + 7) + " 0 " + n(b / 200 + 3) + " 0 0 0\n";
    };
    std::string text = line("cpu ", base, cpus);
    for (int cpu = 0; cpu < cpus; ++cpu)
        text += line("cpu" + std::to_string(cpu), base, 1);
    text += "intr 114930548 21 9 0 0 0 0 0 0 1 0 0 0 4 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "ctxt 219283746\nbtime 1718000000\nprocesses 123456\nprocs_running 2\nprocs_blocked 0\n"
            "softirq 21883122 12 4398211 3 112230 71002 0 90123 8700010 23 8511508\n";
    return text;
}

namespace MachineTrees {

void intelLaptop(const MachineTree& tree)
{
    tree.file("proc/stat", MachineTree::procStat(16, 100000));
    tree.file("proc/meminfo", std::string("MemTotal:       16102448 kB\n"
                                          "MemFree:         1874120 kB\n"
                                          "MemAvailable:    8123004 kB\n"
                                          "Buffers:          402112 kB\n"
                                          "Cached:          6012444 kB\n"
                                          "SwapCached:        12008 kB\n"
                                          "AnonPages:       6233100 kB\n"
                                          "Shmem:            712440 kB\n"
                                          "KReclaimable:     601332 kB\n"
                                          "Slab:             912004 kB\n"
                                          "SReclaimable:     601332 kB\n"
                                          "SUnreclaim:       310672 kB\n"
                                          "KernelStack:       31024 kB\n"
                                          "PageTables:        81220 kB\n"
                                          "SecPageTables:         0 kB\n"
                                          "SwapTotal:       2097148 kB\n"
                                          "SwapFree:        1572860 kB\n"
                                          "Zswap:             40960 kB\n"
                                          "Zswapped:         163840 kB\n"
                                          "Percpu:            14848 kB\n"
                                          "Hugetlb:               0 kB\n")
                                  + sharedMeminfoTail);
    tree.file("proc/net/dev",
              "Inter-|   Receive                                                |  Transmit\n"
              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
              "    lo: 9134020   81203    0    0    0     0          0         0  9134020   81203    0    0    0     0       0          0\n"
              "wlp0s20f3: 3921004455 2911002    0  112    0     0          0         0 402113200 1201933    0    0    0     0       0          0\n"
              "docker0:  120042     982    0    0    0     0          0         0   882310    1102    0    0    0     0       0          0\n"
              "enx00e04c680001:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n");
    tree.file("proc/diskstats",
              " 259       0 nvme0n1 212004 61022 18003944 40211 390112 201334 40022112 300122 0 210004 351222 0 0 0 0 21002 9120\n"
              " 259       1 nvme0n1p1 312 0 10402 32 2 0 2 0 0 40 32 0 0 0 0 0 0\n"
              " 259       2 nvme0n1p2 211600 61022 17990000 40170 390110 201334 40022110 300120 0 209900 340290 0 0 0 0 0 0\n"
              "   7       0 loop0 1022 0 20110 211 0 0 0 0 0 300 211 0 0 0 0 0 0\n"
              " 253       0 dm-0 270001 0 17980000 60112 591003 0 40020000 902114 0 220112 962226 0 0 0 0 0 0\n");
    tree.file("proc/loadavg", "0.52 0.58 0.59 2/1234 56789\n");
    tree.file("proc/uptime", "350735.47 2340388.90\n");
    processes(tree);

    const std::string pci = "sys/devices/pci0000:00";
    tree.netInterface("lo", "", true);
    tree.netInterface("wlp0s20f3", pci + "/0000:00:14.3", true);
    tree.netInterface("docker0", "", true);
    tree.netInterface("enx00e04c680001", pci + "/0000:00:0d.0/usb3/3-1/3-1:1.0", false);
    tree.blockDevice("nvme0n1", pci + "/0000:00:06.0/0000:02:00.0/nvme/nvme0");
    tree.blockDevice("loop0", "");
    tree.blockDevice("dm-0", "");

    tree.file("sys/devices/system/cpu/online", "0-15\n");
    tree.file("sys/devices/system/cpu/possible", "0-15\n");
    tree.file("sys/devices/cpu_core/cpus", "0-7\n");
    tree.file("sys/devices/cpu_atom/cpus", "8-15\n");

    tree.hwmon(0, "sys/devices/virtual/thermal/thermal_zone0", "acpitz", {{"temp1_input", "27800"}, {"temp1_crit", "210000"}});
    tree.hwmon(1, "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0", "BAT0", {{"in0_input", "16912"}});
    tree.hwmon(2, pci + "/0000:00:06.0/0000:02:00.0/nvme/nvme0", "nvme",
               {{"temp1_label", "Composite"}, {"temp1_input", "38850"}, {"temp1_max", "81850"},
                {"temp2_label", "Sensor 1"}, {"temp2_input", "38850"}, {"temp3_label", "Sensor 2"}, {"temp3_input", "42850"}});
    tree.hwmon(3, "sys/devices/platform/coretemp.0", "coretemp",
               {{"temp1_label", "Package id 0"}, {"temp1_input", "52000"}, {"temp1_crit", "100000"},
                {"temp2_label", "Core 0"}, {"temp2_input", "49000"}, {"temp6_label", "Core 4"}, {"temp6_input", "51000"},
                {"temp10_label", "Core 8"}, {"temp10_input", "47000"}, {"temp11_label", "Core 9"}, {"temp11_input", "46000"}});
    tree.hwmon(4, pci + "/0000:00:14.3", "iwlwifi_1", {{"temp1_input", "41000"}});
    tree.hwmon(5, "sys/devices/platform/thinkpad_hwmon", "thinkpad",
               {{"fan1_input", "2450"}, {"temp1_input", "52000"}, {"temp2_input", "-128000"}, {"pwm1", "128"}});

    tree.thermalZone(0, "acpitz", "27800");
    tree.thermalZone(1, "x86_pkg_temp", "53000");
    tree.thermalZone(2, "INT3400 Thermal", "20000");
    tree.thermalZone(3, "iwlwifi_1", "41000");
    tree.folder("sys/class/thermal/cooling_device0");

    const std::string acpi = "sys/devices/LNXSYSTM:00/LNXSYBUS:00";
    tree.powerSupply("AC", acpi + "/ACPI0003:00", {{"type", "Mains"}, {"online", "1"}});
    tree.powerSupply("BAT0", acpi + "/PNP0C0A:00",
                     {{"type", "Battery"}, {"status", "Charging"}, {"present", "1"}, {"technology", "Li-poly"},
                      {"cycle_count", "312"}, {"voltage_min_design", "15480000"}, {"voltage_now", "16912000"},
                      {"power_now", "14320000"}, {"energy_full_design", "57000000"}, {"energy_full", "51300000"},
                      {"energy_now", "38988000"}, {"capacity", "76"}, {"capacity_level", "Normal"},
                      {"model_name", "5B10W13930"}, {"manufacturer", "SMP"}});
    tree.powerSupply("ucsi-source-psy-USBC000:001", "sys/devices/platform/USBC000:00",
                     {{"type", "USB"}, {"online", "1"}, {"scope", "System"}, {"voltage_max", "20000000"},
                      {"current_max", "3250000"}});
    tree.powerSupply("hidpp_battery_0", pci + "/0000:00:14.0/usb1/1-2/0003:046D:C52B.0003",
                     {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}, {"capacity", "60"},
                      {"present", "1"}});

    const std::string nvme = pci + "/0000:00:06.0/0000:02:00.0/nvme/nvme0";
    tree.file(nvme + "/model", "KV NVMe 1TB                             \n");
    tree.file(nvme + "/firmware_rev", "4B2QFXO7\n");
    tree.file(nvme + "/serial", "S6B0NL0T912345      \n");
    tree.file(nvme + "/transport", "pcie\n");
    tree.file(nvme + "/state", "live\n");
    tree.link(nvme + "/device", "../../../0000:02:00.0");
    tree.link("sys/class/nvme/nvme0", "../../devices/pci0000:00/0000:00:06.0/0000:02:00.0/nvme/nvme0");
    tree.file("dev/nvme0", "");

    const std::string gpu = pci + "/0000:00:02.0";
    tree.file(gpu + "/drm/card0/dev", "226:0\n");
    tree.link(gpu + "/drm/card0/device", "../../../0000:00:02.0");
    tree.file(gpu + "/vendor", "0x8086\n");
    tree.link("sys/class/drm/card0", "../../devices/pci0000:00/0000:00:02.0/drm/card0");
    tree.link("sys/class/drm/card0-eDP-1", "../../devices/pci0000:00/0000:00:02.0/drm/card0/card0-eDP-1");
    tree.link("sys/class/drm/renderD128", "../../devices/pci0000:00/0000:00:02.0/drm/renderD128");
}

void amdDesktop(const MachineTree& tree)
{
    tree.file("proc/stat", MachineTree::procStat(16, 4000000));
    tree.file("proc/meminfo", std::string("MemTotal:       32803356 kB\n"
                                          "MemFree:        12002112 kB\n"
                                          "MemAvailable:   24004988 kB\n"
                                          "Buffers:          912204 kB\n"
                                          "Cached:         10002348 kB\n"
                                          "SwapCached:            0 kB\n"
                                          "AnonPages:       7100004 kB\n"
                                          "Shmem:           1102004 kB\n"
                                          "Slab:            1402008 kB\n"
                                          "SReclaimable:    1001004 kB\n"
                                          "SUnreclaim:       401004 kB\n"
                                          "KernelStack:       28016 kB\n"
                                          "PageTables:        72004 kB\n"
                                          "SwapTotal:             0 kB\n"
                                          "SwapFree:              0 kB\n"
                                          "Percpu:            22528 kB\n"
                                          "Hugetlb:         1048576 kB\n")
                                  + sharedMeminfoTail);
    tree.file("proc/net/dev",
              "Inter-|   Receive                                                |  Transmit\n"
              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
              "    lo:  120334    1201    0    0    0     0          0         0   120334    1201    0    0    0     0       0          0\n"
              "enp5s0: 88120033421 60211003    0    0    0     0          0    120003 3301203344 20110331    0    0    0     0       0          0\n"
              "wlp6s0:       0       0    0    0    0     0          0         0        0       0    0    0    0     0       0          0\n"
              "virbr0:    4010      31    0    0    0     0          0         0     6612      40    0    0    0     0       0          0\n");
    tree.file("proc/diskstats",
              " 259       0 nvme0n1 1002004 201 90004002 300112 2004005 30012 200010004 900334 0 1200334 1300990 0 0 0 0 0 0\n"
              " 259       1 nvme0n1p1 1002000 201 90004000 300110 2004004 30012 200010000 900330 0 1200330 1300900 0 0 0 0 0 0\n"
              " 259       2 nvme1n1 4004 0 320032 1001 8 0 64 2 0 1003 1003 0 0 0 0 0 0\n"
              "   8       0 sda 30012 1002 2400960 20334 1004 300 80320 4001 0 20011 24335 0 0 0 0 0 0\n"
              "   8       1 sda1 30000 1002 2400000 20330 1004 300 80320 4001 0 20010 24331 0 0 0 0 0 0\n"
              "   9       0 md0 3 0 24 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
    tree.file("proc/loadavg", "2.14 1.87 1.65 3/1712 210034\n");
    tree.file("proc/uptime", "1203344.91 18203312.40\n");
    processes(tree);

    const std::string pci = "sys/devices/pci0000:00";
    const std::string nvme0 = pci + "/0000:00:01.1/0000:01:00.0/nvme/nvme0";
    const std::string nvme1 = pci + "/0000:00:01.2/0000:02:00.0/nvme/nvme1";
    const std::string sata = pci + "/0000:00:08.1/0000:0a:00.2/ata3/host2/target2:0:0/2:0:0:0";
    const std::string card = pci + "/0000:00:03.1/0000:0b:00.0/0000:0c:00.0/0000:0d:00.0";
    tree.netInterface("lo", "", true);
    tree.netInterface("enp5s0", pci + "/0000:00:02.1/0000:05:00.0", true);
    tree.netInterface("wlp6s0", pci + "/0000:00:02.2/0000:06:00.0", false);
    tree.netInterface("virbr0", "", true);
    tree.blockDevice("nvme0n1", nvme0);
    tree.blockDevice("nvme1n1", nvme1);
    tree.blockDevice("sda", sata);
    tree.blockDevice("md0", "");

    tree.file("sys/devices/system/cpu/online", "0-15\n");

    tree.hwmon(0, nvme0, "nvme", {{"temp1_label", "Composite"}, {"temp1_input", "44850"}});
    tree.hwmon(1, nvme1, "nvme", {{"temp1_label", "Composite"}, {"temp1_input", "36850"}});
    tree.hwmon(2, pci + "/0000:00:18.3", "k10temp",
               {{"temp1_label", "Tctl"}, {"temp1_input", "61250"}, {"temp3_label", "Tccd1"}, {"temp3_input", "58500"}});
    tree.hwmon(3, card, "amdgpu",
               {{"temp1_label", "edge"}, {"temp1_input", "45000"}, {"temp2_label", "junction"}, {"temp2_input", "48000"},
                {"temp3_label", "mem"}, {"temp3_input", "52000"}, {"fan1_input", "1180"}, {"fan1_min", "0"},
                {"fan1_max", "3300"}, {"power1_average", "31000000"}});
    tree.hwmon(4, "sys/devices/platform/nct6775.656", "nct6798",
               {{"fan1_input", "0"}, {"fan1_min", "0"}, {"fan2_input", "1032"}, {"fan2_min", "200"},
                {"fan3_input", "garbage"}, {"fan4_input", "812"}, {"temp1_label", "SYSTIN"}, {"temp1_input", "35000"},
                {"temp2_label", "CPUTIN"}, {"temp2_input", "40500"}, {"temp3_label", "AUXTIN0"},
                {"temp3_input", "-62000"}});
    tree.hwmon(10, sata, "drivetemp", {{"temp1_input", "34000"}});
    tree.folder("sys/class/thermal/cooling_device0");
    tree.folder("sys/class/power_supply");

    tree.file(nvme0 + "/model", "Fast Drive 2TB\n");
    tree.file(nvme0 + "/firmware_rev", "P9CR30A \n");
    tree.file(nvme0 + "/transport", "pcie\n");
    tree.file(nvme1 + "/model", "   \n");
    tree.file(nvme1 + "/firmware_rev", "1.0\n");
    tree.file(nvme1 + "/transport", "pcie\n");
    tree.file(pci + "/0000:00:01.2/0000:02:00.0/removable", "removable\n");
    tree.link(nvme1 + "/device", "../../../0000:02:00.0");
    tree.link("sys/class/nvme/nvme0", "../../devices/pci0000:00/0000:00:01.1/0000:01:00.0/nvme/nvme0");
    tree.link("sys/class/nvme/nvme1", "../../devices/pci0000:00/0000:00:01.2/0000:02:00.0/nvme/nvme1");
    tree.file("dev/nvme0", "");
    tree.file("dev/nvme1", "");

    tree.file(card + "/gpu_busy_percent", "23\n");
    tree.file(card + "/mem_info_vram_used", "2147483648\n");
    tree.file(card + "/mem_info_vram_total", "17163091968\n");
    tree.file(card + "/product_name", "\n");
    tree.link(card + "/drm/card0/device", "../../../0000:0d:00.0");
    tree.link("sys/class/drm/card0", "../../devices/pci0000:00/0000:00:03.1/0000:0b:00.0/0000:0c:00.0/0000:0d:00.0/drm/card0");
    tree.link("sys/class/drm/card0-DP-1",
              "../../devices/pci0000:00/0000:00:03.1/0000:0b:00.0/0000:0c:00.0/0000:0d:00.0/drm/card0/card0-DP-1");
}

void bareMachine(const MachineTree& tree)
{
    tree.file("proc/stat", MachineTree::procStat(2, 3000));
    tree.file("proc/meminfo", std::string("MemTotal:        2014004 kB\n"
                                          "MemFree:          902004 kB\n"
                                          "Buffers:           40012 kB\n"
                                          "Cached:           601204 kB\n"
                                          "AnonPages:        312044 kB\n"
                                          "Shmem:             1204 kB\n"
                                          "SReclaimable:      40012 kB\n"
                                          "SUnreclaim:        20004 kB\n"
                                          "KernelStack:        2204 kB\n"
                                          "PageTables:         4012 kB\n"
                                          "SwapTotal:             0 kB\n"
                                          "SwapFree:              0 kB\n"));
    tree.file("proc/net/dev",
              "Inter-|   Receive                                                |  Transmit\n"
              " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
              "    lo:    5346      49    0    0    0     0          0         0     5346      49    0    0    0     0       0          0\n"
              "  eth0: 59224728    1795    0    0    0     0          0         0    78190     992    0    0    0     0       0          0\n");
    tree.file("proc/diskstats", " 254       0 vda 9034 0 1203040 3002 1200 800 120032 9030 0 8800 12032 0 0 0 0 0 0\n");
    tree.file("proc/loadavg", "0.00 0.01 0.05 1/88 412\n");
    tree.file("proc/uptime", "1021.33 2011.20\n");
    processes(tree);
    tree.netInterface("lo", "", true);
    tree.netInterface("eth0", "sys/devices/pci0000:00/0000:00:03.0/virtio2", true);
    tree.blockDevice("vda", "sys/devices/pci0000:00/0000:00:04.0/virtio1");
    tree.file("sys/devices/system/cpu/online", "0-1\n");
}

} // namespace MachineTrees
