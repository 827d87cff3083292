// The SSD-health and battery-health sections of the disk and battery popovers.
#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"

#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QLocale>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts in the interface language's number format, with its grouping, whatever the process locale.
QString grouped(std::uint64_t value, AppLanguage language) { return language.locale().toString(static_cast<qulonglong>(value)); }
// Two overloads keep each count in its own range: an unsigned value above the signed maximum would
// turn negative as qlonglong. A plain int matches both equally well and does not compile without a
// cast.
QString grouped(std::int64_t value, AppLanguage language) { return language.locale().toString(static_cast<qlonglong>(value)); }

// byteText takes a signed count while the drive's counters are unsigned. Larger values are held at
// the signed maximum, 2^63 - 1, before the cast; without that the highest unsigned value would
// come out as -1.
QString sizeOf(std::uint64_t bytes, AppLanguage language)
{
    const auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return byteText(static_cast<std::int64_t>(std::min(bytes, largest)), language);
}

// Any one sign is enough: a warning flag, a media error, or spare capacity below the drive's own
// threshold. With a threshold of 10, a spare of 9 is critical and 10 is not. A threshold of 0
// switches the spare test off.
bool isSsdCritical(const SsdHealth& health)
{
    return health.criticalWarning() != 0 || health.mediaErrors() != 0
        || (health.availableSpareThresholdPercent() > 0
            && health.availableSparePercent() < health.availableSpareThresholdPercent());
}

// The critical test goes first, so a drive with 5% used and one media error is red, not green.
// Otherwise wear decides: 79% used is green, 80% and above is orange.
QColor ssdColor(const SsdHealth& health)
{
    if (isSsdCritical(health))
        return PopoverStyle::red;
    return health.percentageUsed() < 80 ? PopoverStyle::green : PopoverStyle::orange;
}

QColor levelColor(HardwareHealthLevel level)
{
    switch (level) {
    case HardwareHealthLevel::healthy:
        return PopoverStyle::green;
    case HardwareHealthLevel::warning:
        return PopoverStyle::orange;
    case HardwareHealthLevel::critical:
        // Critical leaves the switch and shares the red below with any value outside the enum, so
        // an unknown level is shown as the worst one.
        break;
    }
    return PopoverStyle::red;
}

// Returns a row without a parent; it belongs to nobody until addCompactHealthGroup puts it into a
// layout.
QWidget* row(const QString& title, const QString& value, std::optional<QColor> swatch = std::nullopt,
             bool truncatesValue = false)
{
    return new MetricRowNSView(title, value, swatch, truncatesValue);
}

} // namespace

// Adds header, bar, rows and warning reasons in that order, or just the header and one note while
// there are no health figures.
void MetricPopoverViewController::addDiskHealthSection(const std::optional<SystemMetricsSnapshot>& snapshot)
{
    addDivider();
    const std::optional<SsdHealth> health = snapshot ? snapshot->ssdHealth : std::nullopt;
    // Health is read from NVMe drives; a spinning disk is not called an SSD.
    const bool solidState = monitor_->diskKind() == DiskKind::solidState;
    addSectionHeader(solidState ? text("SSD health", "Sức khỏe SSD") : text("Disk health", "Sức khỏe ổ đĩa"),
                     health ? std::optional(QString::number(health->lifeRemainingPercent()) + u'%') : std::nullopt);
    if (!health) {
        const QString unavailable = solidState ? text("NVMe S.M.A.R.T. data unavailable.", "Không có dữ liệu NVMe S.M.A.R.T.")
                                               : text("S.M.A.R.T. data unavailable.", "Không có dữ liệu S.M.A.R.T.");
        // A missing health value alone does not tell a drive not yet asked from one that gave no
        // data, so the monitor is asked whether a reading has taken place.
        addNote(monitor_->hasSampledDiskHealth() ? unavailable : text("Measuring…", "Đang đo…"), PopoverStyle::secondaryLabel);
        return;
    }
    // Worked out once and used for both the bar and the swatch of the status row, so the two
    // cannot disagree.
    const QColor colour = ssdColor(*health);
    // The division by 100.0 keeps the fraction, 93 giving 0.93, where a whole-number division
    // would give 0 for everything below 100.
    addUsageBar(health->lifeRemainingPercent() / 100.0, UsageBarNSView::Mode::lowBatteryIsWarning, colour);
    addCompactHealthGroup(ssdRows(*health, colour));
    // Reasons can exist for a drive that is not critical. The note is then orange even if wear
    // alone leaves the bar green.
    const QStringList reasons = health->warningReasons(language());
    if (!reasons.isEmpty())
        addNote(reasons.join(u' '), isSsdCritical(*health) ? PopoverStyle::red : PopoverStyle::orange);
}

