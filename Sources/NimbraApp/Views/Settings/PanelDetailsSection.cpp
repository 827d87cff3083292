#include "NimbraApp/Views/Settings/PanelDetailsSection.h"

#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/MetricTabBar.h"
#include "NimbraApp/Views/Settings/PanelDetailCheckBox.h"
#include "NimbraApp/Views/Settings/SettingsColumnGrid.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QBoxLayout>

#include <algorithm>

PanelDetailsSection::PanelDetailsSection(SystemMonitor& monitor, SetDetail setDetail, QWidget* parent)
    : QWidget(parent), monitor_(&monitor), setDetail_(std::move(setDetail))
{
    setObjectName(QStringLiteral("panel-details"));
    auto* column = SettingsLook::column(this, 12);
    title_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true, this);
    counter_ = SettingsLook::label(AppFont::TextStyle::caption2, QFont::Normal, ThemeSurface::tertiaryText(), false, this);
    counter_->setObjectName(QStringLiteral("panel-details-counter"));
    column->addLayout(SettingsLook::titleLine(title_, counter_));

    tabs_ = new MetricTabBar(monitor.diskKind(), this);
    connect(tabs_, &MetricTabBar::metricChosen, this, &PanelDetailsSection::selectMetric);
    column->addWidget(tabs_);
    list_ = new SettingsColumnGrid({2, 1}, 12, 8, this);
    list_->setObjectName(QStringLiteral("panel-details-list"));
    list_->setMinimumHeight(leastListHeight);
    column->addWidget(list_);
    fillList();
    retitle();
}

std::vector<DetailSection> PanelDetailsSection::sections(StatusMetric metric)
{
    std::vector<DetailSection> found;
    std::copy_if(DetailSections::allCases.begin(), DetailSections::allCases.end(), std::back_inserter(found),
                 [metric](DetailSection section) { return ::metric(section) == metric; });
    return found;
}

QString PanelDetailsSection::counterText(int enabled, int total, AppLanguage language)
{
    return SettingsTexts::panelDetailsCounter.in(language).arg(enabled).arg(total);
}

void PanelDetailsSection::selectMetric(StatusMetric metric)
{
    if (metric == selected_)
        return;
    selected_ = metric;
    tabs_->setSelected(metric);
    fillList();
    retitle();
}

PanelDetailCheckBox* PanelDetailsSection::checkbox(DetailSection section) const
{
    const std::vector<DetailSection> shown = sections(selected_);
    const auto found = std::find(shown.begin(), shown.end(), section);
    if (found == shown.end())
        return nullptr;
    return static_cast<PanelDetailCheckBox*>(list_->items().at(size_t(found - shown.begin())));
}

void PanelDetailsSection::fillList()
{
    std::vector<QWidget*> boxes;
    for (const DetailSection section : sections(selected_)) {
        auto* box = new PanelDetailCheckBox;
        box->setObjectName(QStringLiteral("panel-detail-") + rawValue(section));
        connect(box, &QAbstractButton::clicked, this, [this, section](bool on) {
            if (setDetail_)
                setDetail_(section, on);
            showMonitor();
        });
        boxes.push_back(box);
    }
    list_->setItems(std::move(boxes));
}

void PanelDetailsSection::showMonitor()
{
    if (!monitor_)
        return;
    int enabled = 0;
    for (const DetailSection section : sections(selected_)) {
        const bool shown = monitor_->isDetailShown(section);
        enabled += shown ? 1 : 0;
        checkbox(section)->setChecked(shown);
    }
    counter_->setFullText(counterText(enabled, int(sections(selected_).size()), SettingsLook::language(this)));
}

void PanelDetailsSection::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::panelDetailsTitle.in(language));
    const DiskKind disk = monitor_ ? monitor_->diskKind() : DiskKind::other;
    const QString metricTitle = title(selected_, language, disk);
    for (const DetailSection section : sections(selected_)) {
        PanelDetailCheckBox* box = checkbox(section);
        box->setText(title(section, language, disk));
        box->setAccessibleName(metricTitle + QStringLiteral(": ") + box->text());
        box->updateGeometry();
    }
    showMonitor();
}

bool PanelDetailsSection::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return QWidget::event(event);
}
