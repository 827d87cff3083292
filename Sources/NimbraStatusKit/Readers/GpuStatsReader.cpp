/*
 * Searches the DRM folder for graphics cards and reports on the first one that has a load file.
 * cards() filters and orders the names, read() picks the card and gathers its figures, and parse()
 * makes the status from them without touching the file system. Memory and model are extras that
 * may be missing, but without a load number there is no status.
 */
#include "NimbraStatusKit/Readers/GpuStatsReader.h"

#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <algorithm>

namespace {

// class/drm also lists connectors such as card0-DP-1 and render nodes such as renderD128. Asking
// for digits alone after "card" keeps card0 and card12 and drops those; the length test drops a
// bare "card".
bool isCard(const std::string& name)
{
    return name.size() > 4 && name.starts_with("card")
        && std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<QString> modelName(const FileURL& device)
{
    const auto line = KernelFiles::readLine(device.appendingNative("product_name"));
    if (!line || line->empty())
        return std::nullopt;
    return QString::fromUtf8(line->data(), qsizetype(line->size()));
}

std::optional<std::int64_t> vramUsed(const FileURL& device)
{
    const auto bytes = KernelFiles::readUnsigned(device.appendingNative("mem_info_vram_used"));
    // The file's number is unsigned and the status takes a signed one, so a value above INT64_MAX
    // gives none rather than a negative size.
    return bytes && *bytes <= std::uint64_t(INT64_MAX) ? std::optional<std::int64_t>(*bytes) : std::nullopt;
}

} // namespace

GpuStatsReader::GpuStatsReader(FileURL sysRoot) : sysRoot_(std::move(sysRoot)) {}

std::vector<std::string> GpuStatsReader::cards() const
{
    auto cards = KernelFiles::list(sysRoot_.appendingNative("class/drm")).value_or(std::vector<std::string>{});
    std::erase_if(cards, [](const std::string& name) { return !isCard(name); });
    // Natural order puts card2 before card10, which plain string order would not.
    std::sort(cards.begin(), cards.end(), KernelFiles::naturalLess);
    return cards;
}

bool GpuStatsReader::hasGraphicsCard() const { return !cards().empty(); }

std::optional<GpuStatus> GpuStatsReader::read() const
{
    const FileURL drm = sysRoot_.appendingNative("class/drm");
    for (const std::string& card : cards()) {
        const FileURL device = drm.appendingNative(card + "/device");
        const FileURL busy = device.appendingNative("gpu_busy_percent");
        if (!KernelFiles::exists(busy))
            continue;
        return parse({KernelFiles::readInteger(busy), vramUsed(device),
                      modelName(device)});
    }
    return std::nullopt;
}

std::optional<GpuStatus> GpuStatsReader::parse(const CardFigures& figures)
{
    if (!figures.busyPercent)
        return std::nullopt;
    return GpuStatus(double(*figures.busyPercent) / 100.0, std::nullopt, std::nullopt, figures.memoryUsedBytes,
                     figures.model, std::nullopt);
}
