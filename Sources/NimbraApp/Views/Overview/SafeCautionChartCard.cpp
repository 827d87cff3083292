/*
 * Assembles the chart card and keeps it current. Entries arrive through setEntries, are sorted,
 * set the axis scale and then become row widgets that are reused by category; store signals
 * rebuild only the volume strip, and a change of the shared hover state refreshes the rows. Two
 * small painting widgets draw the gridlines behind the rows and the labels beneath them, both
 * reading the card's scale_ through a callback. Because bar fractions, gridlines and labels all
 * derive from scale_, it has to be updated before the rows are refreshed.
 */
#include "NimbraApp/Views/Overview/SafeCautionChartCard.h"

#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/StatusBadge.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/WrappingToolTip.h"
#include "NimbraApp/Views/Overview/HoveredCategoryState.h"
#include "NimbraApp/Views/Overview/LegendDot.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/SafeCautionBarRow.h"
#include "NimbraApp/Views/Overview/SafeCautionChartModel.h"
#include "NimbraApp/Views/Overview/StartupVolumeStrip.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

using ScaleSource = std::function<const SafeCautionChartScale&()>;

// With a labelWidth of 78 this is 78 + 14 = 92, the x position where each row's bar begins.
double chartLeft() { return SafeCautionChartModel::leadingInset(SafeCautionChartCard::labelWidth); }

double chartWidth(const QWidget* widget)
{
    // A 400-point widget leaves 400 - 92 - 80 = 228 points for the chart. The floor of 0 keeps a
    // widget narrower than both insets from yielding a negative width.
    return std::max(widget->width() - chartLeft() - SafeCautionChartModel::trailingInset(SafeCautionChartCard::valueWidth), 0.0);
}

// Shared by the measuring in drawnTicks and the drawing in AxisLabels; with different fonts the
// overlap test would judge the wrong text widths.
QFont axisFont() { return OverviewStyle::font(AppFont::TextStyle::caption2); }

// The ticks a chart area of this widget's width draws, gridline and label alike.
std::vector<bool> drawnTicks(const QWidget* widget, const SafeCautionChartScale& scale)
{
    // Both painters call this, and they agree on the ticks because their widgets sit in the same
    // column and so have the same width. Laying one of them out at another width could leave a
    // line without its label.
    const QFontMetricsF metrics(axisFont());
    return SafeCautionChartModel::shownTicks(scale.ticks, chartWidth(widget),
                                             [&metrics](const QString& label) { return metrics.horizontalAdvance(label); });
}

// The bars' background: one vertical line per drawn tick across the rows' full height.
class GridlinesArea : public QWidget {
public:
    GridlinesArea(ScaleSource scale, QWidget* parent) : QWidget(parent), scale_(std::move(scale)) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const double w = chartWidth(this);
        const std::vector<SafeCautionChartScale::Tick>& ticks = scale_().ticks;
        // Holds one flag per tick, so the same index serves both vectors.
        const std::vector<bool> drawn = drawnTicks(this, scale_());
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (drawn[i])
                painter.fillRect(QRectF(chartLeft() + SafeCautionChartModel::gridlineOffset(ticks[i].fraction, w), 0, 1, height()),
                                 ThemeSurface::divider());
        }
    }

private:
    ScaleSource scale_;
};

// The tick labels under the bars, each in a 54-point frame on its gridline; a narrow card draws
// fewer ticks (see drawnTicks).
class AxisLabels : public QWidget {
public:
    AxisLabels(ScaleSource scale, QWidget* parent) : QWidget(parent), scale_(std::move(scale))
    {
        setFixedHeight(static_cast<int>(SafeCautionChartModel::axisRowHeight));
        setFont(axisFont());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(ThemeSurface::tertiaryText());
        const double w = chartWidth(this);
        const std::vector<SafeCautionChartScale::Tick>& ticks = scale_().ticks;
        const std::vector<bool> shown = drawnTicks(this, scale_());
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            if (!shown[i])
                continue;
            const SafeCautionChartScale::Tick& tick = ticks[i];
            const SafeCautionChartModel::AxisLabelFrame frame = SafeCautionChartModel::axisLabelFrame(tick.fraction, w);
            // The horizontal alignment follows the frame: the end labels lie flush with the
            // chart's edges and the others are centred on their gridline.
            Qt::Alignment alignment = Qt::AlignHCenter;
            if (frame.alignment == SafeCautionChartModel::AxisLabelFrame::Alignment::leading)
                alignment = Qt::AlignLeft;
            else if (frame.alignment == SafeCautionChartModel::AxisLabelFrame::Alignment::trailing)
                alignment = Qt::AlignRight;
            const QRectF box(chartLeft() + frame.offset, 0, SafeCautionChartModel::axisLabelWidth, height());
            // TextDontClip lets a label wider than its 54-point frame show in full. The overlap
            // test measures the text rather than the frame, so such a label is still accounted
            // for.
            painter.drawText(box, alignment | Qt::AlignVCenter | Qt::TextDontClip, tick.label);
        }
    }

