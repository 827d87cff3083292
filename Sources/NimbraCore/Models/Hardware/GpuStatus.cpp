#include "NimbraCore/Models/Hardware/GpuStatus.h"

#include "NimbraCore/Models/Text/UnitFraction.h"

GpuStatus::GpuStatus(double utilization, std::optional<double> rendererUtilization,
                     std::optional<double> tilerUtilization, std::optional<std::int64_t> memoryInUseBytes,
                     std::optional<QString> model, std::optional<std::int64_t> coreCount)
    : utilization_(clampedFraction(utilization))
    , rendererUtilization_(rendererUtilization)
    , tilerUtilization_(tilerUtilization)
    , memoryInUseBytes_(memoryInUseBytes)
    , model_(std::move(model))
    , coreCount_(coreCount)
{
}
