#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// Which online logical CPU is a fast ("P") or a frugal ("E") core, from the CPU topology in sysfs:
// the core and atom processor lists of hybrid x86 processors (devices/cpu_core/cpus and
// devices/cpu_atom/cpus), else the relative capacity the kernel gives each CPU on mixed ARM designs
// (devices/system/cpu/cpuN/cpu_capacity: above the midpoint between the smallest and largest
// capacity is "P"). A CPU that neither source places gets an empty type. Blocking but quick; any
// thread.
namespace CpuCoreKinds {

using CpuType = std::pair<std::int64_t, QString>;

// (CPU id, "P" / "E") of every online CPU in ascending id order; empty for processors with one kind
// of core or when the topology cannot be read.
[[nodiscard]] std::vector<CpuType> read(const FileURL& sysRoot);

// The kernel's CPU list format ("0-3,8,10-11"); empty text is the empty list; none when malformed.
[[nodiscard]] std::optional<std::vector<std::int64_t>> parseCpuList(std::string_view text);

} // namespace CpuCoreKinds