private:
    ScaleSource scale_;
};

QString cautionTooltip(const QWidget* widget)
{
    const DesignContext& context = DesignEnvironment::of(widget);
    // A tooltip supplied by the design context takes precedence over the standard badge text.
    if (context.cautionTooltip)
        return context.cautionTooltip(std::nullopt, false, context.language);
    return StatusBadge::standardCautionTooltip(std::nullopt, false, context.language);
}

} // namespace

SafeCautionChartCard::SafeCautionChartCard(CleanerStore* store, VolumeIdentity identity, HoveredCategoryState* hovered,
                                           OpenCategory onOpen, bool fillsHeight, QWidget* parent)
    : CardSurface(fillsHeight, parent), store_(store), identity_(std::move(identity)), hovered_(hovered), onOpen_(std::move(onOpen))
{
    // Gives the painters a valid scale before the first setEntries call, using the initial
    // scaleMaxBytes_ of 1.
    scale_ = SafeCautionChartScale::compute(scaleMaxBytes_, OverviewStyle::language(this));
    auto* content = new QWidget;
    column_ = OverviewStyle::column(content, 12);

    auto* header = OverviewStyle::row(12);
    title_ = OverviewStyle::label(content, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    const QFont caption = OverviewStyle::font(AppFont::TextStyle::caption);
    safeLegend_ = new LegendDot(ThemeSurface::safe(), caption, ThemeSurface::secondaryText(), false, content);
    cautionLegend_ = new LegendDot(ThemeSurface::caution(), caption, ThemeSurface::secondaryText(), false, content);
    WrappingToolTip::install(safeLegend_);
    WrappingToolTip::install(cautionLegend_);
    header->addWidget(title_);
    OverviewStyle::addFlexibleSpace(header, 8);
    header->addWidget(safeLegend_);
    header->addWidget(cautionLegend_);
    column_->addLayout(header);

    auto* chart = OverviewStyle::column(4);
    // The explicit reference return type matters: without it the lambda would return a copy, and
    // the std::function would hand out a reference to a dead temporary. As a reference to the
    // member, it also lets each repaint see the latest scale.
    const ScaleSource scale = [this]() -> const SafeCautionChartScale& { return scale_; };
    rowsArea_ = new GridlinesArea(scale, content);
    rowsLayout_ = OverviewStyle::column(rowsArea_, 4);
    axis_ = new AxisLabels(scale, content);
    chart->addWidget(rowsArea_);
    chart->addWidget(axis_);
    column_->addLayout(chart);
    // Takes up spare height below the axis, so a card taller than its content keeps the header,
    // strip and chart together at the top.
    column_->addStretch(1);
    setContent(content);

    connect(store_, &CleanerStore::volumeChanged, this, &SafeCautionChartCard::refreshStrip);
    connect(store_, &CleanerStore::categoriesChanged, this, &SafeCautionChartCard::refreshStrip);
    connect(store_, &CleanerStore::lowDiskThresholdGBChanged, this, &SafeCautionChartCard::refreshStrip);
    connect(store_, &CleanerStore::dockerSizeChanged, this, &SafeCautionChartCard::refreshStrip);
    // The hover state is shared, so a change made elsewhere highlights the matching bar here too.
    connect(hovered_, &HoveredCategoryState::changed, this, &SafeCautionChartCard::refreshRows);
    refreshTexts();
    // The signals report only later changes, so the strip is built once from what the store
    // already knows.
    refreshStrip();
}

void SafeCautionChartCard::setEntries(const std::vector<CategoryChartEntry>& entries, std::int64_t scaleMaxBytes)
{
    // Sorting comes first because scale() takes the first row as the largest, and the scale comes
    // before refreshRows because the bar fractions are divided by its maximum.
    rows_ = SafeCautionChartModel::rows(entries);
    scaleMaxBytes_ = scaleMaxBytes;
    scale_ = SafeCautionChartModel::scale(rows_, scaleMaxBytes_, OverviewStyle::language(this));
    refreshRows();
    // The axis and the gridlines are painted from scale_ and do not notice that it changed, so
    // both are asked to repaint.
    axis_->update();
    rowsArea_->update();
}

std::vector<SafeCautionBarRow*> SafeCautionChartCard::rows() const
{
    // Reads the layout rather than rowWidgets_, since the map is ordered by category and not by
    // total.
    std::vector<SafeCautionBarRow*> ordered;
    for (int i = 0; i < rowsLayout_->count(); ++i)
        if (auto* row = qobject_cast<SafeCautionBarRow*>(rowsLayout_->itemAt(i)->widget()))
            ordered.push_back(row);
    return ordered;
}

SafeCautionBarRow* SafeCautionChartCard::rowFor(CleanupCategoryKind kind)
{
    // One widget serves one category for its whole life: the handlers connected below capture
    // kind, so a row must not be handed to a different category.
    if (const auto found = rowWidgets_.find(kind); found != rowWidgets_.end())
        return found->second;
    auto* row = new SafeCautionBarRow(labelWidth, valueWidth, rowsArea_);
    connect(row, &QAbstractButton::clicked, this, [this, kind] {
        if (onOpen_)
            onOpen_(kind);
    });
    connect(row, &PlainButton::hoverChanged, this, [this, kind](bool entered) {
        if (!hovered_)
            return;
        if (entered)
            hovered_->set(kind);
        else
            hovered_->leave(kind);
    });
    rowWidgets_[kind] = row;
    return row;
}

void SafeCautionChartCard::refreshRows()
{
    const AppLanguage language = OverviewStyle::language(this);
    const bool contrast = OverviewStyle::increasedContrast(this);
    const auto hoveredKind = hovered_ ? hovered_->value() : std::nullopt;
    // Collects the widgets still in use. Reusing them means a hover change updates the button
    // under the pointer instead of destroying it.
    std::map<CleanupCategoryKind, SafeCautionBarRow*> kept;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        SafeCautionBarRow* row = rowFor(rows_[i].kind);
        row->setRow(SafeCautionChartModel::barRow(rows_[i], scale_, hoveredKind, contrast, language, OverviewStyle::categoryNames()));
        // Removing and reinserting moves a row to its sorted place. If the layout holds A, B, C
        // and the new order is C, A, the steps give C, A, B, and the leftover B is deleted below.
        // For a newly created row the removal does nothing.
        rowsLayout_->removeWidget(row);
        rowsLayout_->insertWidget(static_cast<int>(i), row);
        kept[rows_[i].kind] = row;
    }
    for (const auto& [kind, row] : rowWidgets_)
        if (kept.count(kind) == 0)
            delete row;
    // Replaces the map straight after the deletions, so that no pointer to a deleted row stays
    // behind for rowFor to return.
    rowWidgets_ = std::move(kept);
}

