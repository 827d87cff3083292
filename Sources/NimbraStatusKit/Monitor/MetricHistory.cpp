#include "NimbraStatusKit/Monitor/MetricHistory.h"

namespace {

void push(QList<double>& series, const std::optional<double>& value)
{
    if (!value)
        return;
    if (series.size() >= MetricHistory::capacity)
        series.remove(0, series.size() - MetricHistory::capacity + 1);
    series.append(*value);
}

} // namespace

void MetricHistory::append(const SystemMetricsSnapshotValues& values)
{
    push(cpu, values.cpu);
    push(gpu, values.gpu);
    push(memory, values.memory);
    push(download, values.download);
    push(upload, values.upload);
    push(diskRead, values.diskRead);
    push(diskWrite, values.diskWrite);
}
