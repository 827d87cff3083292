#pragma once

#include "NimbraApp/Views/Settings/SettingsInsetBox.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QAbstractButton>

#include <vector>

// One tab of the metric tab bar: the metric's short title, centred, shrinking down to 85 % of its
// size before it is cut; the full title is its tooltip and accessible name. The selected tab is
// semibold accent text on the card fill (its shadow is drawn by the bar). A press does not select
// the tab by itself: the bar does. Only its section disables it, and dims it as a whole. GUI
// thread only.
class MetricTabButton : public QAbstractButton {
    Q_OBJECT
public:
    MetricTabButton(StatusMetric metric, DiskKind disk, QWidget* parent = nullptr);

    [[nodiscard]] StatusMetric statusMetric() const { return metric_; }
    [[nodiscard]] QString shownTitle() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr qreal leastScale = 0.85;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void nextCheckState() override {}

private:
    void retitle();
    [[nodiscard]] QFont titleFont() const;

    StatusMetric metric_;
    DiskKind disk_;
};

// A row of one tab per metric in their declared order, sharing the bar's width equally, on a
// rounded box. One tab is selected at a time; pressing a tab selects it and emits metricChosen.
// GUI thread only.
class MetricTabBar : public SettingsInsetBox {
    Q_OBJECT
public:
    // The disk kind names the disk metric.
    explicit MetricTabBar(DiskKind disk, QWidget* parent = nullptr);

    [[nodiscard]] StatusMetric selected() const { return selected_; }
    void setSelected(StatusMetric metric);
    [[nodiscard]] const std::vector<MetricTabButton*>& tabs() const { return tabs_; }
    [[nodiscard]] MetricTabButton* tab(StatusMetric metric) const { return tabs_.at(StatusMetrics::index(metric)); }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int inset = 3;
    static constexpr int spacing = 3;

Q_SIGNALS:
    void metricChosen(StatusMetric metric);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    [[nodiscard]] QSize spanOf(QSize (MetricTabButton::*measure)() const) const;

    std::vector<MetricTabButton*> tabs_;
    StatusMetric selected_ = StatusMetric::cpu;
};
