// The CPU popover with its GPU and fan sections, and the memory popover.
#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/CoreUsageSectionNSView.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Fills the CPU and memory popovers from one optional snapshot, adding widgets from top to bottom
// in the order of the calls. While there is no snapshot the plain rows keep their places and show
// the missing-value text, and the GPU and fan sections show a measuring note. The optional blocks
// depend on isShown, and those of the CPU popover each start with a divider. Graphs take their
// points from the monitor's history, not from the snapshot. Both populate methods finish with the
// process list, sorted by their own metric.
QString loadAverageText(const std::optional<SystemMetricsSnapshot>& snapshot, AppLanguage language)
{
    if (!snapshot || snapshot->loadAverage.isEmpty())
        return PopoverStyle::missingValue;
    QStringList parts;
    for (double load : snapshot->loadAverage)
        parts << MenuBarLabelFormatter::decimal(load, 2, language);
    return parts.join(QStringLiteral("  "));
}

// Zero is a real amount and gets formatted; only an absent value gives the placeholder.
QString bytesOrMissing(const std::optional<std::int64_t>& bytes, AppLanguage language)
{
    return bytes ? byteText(*bytes, language) : PopoverStyle::missingValue;
}

} // namespace

void MetricPopoverViewController::populateCpu(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    if (isShown(DetailSection::cpuGraph))
        addSparkline(monitor_->history().cpu, PopoverStyle::accent, 1.0);
    // Folds two cases into one optional: no snapshot yet, and a snapshot without CPU figures. The
    // three rows below then need a single test each.
    const std::optional<CpuBreakdown> cpu = snapshot ? snapshot->cpu : std::nullopt;
    addRow(text("User", "Người dùng"), cpu ? MenuBarLabelFormatter::percent(cpu->user) : PopoverStyle::missingValue, PopoverStyle::blue);
    addRow(text("System", "Hệ thống"), cpu ? MenuBarLabelFormatter::percent(cpu->system) : PopoverStyle::missingValue, PopoverStyle::red);
    addRow(text("Idle", "Nhàn rỗi"), cpu ? MenuBarLabelFormatter::percent(cpu->idle()) : PopoverStyle::missingValue, PopoverStyle::gray);
    if (isShown(DetailSection::cpuCores)) {
        addDivider();
        auto* cores = new CoreUsageSectionNSView(sources_.topology, sources_.kinds, language());
        // An empty list stands for no sample yet, which leaves the section at its measuring text.
        cores->update(snapshot ? snapshot->coreUsage : QList<double>());
        addView(cores);
    }
    if (isShown(DetailSection::cpuSystemInfo)) {
        addDivider();
        addCpuSystemInfo(snapshot);
    }
    if (isShown(DetailSection::cpuGpu)) {
        addDivider();
        addGpuSection(snapshot);
    }
    if (isShown(DetailSection::cpuFans)) {
        addDivider();
        addFansSection(snapshot);
    }
    // Called without an isShown test, unlike the blocks above: the section is passed along with
    // the sort order.
    updateTopProcesses(DetailSection::cpuProcesses, TopProcessReader::Order::cpu);
}

// All three rows are added in any case, so the block keeps its height when the first snapshot
// arrives.
void MetricPopoverViewController::addCpuSystemInfo(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    addRow(text("Load average (1, 5, 15 min)", "Mức tải TB (1, 5, 15 ph)"), loadAverageText(snapshot, language()));
    const auto processes = snapshot ? snapshot->processCount : std::nullopt;
    addRow(text("Processes", "Tiến trình"), processes ? QString::number(*processes) : PopoverStyle::missingValue);
    addRow(text("Uptime", "Thời gian chạy"),
           snapshot ? MenuBarLabelFormatter::uptime(snapshot->uptime, language()) : PopoverStyle::missingValue);
}

// Has three outcomes: a reading with graph and details, a measuring note before the first
// snapshot, or a note on why a snapshot holds no GPU figures. The header is added in each of them,
// with a percentage only for a reading.
void MetricPopoverViewController::addGpuSection(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    const std::optional<GpuStatus> gpu = snapshot ? snapshot->gpu : std::nullopt;
    addSectionHeader(QStringLiteral("GPU"),
                     gpu ? std::optional(MenuBarLabelFormatter::percent(gpu->utilization())) : std::nullopt);
    if (!gpu) {
        // This text stands only while there is no snapshot. Once there is one, hasGraphicsCard
        // tells a card that gives no figures from a computer without a card.
        QString note = text("Measuring…", "Đang đo…");
        if (snapshot)
            note = sources_.hasGraphicsCard ? text("This GPU does not report utilization.", "GPU này không báo mức sử dụng.")
                                            : text("No GPU found on this computer.", "Không tìm thấy GPU trên máy này.");
        addNote(note, PopoverStyle::secondaryLabel);
        // Everything below dereferences gpu, so the method has to end here.
        return;
    }
    addSparkline(monitor_->history().gpu, PopoverStyle::green, 1.0);
    if (gpu->model()) {
        QString model = *gpu->model();
        // The core count has no row of its own: 16 cores are added to the model's name as ", 16
        // cores", and without a model name they are not shown.
        if (gpu->coreCount())
            model += QStringLiteral(", ") + QString::number(*gpu->coreCount()) + u' ' + text("cores", "nhân");
        addRow(text("Model", "Mẫu GPU"), model);
    }
    // Only what the driver reports: Linux drivers give no renderer or tiler shares, and most give
    // no memory figure.
    if (const auto renderer = gpu->rendererUtilization())
        addRow(text("Renderer", "Kết xuất"), MenuBarLabelFormatter::percent(*renderer));
    if (const auto tiler = gpu->tilerUtilization())
        addRow(text("Tiler", "Chia ô"), MenuBarLabelFormatter::percent(*tiler));
    if (const auto memory = gpu->memoryInUseBytes())
        addRow(text("Memory in use", "VRAM đang dùng"), byteText(*memory, language()));
}

