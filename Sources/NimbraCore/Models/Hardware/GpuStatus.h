#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// Graphics-processor statistics; fixed once built. Only utilization is limited to 0...1 (NaN gives
// 0); the renderer and tiler fractions are kept as the driver reports them, even above 1.
class GpuStatus {
public:
    explicit GpuStatus(double utilization, std::optional<double> rendererUtilization = std::nullopt,
                       std::optional<double> tilerUtilization = std::nullopt,
                       std::optional<std::int64_t> memoryInUseBytes = std::nullopt,
                       std::optional<QString> model = std::nullopt, std::optional<std::int64_t> coreCount = std::nullopt);

    [[nodiscard]] double utilization() const noexcept { return utilization_; }
    [[nodiscard]] std::optional<double> rendererUtilization() const noexcept { return rendererUtilization_; }
    [[nodiscard]] std::optional<double> tilerUtilization() const noexcept { return tilerUtilization_; }
    // System memory in use by the GPU.
    [[nodiscard]] std::optional<std::int64_t> memoryInUseBytes() const noexcept { return memoryInUseBytes_; }
    [[nodiscard]] const std::optional<QString>& model() const noexcept { return model_; }
    [[nodiscard]] std::optional<std::int64_t> coreCount() const noexcept { return coreCount_; }

    friend bool operator==(const GpuStatus&, const GpuStatus&) = default;

private:
    double utilization_;
    std::optional<double> rendererUtilization_;
    std::optional<double> tilerUtilization_;
    std::optional<std::int64_t> memoryInUseBytes_;
    std::optional<QString> model_;
    std::optional<std::int64_t> coreCount_;
};