void SafeCautionChartCard::refreshStrip()
{
    if (!store_ || !store_->volume()) {
        // Clearing the pointer makes volumeStrip() return null and lets the next known volume
        // create a new strip.
        delete strip_;
        strip_ = nullptr;
        return;
    }
    StartupVolumeStrip::Inputs inputs;
    inputs.volume = *store_->volume();
    inputs.reclaimableBytes = store_->totalReclaimableBytes();
    inputs.isLow = store_->isLowOnDisk();
    if (const auto& docker = store_->dockerSize())
        inputs.containers = StartupVolumeStripModel::Containers{docker->allocatedBytes, docker->logicalBytes,
                                                                docker->hostOverrideActive, docker->runtimeNames};
    inputs.identity = identity_;
    if (strip_ == nullptr) {
        strip_ = new StartupVolumeStrip(inputs, content());
        // Index 1 places the strip between the header at 0 and the chart, which moves down by one.
        column_->insertWidget(1, strip_);
    } else {
        strip_->setInputs(inputs);
    }
}

void SafeCautionChartCard::refreshTexts()
{
    const AppLanguage language = OverviewStyle::language(this);
    title_->setText(SafeCautionChartModel::title(language));
    safeLegend_->setText(SafeCautionChartModel::safeLegend(language));
    safeLegend_->setToolTip(SafeCautionChartModel::safeLegendTooltip(language));
    cautionLegend_->setText(SafeCautionChartModel::cautionLegend(language));
    cautionLegend_->setToolTip(cautionTooltip(this));
    // The tick labels depend on the language, so the scale is computed again from the stored rows
    // and maximum.
    scale_ = SafeCautionChartModel::scale(rows_, scaleMaxBytes_, language);
    axis_->update();
}

bool SafeCautionChartCard::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event)) {
        // The texts go first because refreshTexts also renews scale_, which refreshRows then uses.
        // The event is still passed on to CardSurface afterwards.
        refreshTexts();
        refreshRows();
    }
    return CardSurface::event(event);
}
