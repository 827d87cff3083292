/*
 * Shows the load of the processor cores as a row of bars under a header with a legend. update
 * receives the usage values, switches between the measuring text and the bars, hands usage and
 * kinds to the canvas and redoes the legend. The canvas paints from what it was given, using the
 * static width and height helpers of the section widget. Colours for core kinds are used only when
 * the kinds match the number of values.
 */
#include "NimbraStatusKit/Popover/CoreUsageSectionNSView.h"

#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int legendDotSize = 7;

QString countText(std::int64_t count, const QString& word) { return QString::number(count) + u' ' + word; }

} // namespace

CoreUsageSectionNSView::CoreUsageSectionNSView(std::optional<CoreTopology> topology, std::vector<CoreKind> kinds,
                                               AppLanguage language, QWidget* parent)
    : QWidget(parent),
      legendLabel_(PopoverSectionHelpers::makeLabel(QString(), PopoverStyle::systemFont(PopoverStyle::smallFontSize),
                                                    PopoverStyle::secondaryLabel)),
      legendStack_(new QWidget),
      barsView_(new CoreBarsCanvasNSView),
      measuringLabel_(PopoverSectionHelpers::makeLabel(language.text(QStringLiteral("Measuring…"), QStringLiteral("Đang đo…")),
                                                       PopoverStyle::systemFont(PopoverStyle::smallFontSize + 1),
                                                       PopoverStyle::tertiaryLabel)),
      topology_(topology),
      kinds_(std::move(kinds)),
      language_(language)
{
    setObjectName(QStringLiteral("coreUsage"));
    // Widgets created above without a parent get one when they are added to a layout installed on
    // this widget.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->addWidget(PopoverSectionHelpers::makeLabel(language.text(QStringLiteral("Cores"), QStringLiteral("Nhân CPU")),
                                                       PopoverStyle::systemFont(PopoverStyle::smallFontSize, QFont::DemiBold),
                                                       PopoverStyle::secondaryLabel));
    header->addStretch(1);
    auto* legend = new QHBoxLayout(legendStack_);
    legend->setContentsMargins(0, 0, 0, 0);
    legend->setSpacing(8);
    header->addWidget(legendStack_);
    header->addWidget(legendLabel_);
    column->addLayout(header);
    column->addWidget(measuringLabel_);
    column->addWidget(barsView_);
}

void CoreUsageSectionNSView::update(const QList<double>& usage)
{
    const auto count = static_cast<int>(usage.size());
    measuringLabel_->setVisible(count == 0);
    barsView_->setVisible(count > 0);
    // The repaint asked for in setUsage is only queued, so the kinds are in place before it is
    // painted.
    barsView_->setUsage(usage);
    barsView_->setKinds(kinds_);
    showLegend(count);
}

void CoreUsageSectionNSView::showLegend(int count)
{
    QLayout* chips = legendStack_->layout();
    // The old chips go first, or each update would add two more.
    PopoverSectionHelpers::removeArrangedViews(chips);
    const QString performance = language_.text(QStringLiteral("performance"), QStringLiteral("hiệu năng"));
    const QString efficiency = language_.text(QStringLiteral("efficiency"), QStringLiteral("tiết kiệm"));
    // Chips explain the bar colours, so they need a known kind for each bar. With 8 values, 8
    // kinds and a 4 + 4 topology there are two chips; with 8 values and no kinds the same counts
    // appear as plain text, and without a topology it says 8 logical.
    const bool useChips = topology_ && count > 0 && static_cast<int>(kinds_.size()) == count;
    legendStack_->setVisible(useChips);
    legendLabel_->setVisible(!useChips);
    if (useChips) {
        chips->addWidget(makeLegend(PopoverStyle::accent, countText(topology_->performance, performance)));
        chips->addWidget(makeLegend(PopoverStyle::mint, countText(topology_->efficiency, efficiency)));
        return;
    }
    if (topology_)
        legendLabel_->setText(countText(topology_->performance, performance) + QStringLiteral(", ")
                              + countText(topology_->efficiency, efficiency));
    else if (count > 0)
        legendLabel_->setText(countText(count, language_.text(QStringLiteral("logical"), QStringLiteral("luồng"))));
    else
        legendLabel_->clear();
}

QWidget* CoreUsageSectionNSView::makeLegend(const QColor& colour, const QString& text) const
{
    auto* chip = new QWidget;
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(PopoverSectionHelpers::makeDot(legendDotSize, colour));
    row->addWidget(PopoverSectionHelpers::makeLabel(text, PopoverStyle::systemFont(PopoverStyle::smallFontSize),
                                                    PopoverStyle::secondaryLabel));
    return chip;
}

// Shares the width among the bars after taking off the count - 1 gaps, but not below 2. With 60
// bars in a width of 100 even no gap would leave 1.67, so each is 2 wide and the row runs past the
// edge.
double CoreUsageSectionNSView::barWidth(int count, double width)
{
    return count <= 0 ? 0 : std::max((width - (count - 1) * CoreBarsCanvasNSView::gap) / count, 2.0);
}

// Keeps the result between 0.02 and 1: an idle core still shows a thin stub, 1.3 is drawn as full,
// and NaN fails the comparison and gives 0.02.
double CoreUsageSectionNSView::drawnFraction(double usage) { return usage >= 0.02 ? std::min(usage, 1.0) : 0.02; }

CoreBarsCanvasNSView::CoreBarsCanvasNSView(QWidget* parent) : QWidget(parent) { setFixedHeight(fixedHeight); }

void CoreBarsCanvasNSView::setUsage(const QList<double>& usage)
{
    if (usage == usage_)
        return;
    usage_ = usage;
    update();
}

QColor CoreBarsCanvasNSView::barColor(int index) const
{
    // When the two lists differ in length an index can't be matched to a kind, so the bars take
    // the accent colour. Mint is also the colour of the efficiency chip.
    const bool frugal = static_cast<qsizetype>(kinds_.size()) == usage_.size() && index < static_cast<int>(kinds_.size())
        && kinds_[index] == CoreKind::efficiency;
    return frugal ? PopoverStyle::mint : PopoverStyle::accent;
}

void CoreBarsCanvasNSView::paintEvent(QPaintEvent*)
{
    const auto count = static_cast<int>(usage_.size());
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double bar = CoreUsageSectionNSView::barWidth(count, width());
    const QColor track = PopoverStyle::quaternaryFill(0.25);
    for (int i = 0; i < count; ++i) {
        const double x = i * (bar + gap);
        painter.setBrush(track);
        painter.drawRoundedRect(QRectF(x, 0, bar, height()), 2, 2);
        // Bars grow from the bottom: at height 40 a usage of 0.25 fills 10 and starts at y = 30,
        // over the track drawn before it.
        const double filled = CoreUsageSectionNSView::drawnFraction(usage_[i]) * height();
        painter.setBrush(barColor(i));
        painter.drawRoundedRect(QRectF(x, height() - filled, bar, filled), 2, 2);
    }
}