// Builds the rows in display order and adds them to nothing: the caller has to pass the list on to
// a layout, which takes ownership.
QList<QWidget*> MetricPopoverViewController::ssdRows(const SsdHealth& health, const QColor& colour) const
{
    const bool vietnamese = language() == AppLanguage::vietnamese;
    const QString remaining = QString::number(health.lifeRemainingPercent());
    const QString used = QString::number(health.percentageUsed());
    QList<QWidget*> rows{row(text("S.M.A.R.T. status", "Trạng thái S.M.A.R.T."), health.statusLabel(language()), colour)};
    // The firmware revision is shown only behind a model name, in brackets. This is the one row
    // that asks for its value to be truncated, as the drive chooses the length of its name.
    if (health.model()) {
        const auto revision = health.firmwareRevision();
        rows << row(text("Drive", "Ổ đĩa"), *health.model() + (revision ? QStringLiteral(" (") + *revision + u')' : QString()),
                    std::nullopt, true);
    }
    // With 93% left and 7% used this reads "93% (7% used)"; Vietnamese puts the word before the
    // number, so the whole tail differs.
    rows << row(text("Life remaining", "Tuổi thọ còn lại"),
                remaining + (vietnamese ? QStringLiteral("% (đã dùng ") + used + QStringLiteral("%)")
                                        : QStringLiteral("% (") + used + QStringLiteral("% used)")));
    rows << row(text("Available spare", "Vùng dự phòng"),
                QString::number(health.availableSparePercent()) + text("% (min ", "% (tối thiểu ")
                    + QString::number(health.availableSpareThresholdPercent()) + QStringLiteral("%)"));
    rows << row(text("Data written", "Dữ liệu đã ghi"), sizeOf(health.bytesWritten(), language()));
    rows << row(text("Data read", "Dữ liệu đã đọc"), sizeOf(health.bytesRead(), language()));
    rows << row(text("Power-on hours", "Giờ hoạt động"), grouped(health.powerOnHours(), language()) + u' ' + text("h", "giờ"));
    rows << row(text("Power cycles", "Số lần bật nguồn"), grouped(health.powerCycles(), language()));
    rows << row(text("Unsafe shutdowns", "Tắt nguồn đột ngột"), grouped(health.unsafeShutdowns(), language()));
    // Any count above 0 also makes isSsdCritical true, so this red swatch appears together with a
    // red status row.
    rows << row(text("Media errors", "Lỗi bộ nhớ"), grouped(health.mediaErrors(), language()),
                health.mediaErrors() != 0 ? std::optional(PopoverStyle::red) : std::nullopt);
    if (const auto celsius = health.temperatureCelsius())
        rows << row(text("Temperature", "Nhiệt độ"), QString::number(*celsius) + QStringLiteral("°C"));
    return rows;
}

// Takes a battery that is known to exist, as populateBattery returns earlier without one. What can
// still be missing is its health, which gives a measuring note.
void MetricPopoverViewController::addBatteryHealthSection(const BatteryStatus& battery)
{
    addDivider();
    const std::optional<BatteryHealth>& health = battery.health();
    // Health may be known without a capacity. The header then has no figure and the bar and
    // capacity row are left out, while the other rows stay.
    const auto capacity = health ? health->maximumCapacityPercent() : std::nullopt;
    addSectionHeader(text("Battery health", "Sức khỏe pin"),
                     capacity ? std::optional(QString::number(*capacity) + u'%') : std::nullopt);
    if (!health) {
        addNote(text("Measuring…", "Đang đo…"), PopoverStyle::secondaryLabel);
        return;
    }
    // Shared by the bar and the condition row. The bar's fraction is clamped, so a battery at 103%
    // fills it completely while header and row still print 103%.
    const QColor colour = levelColor(health->level());
    if (capacity)
        addUsageBar(std::clamp(*capacity / 100.0, 0.0, 1.0), UsageBarNSView::Mode::batteryHealth, colour);
    QList<QWidget*> rows{row(text("Condition", "Tình trạng"), label(health->condition(), language()), colour)};
    if (capacity)
        rows << row(text("Maximum capacity", "Dung lượng tối đa"), QString::number(*capacity) + u'%');
    // Both figures are needed because the row sets one against the other; a single one is not
    // shown.
    if (health->maxCapacityMah() && health->designCapacityMah())
        rows << row(text("Capacity", "Dung lượng mAh"), grouped(*health->maxCapacityMah(), language()) + QStringLiteral(" / ")
                                                             + grouped(*health->designCapacityMah(), language()) + QStringLiteral(" mAh"));
    if (const auto cycles = health->cycleCount()) {
        // The design count is an addition: 312 cycles read "312 / 1,000" in English format with it
        // and "312" without.
        const auto design = health->designCycleCount();
        rows << row(text("Cycle count", "Số chu kỳ sạc"),
                    grouped(*cycles, language()) + (design ? QStringLiteral(" / ") + grouped(*design, language()) : QString()));
    }
    if (const auto celsius = health->temperatureCelsius())
        rows << row(text("Temperature", "Nhiệt độ"), MenuBarLabelFormatter::decimal(*celsius, 1, language()) + QStringLiteral("°C"));
    // The sign chooses the title and is then dropped: -12.5 becomes "Power draw" with 12.5 W,
    // while 0 and above counts as charging.
    if (const auto watts = health->powerWatts())
        rows << row(*watts >= 0 ? text("Charging power", "Công suất sạc") : text("Power draw", "Công suất tiêu thụ"),
                    MenuBarLabelFormatter::decimal(std::abs(*watts), 1, language()) + QStringLiteral(" W"));
    if (const auto adapter = health->adapterWatts())
        rows << row(text("Power adapter", "Bộ sạc"), QString::number(*adapter) + QStringLiteral(" W"));
    addCompactHealthGroup(rows);
    if (health->capacitySource() == BatteryHealthSource::ioKit)
        addNote(text("Maximum capacity estimated from the battery's own charge figures.",
                     "Dung lượng tối đa ước tính từ số liệu sạc của chính pin."),
                PopoverStyle::secondaryLabel);
}

// Wraps the rows in one widget so that they sit 4 pixels apart whatever the spacing of the popover
// around them. The group becomes the parent of the rows and is added to the popover as a single
// view.
void MetricPopoverViewController::addCompactHealthGroup(const QList<QWidget*>& rows)
{
    auto* group = new QWidget;
    group->setObjectName(QStringLiteral("healthGroup"));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (QWidget* view : rows)
        column->addWidget(view);
    addView(group);
}
