/*
 * Sorts the online CPUs into fast and frugal cores from lists and numbers read below a sysfs root.
 * The online list fixes which CPUs appear and in what order; the hybrid lists are tried first, and
 * the capacities only when either of those cannot be read or parsed. Nothing is cached, so each
 * call reads the files anew.
 */
#include "NimbraCore/Platform/Processes/CpuCoreKinds.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>
#include <set>

namespace {

// Bounds the ids parseCpuList accepts, so that a malformed range such as "0-4000000000" is refused
// before it is expanded id by id.
constexpr std::int64_t largestCpuId = 1 << 16;

std::optional<std::vector<std::int64_t>> readCpuList(const FileURL& path)
{
    const auto text = KernelFiles::read(path, 65536);
    return text ? CpuCoreKinds::parseCpuList(*text) : std::nullopt;
}

// None, unlike an empty result, tells read() to try the capacities; both lists are needed for an
// answer. An id in both lists counts as "P".
std::optional<std::vector<CpuCoreKinds::CpuType>> hybridKinds(const FileURL& sysRoot,
                                                              const std::vector<std::int64_t>& online)
{
    const auto cores = readCpuList(sysRoot.appendingNative("devices/cpu_core/cpus"));
    const auto atoms = readCpuList(sysRoot.appendingNative("devices/cpu_atom/cpus"));
    if (!cores || !atoms)
        return std::nullopt;
    const std::set<std::int64_t> fast(cores->begin(), cores->end());
    const std::set<std::int64_t> frugal(atoms->begin(), atoms->end());
    std::vector<CpuCoreKinds::CpuType> kinds;
    for (const std::int64_t id : online) {
        const QString type = fast.contains(id) ? QStringLiteral("P") : frugal.contains(id) ? QStringLiteral("E") : QString();
        kinds.emplace_back(id, type);
    }
    return kinds;
}

std::vector<CpuCoreKinds::CpuType> capacityKinds(const FileURL& sysRoot, const std::vector<std::int64_t>& online)
{
    std::vector<std::int64_t> capacities;
    for (const std::int64_t id : online) {
        const auto capacity = KernelFiles::readUnsigned(
            sysRoot.appendingNative("devices/system/cpu/cpu" + std::to_string(id) + "/cpu_capacity"));
        // One CPU without a usable capacity gives up the whole result, since the midpoint has to
        // rest on all of them.
        if (!capacity || *capacity > std::uint64_t(INT64_MAX))
            return {};
        capacities.push_back(std::int64_t(*capacity));
    }
    // On an empty list both iterators are the end, so emptiness is tested before they are
    // dereferenced.
    const auto [low, high] = std::minmax_element(capacities.begin(), capacities.end());
    if (capacities.empty() || *low == *high)
        return {};
    // Capacities 446 and 1024 give a midpoint of 735. Converting before adding keeps large values
    // from overflowing, and a capacity exactly at the midpoint counts as "E".
    const double midpoint = (double(*low) + double(*high)) / 2.0;
    std::vector<CpuCoreKinds::CpuType> kinds;
    for (std::size_t i = 0; i < online.size(); ++i)
        kinds.emplace_back(online[i], double(capacities[i]) > midpoint ? QStringLiteral("P") : QStringLiteral("E"));
    return kinds;
}

} // namespace

namespace CpuCoreKinds {

std::vector<CpuType> read(const FileURL& sysRoot)
{
    const auto online = readCpuList(sysRoot.appendingNative("devices/system/cpu/online"));
    if (!online || online->empty())
        return {};
    if (auto hybrid = hybridKinds(sysRoot, *online))
        return std::move(*hybrid);
    return capacityKinds(sysRoot, *online);
}

std::optional<std::vector<std::int64_t>> parseCpuList(std::string_view text)
{
    // The set sorts the ids and drops duplicates, whatever the order of the text: "3,0-1,1" gives
    // 0, 1, 3.
    std::set<std::int64_t> ids;
    text = KernelFiles::trimmed(text);
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view range = text.substr(0, comma);
        const std::size_t dash = range.find('-');
        const auto first = KernelFiles::parseInteger(range.substr(0, dash));
        // A part without a dash is a range of one id.
        const auto last = dash == std::string_view::npos ? first : KernelFiles::parseInteger(range.substr(dash + 1));
        if (!first || !last || *first < 0 || *last < *first || *last > largestCpuId)
            return std::nullopt;
        for (std::int64_t id = *first; id <= *last; ++id)
            ids.insert(id);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return std::vector<std::int64_t>(ids.begin(), ids.end());
}

} // namespace CpuCoreKinds
