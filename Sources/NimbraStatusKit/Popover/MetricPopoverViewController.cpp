#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"

#include "NimbraCore/Infrastructure/SystemFigures/ProcessorDetailReader.h"
#include "NimbraStatusKit/Readers/CoreKindReader.h"
#include "NimbraStatusKit/Readers/GpuStatsReader.h"
#include "NimbraStatusKit/Popover/MetricRowNSView.h"
#include "NimbraStatusKit/Popover/PopoverSectionHelpers.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Popover/SparklineNSView.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QFrame* makeSeparator()
{
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("divider"));
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, PopoverStyle::separator);
    line->setPalette(palette);
    line->setFixedWidth(PopoverStyle::contentWidth);
    return line;
}

QVBoxLayout* column(QWidget* owner, int spacing)
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return layout;
}

} // namespace

MetricPopoverViewController::Sources MetricPopoverViewController::Sources::live()
{
    static const std::optional<CoreTopology> topology = ProcessorDetailReader().coreTopology();
    static const bool hasGraphicsCard = GpuStatsReader().hasGraphicsCard();
    return Sources{topology, CoreKindReader::kinds(), {}, hasGraphicsCard};
}

MetricPopoverViewController::MetricPopoverViewController(StatusMetric metric, SystemMonitor* monitor,
                                                         std::function<void()> onOpenMainApp,
                                                         std::function<void()> onQuitAll, Sources sources,
                                                         QWidget* parent)
    : QWidget(parent),
      metric_(metric),
      monitor_(monitor),
      onOpenMainApp_(std::move(onOpenMainApp)),
      onQuitAll_(std::move(onQuitAll)),
      sources_(std::move(sources)),
      titleLabel_(PopoverSectionHelpers::makeLabel(QString(), PopoverStyle::systemFont(13, QFont::DemiBold),
                                                   PopoverStyle::label)),
      headlineLabel_(PopoverSectionHelpers::makeLabel(QStringLiteral("–"),
                                                      PopoverStyle::monospacedDigitFont(18, QFont::DemiBold),
                                                      PopoverStyle::label)),
      sectionsStack_(new QWidget),
      topProcessHost_(new QWidget)
{
    setObjectName(QStringLiteral("metricPopover-") + rawValue(metric));
    titleLabel_->setObjectName(QStringLiteral("title"));
    headlineLabel_->setObjectName(QStringLiteral("headline"));
    sectionsStack_->setObjectName(QStringLiteral("sections"));
    topProcessHost_->setObjectName(QStringLiteral("topProcessHost"));
    loadView();
}

void MetricPopoverViewController::loadView()
{
    setFixedWidth(PopoverStyle::popoverWidth);
    auto* outer = column(this, 12);
    outer->setContentsMargins(PopoverStyle::inset, PopoverStyle::inset, PopoverStyle::inset, PopoverStyle::inset);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(makeHeaderView());
    auto* content = new QWidget;
    content->setFixedWidth(PopoverStyle::contentWidth);
    QVBoxLayout* contentColumn = column(content, 8);
    column(sectionsStack_, 8);
    column(topProcessHost_, 8);
    sectionsStack_->setFixedWidth(PopoverStyle::contentWidth);
    topProcessHost_->setFixedWidth(PopoverStyle::contentWidth);
    topProcessHost_->hide();
    contentColumn->addWidget(sectionsStack_);
    contentColumn->addWidget(topProcessHost_);
    outer->addWidget(content);
    outer->addWidget(makeSeparator());
    outer->addWidget(makeFooterView());
    update();
}

AppLanguage MetricPopoverViewController::language() const { return monitor_->language(); }

bool MetricPopoverViewController::isShown(DetailSection section) const { return monitor_->isDetailShown(section); }

QString MetricPopoverViewController::text(const char* english, const char* vietnamese) const
{
    return QString::fromUtf8(language() == AppLanguage::vietnamese ? vietnamese : english);
}

