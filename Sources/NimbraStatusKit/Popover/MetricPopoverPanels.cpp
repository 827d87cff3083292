// The disk, network, temperature and battery popovers.
#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Turns one optional snapshot into rows, bars, graphs and notes, added from top to bottom in the
// order of the calls. Without a snapshot the disk and network panels keep their rows and show
// placeholders, whereas the temperature and battery panels add a single note and stop. Rate graphs
// come from the monitor's history, so they do not depend on the snapshot. The disk and battery
// panels hand over to the health sections, and the temperature panel to a scrolling sensor list
// whose height follows from the two constants here.
constexpr int sensorRowHeight = 20;
constexpr int sensorListMaximumHeight = 200;

// A rate of 0 is a real reading and is formatted; only an absent one gives the placeholder.
QString rateText(const std::optional<std::int64_t>& bytesPerSecond, AppLanguage language)
{
    return bytesPerSecond ? MenuBarLabelFormatter::rate(*bytesPerSecond, language) : PopoverStyle::missingValue;
}

// The reader names a battery's sensors after it in English; the rest of a name is the chip's and
// its driver's own.
QString sensorTitle(const QString& name, AppLanguage language)
{
    // Only the whole word is replaced: "Battery" alone or followed by a space. "Battery 1" becomes
    // "Pin 1", the tail being kept from the eighth character on, while "Battery1" stays as it is.
    const QString battery = QStringLiteral("Battery");
    if (language == AppLanguage::vietnamese && (name == battery || name.startsWith(battery + u' ')))
        return QStringLiteral("Pin") + name.mid(battery.size());
    return name;
}

// Used for the summary rows, where the unit is completed with a C; the sensor list shows the
// formatter's text unchanged.
QString temperatureText(double celsius) { return MenuBarLabelFormatter::celsius(celsius) + u'C'; }

// Tested from the hottest limit down, as 95 would also pass the test for 75. So 74.9 is green, 75
// orange and 90 red, with the same limits for CPU, GPU, SSD and battery.
QColor temperatureColor(double celsius)
{
    return celsius >= 90 ? PopoverStyle::red : celsius >= 75 ? PopoverStyle::orange : PopoverStyle::green;
}

} // namespace

void MetricPopoverViewController::populateDisk(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    const std::optional<VolumeSpaceSnapshot> disk = snapshot ? snapshot->disk : std::nullopt;
    // The bar is added even without a figure, empty at 0, so the rows below do not move when the
    // first one arrives.
    addUsageBar(snapshot ? snapshot->diskUsedFraction().value_or(0) : 0, UsageBarNSView::Mode::highIsWarning);
    // Tests disk itself, not its argument. The 0 that the next rows pass when there is no disk is
    // therefore never shown; it only avoids reading through an empty optional.
    const auto size = [&](std::int64_t bytes) { return disk ? byteText(bytes, language()) : PopoverStyle::missingValue; };
    addRow(text("Capacity", "Dung lượng"), size(disk ? disk->totalBytes : 0));
    addRow(text("Used", "Đã dùng"), size(disk ? disk->usedBytes() : 0), PopoverStyle::accent);
    addRow(text("Free", "Còn trống"), size(disk ? disk->freeBytes : 0), PopoverStyle::gray);
    if (disk && disk->showsReserved())
        addRow(disk->reserve == VolumeSpaceSnapshot::Reserve::forMetadata ? text("Kept for metadata", "Dành cho siêu dữ liệu")
                                                                          : text("Reserved for the system", "Dành riêng cho hệ thống"),
               size(disk->reservedBytes));
    // Space the system frees on demand: no Linux file system reports any, so the row and its note
    // appear only for a volume that does.
    const bool hasPurgeable = disk && disk->purgeableBytes > 0;
    // The same flag governs this row and the note at the very end, so the explanation never
    // appears without the amount it explains.
    if (hasPurgeable)
        addRow(text("Freed on demand", "Giải phóng khi cần"), size(disk->purgeableBytes));
    if (isShown(DetailSection::diskActivity))
        addDiskActivity(snapshot);
    if (isShown(DetailSection::diskHealth))
        addDiskHealthSection(snapshot);
    if (hasPurgeable)
        addNote(text("Free space leaves out what the system frees on demand, so it can be lower than the file "
                     "manager shows.",
                     "Dung lượng trống không tính phần hệ thống giải phóng khi cần nên có thể thấp hơn trình quản lý tệp."),
                PopoverStyle::secondaryLabel);
}

// Each rate row is followed by its own graph in the same colour. A rate has no natural top, so the
// graphs get no maximum, unlike the graphs of fractions, which pass 1.0.
void MetricPopoverViewController::addDiskActivity(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    addDivider();
    addRow(text("Read", "Đọc"), rateText(snapshot ? snapshot->diskReadPerSecond : std::nullopt, language()), PopoverStyle::blue);
    addSparkline(monitor_->history().diskRead, PopoverStyle::blue, std::nullopt);
    addRow(text("Write", "Ghi"), rateText(snapshot ? snapshot->diskWritePerSecond : std::nullopt, language()), PopoverStyle::red);
    addSparkline(monitor_->history().diskWrite, PopoverStyle::red, std::nullopt);
}

