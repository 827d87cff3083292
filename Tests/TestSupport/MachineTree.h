#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes a small copy of a machine's /proc, /sys and /dev below a root folder, in the kernel's own
// formats, for the monitor's readers (SystemRoots::under(root)). The class folders of sysfs are
// links into devices/, as on a real machine. Paths are relative to the root; parent folders are
// made as needed. Throws std::runtime_error when the disk refuses, so it serves tests and
// benchmarks alike.
class MachineTree {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    explicit MachineTree(std::string root);

    [[nodiscard]] const std::string& root() const noexcept { return root_; }

    void file(const std::string& relative, const std::string& contents) const;
    void folder(const std::string& relative) const;
    void link(const std::string& relative, const std::string& target) const;
    void remove(const std::string& relative) const;

    // class/hwmon/hwmon<index> as a link to <device>/hwmon/hwmon<index> holding name and the
    // attributes ("temp1_input" = "45000", ...).
    void hwmon(int index, const std::string& device, const std::string& name, const Attributes& attributes) const;
    // class/net/<name>; a physical interface has a device behind it, a virtual one has none.
    void netInterface(const std::string& name, const std::string& device, bool up) const;
    // block/<name>, with a device link for a physical disk.
    void blockDevice(const std::string& name, const std::string& device) const;
    void powerSupply(const std::string& name, const std::string& device, const Attributes& attributes) const;
    void thermalZone(int index, const std::string& type, const std::string& millidegrees) const;
    void process(std::int32_t pid, const std::string& command, std::uint64_t userTicks, std::uint64_t systemTicks,
                 std::uint64_t startTicks, std::int64_t residentPages, const std::string& commandLine) const;

    // One stat line of a process as the kernel prints it.
    [[nodiscard]] static std::string statLine(std::int32_t pid, const std::string& command, std::uint64_t userTicks,
                                              std::uint64_t systemTicks, std::uint64_t startTicks,
                                              std::int64_t residentPages);
    // A whole /proc/stat for `cpus` CPUs whose counters all start from `base` ticks.
    [[nodiscard]] static std::string procStat(int cpus, std::uint64_t base);

private:
    std::string root_;
};

// The three machines the monitor is checked on. Each writes a complete tree below root.
namespace MachineTrees {
// A hybrid-core laptop: battery on charge with an adapter, one NVMe drive, coretemp and
// thermal-zone sensors, a fan, Wi-Fi, an integrated GPU that reports no load.
void intelLaptop(const MachineTree& tree);
// A desktop: two NVMe drives and a SATA disk, k10temp, a graphics card with load, memory and a
// fan, a board sensor chip with fans, wired network, no battery.
void amdDesktop(const MachineTree& tree);
// A small virtual machine: /proc, one virtual disk and network card, and no sensors, battery,
// NVMe or GPU at all.
void bareMachine(const MachineTree& tree);
} // namespace MachineTrees