void MetricPopoverViewController::update()
{
    const AppLanguage language = this->language();
    const std::optional<SystemMetricsSnapshot> snapshot = monitor_->snapshot();
    titleLabel_->setText(monitor_->title(metric_));
    retitleFooter(language);
    headlineLabel_->setText(headlineText(metric_, snapshot, language));
    fitHeadline();
    PopoverSectionHelpers::removeArrangedViews(sectionsStack_->layout());
    switch (metric_) {
    case StatusMetric::cpu:
        populateCpu(snapshot);
        break;
    case StatusMetric::memory:
        populateMemory(snapshot);
        break;
    case StatusMetric::disk:
        stopPolling();
        populateDisk(snapshot);
        break;
    case StatusMetric::network:
        stopPolling();
        populateNetwork(snapshot);
        break;
    case StatusMetric::temperature:
        stopPolling();
        populateTemperature(snapshot);
        break;
    case StatusMetric::battery:
        stopPolling();
        populateBattery(snapshot);
        break;
    }
}

void MetricPopoverViewController::updateTopProcesses(DetailSection section, TopProcessReader::Order order)
{
    const AppLanguage language = this->language();
    if (!isShown(section)) {
        stopPolling();
        return;
    }
    if (renderedTopProcessLanguage_ != language)
        stopPolling();
    topProcessHost_->show();
    if (topProcessesView_)
        return;
    topProcessHost_->layout()->addWidget(makeSeparator());
    topProcessesView_ = new TopProcessSectionNSView(order, language, sources_.topProcesses);
    topProcessesView_->setFixedWidth(PopoverStyle::contentWidth);
    renderedTopProcessLanguage_ = language;
    topProcessHost_->layout()->addWidget(topProcessesView_);
}

void MetricPopoverViewController::stopPolling()
{
    if (topProcessesView_)
        topProcessesView_->stopPolling();
    topProcessesView_ = nullptr;
    PopoverSectionHelpers::removeArrangedViews(topProcessHost_->layout());
    topProcessHost_->hide();
}

void MetricPopoverViewController::handleOpenMainApp()
{
    if (onOpenMainApp_)
        onOpenMainApp_();
}

void MetricPopoverViewController::handleFreeUp()
{
    if (onFreeUp_)
        onFreeUp_();
    else
        handleOpenMainApp();
}

void MetricPopoverViewController::handleQuitAll()
{
    if (onQuitAll_)
        onQuitAll_();
}

void MetricPopoverViewController::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && freeUpButton_) {
        freeUpButton_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MetricPopoverViewController::addView(QWidget* view)
{
    view->setFixedWidth(PopoverStyle::contentWidth);
    sectionsStack_->layout()->addWidget(view);
}

void MetricPopoverViewController::addSparkline(const QList<double>& values, const QColor& colour,
                                               std::optional<double> ceiling)
{
    auto* graph = new SparklineNSView;
    graph->setCeiling(ceiling);
    graph->setLineColor(colour);
    graph->setValues(values);
    addView(graph);
}

void MetricPopoverViewController::addDivider() { addView(makeSeparator()); }

void MetricPopoverViewController::addUsageBar(double fraction, UsageBarNSView::Mode mode,
                                              std::optional<QColor> overrideColor)
{
    auto* bar = new UsageBarNSView;
    bar->setFraction(fraction);
    bar->setMode(mode);
    bar->setOverrideColor(std::move(overrideColor));
    addView(bar);
}

void MetricPopoverViewController::addRow(const QString& title, const QString& value, std::optional<QColor> swatch)
{
    addView(new MetricRowNSView(title, value, swatch, false));
}

void MetricPopoverViewController::addNote(const QString& text, const QColor& colour)
{
    addView(PopoverSectionHelpers::makeNote(text, colour));
}

void MetricPopoverViewController::addSectionHeader(const QString& title, const std::optional<QString>& value)
{
    addView(PopoverSectionHelpers::makeSectionHeader(title, value));
}