void MetricPopoverViewController::populateNetwork(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    // Read once for both directions, so download and upload either both have a graph or both lack
    // one.
    const bool graphs = isShown(DetailSection::networkGraph);
    addRow(text("Download", "Tải xuống"), rateText(snapshot ? snapshot->networkReceivedPerSecond : std::nullopt, language()),
           PopoverStyle::blue);
    if (graphs)
        addSparkline(monitor_->history().download, PopoverStyle::blue, std::nullopt);
    addRow(text("Upload", "Tải lên"), rateText(snapshot ? snapshot->networkSentPerSecond : std::nullopt, language()),
           PopoverStyle::red);
    if (graphs)
        addSparkline(monitor_->history().upload, PopoverStyle::red, std::nullopt);
    // Three states are kept apart: the placeholder before the first snapshot, "None" for a
    // snapshot without active interfaces, and otherwise the names joined by commas.
    QString interfaces = PopoverStyle::missingValue;
    if (snapshot)
        interfaces = snapshot->activeInterfaces.isEmpty() ? text("None", "Không có")
                                                          : snapshot->activeInterfaces.join(QStringLiteral(", "));
    addRow(text("Interfaces", "Giao diện mạng"), interfaces);
}

void MetricPopoverViewController::populateTemperature(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    const QList<TemperatureReading> readings = snapshot ? snapshot->temperatures : QList<TemperatureReading>();
    // An empty list before the first snapshot means measuring; with a snapshot it means that no
    // sensor could be read. Either way there is nothing to summarise, so the method ends.
    if (readings.isEmpty()) {
        addNote(snapshot ? text("No temperature sensors are readable on this computer.",
                                "Không đọc được cảm biến nhiệt độ trên máy này.")
                         : text("Measuring…", "Đang đo…"),
                PopoverStyle::secondaryLabel);
        return;
    }
    const TemperatureSummary summary = TemperatureSummary::summarize(readings);
    // Fixes the order of the summary rows. A part without a reading is skipped rather than shown
    // with a placeholder, so the panel can have fewer than four.
    const std::pair<std::optional<double>, QString> rows[] = {
        {summary.cpu, QStringLiteral("CPU")},
        {summary.gpu, QStringLiteral("GPU")},
        {summary.ssd, QStringLiteral("SSD")},
        {summary.battery, text("Battery", "Pin")},
    };
    for (const auto& [celsius, name] : rows) {
        if (celsius)
            addRow(name, temperatureText(*celsius), temperatureColor(*celsius));
    }
    if (isShown(DetailSection::temperatureSensors))
        addSensorList(readings);
}

// Lists every reading under its own name in the order given, without the colours of the summary
// rows.
void MetricPopoverViewController::addSensorList(const QList<TemperatureReading>& readings)
{
    addDivider();
    addSectionHeader(text("All sensors", "Tất cả cảm biến"), std::nullopt);
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (const TemperatureReading& reading : readings)
        rows->addWidget(new MetricRowNSView(sensorTitle(reading.name, language()), MenuBarLabelFormatter::celsius(reading.celsius),
                                            std::nullopt, false));
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sensorList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the list take the viewport's width. The horizontal scroll bar is off, so a list keeping
    // a wider size of its own could not be scrolled to its right end.
    scroll->setWidgetResizable(true);
    // The list needs its layout before this call. The scroll area becomes its owner, and through
    // the list the owner of the rows.
    scroll->setWidget(list);
    // Taking the list makes it fill its background; the popover's own shows through instead.
    list->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // Grows by 20 pixels a sensor up to the limit: 4 sensors give 80, while 15 would need 300 and
    // are held at 200, with the rest reached by scrolling. The cast gives std::min two arguments
    // of one type.
    scroll->setFixedHeight(std::min(static_cast<int>(readings.size()) * sensorRowHeight, sensorListMaximumHeight));
    addView(scroll);
}

void MetricPopoverViewController::populateBattery(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    if (!snapshot || !snapshot->battery) {
        addNote(text("This computer has no internal battery.", "Máy này không có pin tích hợp."), PopoverStyle::secondaryLabel);
        return;
    }
    // Refers into the caller's snapshot instead of copying, which holds because nothing here keeps
    // the battery after the call.
    const BatteryStatus& battery = *snapshot->battery;
    addUsageBar(battery.fraction(), UsageBarNSView::Mode::lowBatteryIsWarning);
    addRow(text("Power source", "Nguồn điện"),
           battery.isPluggedIn() ? text("Power adapter", "Bộ sạc") : text("Battery", "Pin"));
    // Charging is tested first because a charging battery is normally plugged in as well; the
    // second case is thus left for one on the adapter that takes no charge.
    const QString state = battery.isCharging() ? text("Charging", "Đang sạc")
        : battery.isPluggedIn()                  ? text("Not charging", "Không sạc")
                                                 : text("Discharging", "Đang xả");
    addRow(text("State", "Trạng thái"), state);
    // Serves both charging and discharging, where the minutes run towards full or towards empty.
    // Having no estimate is reported as calculating, not as zero time.
    const auto remaining = [&] {
        const auto minutes = battery.minutesRemaining();
        return minutes ? MenuBarLabelFormatter::duration(*minutes, language()) : text("Calculating…", "Đang tính…");
    };
    // Follows the same order as the state above. On the adapter without charging there is no time
    // to give, so the row says whether the battery is full, which starts at 0.99: 0.98 still reads
    // "On power adapter".
    if (battery.isCharging())
        addRow(text("Time to full", "Thời gian sạc đầy"), remaining());
    else if (battery.isPluggedIn())
        addRow(text("Time remaining", "Thời gian còn lại"),
               battery.fraction() >= 0.99 ? text("Fully charged", "Đã sạc đầy")
                                          : text("On power adapter", "Đang dùng nguồn trực tiếp"));
    else
        addRow(text("Time remaining", "Thời gian còn lại"), remaining());
    if (isShown(DetailSection::batteryHealth))
        addBatteryHealthSection(battery);
}
