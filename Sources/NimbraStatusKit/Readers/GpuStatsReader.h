#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Hardware/GpuStatus.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How busy the graphics processor is, from the first graphics card (class/drm/cardN, in number
// order) whose driver reports its load (device/gpu_busy_percent, as the AMD driver does), with the
// video memory in use and the model name where the driver gives them. Cards whose driver reports
// no load (most Intel and NVIDIA drivers) are passed over. Stateless; any thread.
class GpuStatsReader {
public:
    struct CardFigures {
        std::optional<std::int64_t> busyPercent;
        std::optional<std::int64_t> memoryUsedBytes;
        std::optional<QString> model;
    };

    explicit GpuStatsReader(FileURL sysRoot = FileURL::fromPath(QStringLiteral("/sys")));

    // None when no card reports its load, or the first card that has the figure gives no number.
    [[nodiscard]] std::optional<GpuStatus> read() const;

    // Whether any graphics card is there, whether or not it reports its load.
    [[nodiscard]] bool hasGraphicsCard() const;

    // Utilization is the busy percentage / 100, limited to 0...1; no busy figure gives none.
    [[nodiscard]] static std::optional<GpuStatus> parse(const CardFigures& figures);

private:
    // class/drm/cardN, in number order.
    [[nodiscard]] std::vector<std::string> cards() const;

    FileURL sysRoot_;
};
