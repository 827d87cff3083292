#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraStatusKit/Monitor/DetailSection.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class MetricTabBar;
class PanelDetailCheckBox;
class SettingsColumnGrid;
class StyledLabel;
class SystemMonitor;

// The menu-bar card's choice of what each metric's panel shows: a title with the count of the
// selected metric's sections switched on, one tab per metric, and one checkbox per section of the
// selected metric (two columns when every title fits on one line, else one; never lower than 84
// points, so that switching between six sections and one moves the card less). The checkboxes
// read the monitor and write through `setDetail`; the selected metric is the section's own and
// starts at CPU. Texts follow the design environment. GUI thread only; the monitor outlives it.
class PanelDetailsSection : public QWidget {
    Q_OBJECT
public:
    // Writes one section's choice (and tells the helper).
    using SetDetail = std::function<void(DetailSection section, bool shown)>;

    PanelDetailsSection(SystemMonitor& monitor, SetDetail setDetail, QWidget* parent = nullptr);

    // The sections of a metric, in their declared order.
    [[nodiscard]] static std::vector<DetailSection> sections(StatusMetric metric);
    [[nodiscard]] static QString counterText(int enabled, int total, AppLanguage language);

    [[nodiscard]] StatusMetric selectedMetric() const { return selected_; }
    void selectMetric(StatusMetric metric);
    // Reads the monitor's hidden sections again.
    void showMonitor();

    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] StyledLabel* counterLabel() const { return counter_; }
    [[nodiscard]] MetricTabBar* tabBar() const { return tabs_; }
    [[nodiscard]] SettingsColumnGrid* checkboxList() const { return list_; }
    // The checkbox of a section of the selected metric; null for another metric's section.
    [[nodiscard]] PanelDetailCheckBox* checkbox(DetailSection section) const;

    static constexpr int leastListHeight = 84;

protected:
    bool event(QEvent* event) override;

private:
    void fillList();
    void retitle();

    QPointer<SystemMonitor> monitor_;
    SetDetail setDetail_;
    StatusMetric selected_ = StatusMetric::cpu;
    StyledLabel* title_;
    StyledLabel* counter_;
    MetricTabBar* tabs_;
    SettingsColumnGrid* list_;
};