// An empty list means either that nothing was sampled yet or that the sample found no fans;
// whether there is a snapshot decides which note appears.
void MetricPopoverViewController::addFansSection(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    const QList<FanStatus> fans = snapshot ? snapshot->fans : QList<FanStatus>();
    addSectionHeader(text("Fans", "Quạt tản nhiệt"), std::nullopt);
    if (fans.isEmpty()) {
        addNote(snapshot ? text("No fans found. This computer may be fanless.", "Không tìm thấy quạt. Máy này có thể không có quạt.")
                         : text("Measuring…", "Đang đo…"),
                PopoverStyle::secondaryLabel);
        return;
    }
    for (const FanStatus& fan : fans) {
        // A lone fan goes without a number, whatever its index. Otherwise the index, which counts
        // from 0, is raised by one, so index 0 reads "Fan 1".
        const QString name = fans.size() == 1 ? text("Fan", "Quạt") : text("Fan", "Quạt") + u' ' + QString::number(fan.index() + 1);
        addRow(name, QString::number(std::llround(fan.rpm())) + QStringLiteral(" RPM"));
        // The bar and the range note are independent: the bar needs a fraction from the fan, the
        // note needs both speed limits. A fan with neither keeps just its speed row.
        if (const auto fraction = fan.fraction())
            addUsageBar(*fraction, UsageBarNSView::Mode::highIsWarning);
        if (fan.minimumRPM() && fan.maximumRPM())
            addNote(text("Range", "Dải") + u' ' + QString::number(static_cast<std::int64_t>(*fan.minimumRPM())) + u'–'
                        + QString::number(static_cast<std::int64_t>(*fan.maximumRPM())) + QStringLiteral(" RPM"),
                    PopoverStyle::secondaryLabel);
    }
    // One note below the whole list, however many fans stand still.
    if (std::any_of(fans.begin(), fans.end(), [](const FanStatus& fan) { return fan.rpm() == 0; }))
        addNote(text("0 RPM is normal: many fans stop while the computer is cool.",
                     "0 RPM là bình thường: nhiều quạt dừng khi máy còn mát."),
                PopoverStyle::secondaryLabel);
}

// The swap row has two forms. A snapshot with a swap total of 0 gives "None"; anything else, a
// missing snapshot included, gives the amount used or the placeholder.
void MetricPopoverViewController::populateMemory(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    if (isShown(DetailSection::memoryGraph))
        addSparkline(monitor_->history().memory, PopoverStyle::purple, 1.0);
    // If memory is set there is a snapshot too, which is why the used row may read the total from
    // the snapshot after testing memory alone.
    const std::optional<MemoryBreakdown> memory = snapshot ? snapshot->memory : std::nullopt;
    const QString joiner = text(" of ", " / ");
    addRow(text("Used", "Đã dùng"),
           memory ? byteText(memory->usedBytes, language()) + joiner + byteText(snapshot->memoryTotalBytes, language()) : PopoverStyle::missingValue);
    if (isShown(DetailSection::memoryBreakdown)) {
        // Takes a pointer to the field, so the test for missing figures is written once for all
        // five amounts. std::optional has no ->* operator, hence the dereference before .* is
        // applied.
        const auto part = [&](std::int64_t MemoryBreakdown::*field) {
            return memory ? byteText((*memory).*field, language()) : PopoverStyle::missingValue;
        };
        // The parts of used, set in under it; cache and free make up the rest of the total.
        addIndentedRows({
            new MetricRowNSView(text("Applications", "Ứng dụng"), part(&MemoryBreakdown::appBytes), PopoverStyle::purple, false),
            new MetricRowNSView(text("Shared & tmpfs", "Dùng chung & tmpfs"), part(&MemoryBreakdown::sharedBytes),
                                PopoverStyle::yellow, false),
            new MetricRowNSView(text("Kernel & reserves", "Nhân hệ điều hành & dự trữ"), part(&MemoryBreakdown::kernelBytes),
                                PopoverStyle::orange, false),
        });
        addRow(text("Cache (handed back when needed)", "Bộ đệm (trả lại khi cần)"), part(&MemoryBreakdown::cachedBytes),
               PopoverStyle::gray);
        addRow(text("Free", "Còn trống"), part(&MemoryBreakdown::freeBytes), PopoverStyle::green);
    }
    // A machine without swap says so rather than that none of it is used.
    if (isShown(DetailSection::memorySwap) && snapshot && snapshot->swapTotalBytes == 0)
        addRow(text("Swap", "Swap"), text("None", "Không có"));
    else if (isShown(DetailSection::memorySwap))
        addRow(text("Swap used", "Swap đã dùng"), bytesOrMissing(snapshot ? snapshot->swapUsedBytes : std::nullopt, language()));
    updateTopProcesses(DetailSection::memoryProcesses, TopProcessReader::Order::memory);
}

// Expects rows without a parent: adding them to the column hands them to the group, which deletes
// them with itself.
void MetricPopoverViewController::addIndentedRows(const QList<QWidget*>& rows)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("indentedRows"));
    auto* column = new QVBoxLayout(group);
    // Only the left margin is set, so the indent narrows the rows and leaves their right edge in
    // place.
    column->setContentsMargins(PopoverStyle::indent, 0, 0, 0);
    column->setSpacing(8);
    for (QWidget* row : rows)
        column->addWidget(row);
    addView(group);
}
