#pragma once

#include "NimbraCore/Infrastructure/SystemFigures/TopProcessReader.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Metrics/CoreKind.h"
#include "NimbraCore/Models/Metrics/CoreTopology.h"
#include "NimbraCore/Models/Metrics/SystemMetricsSnapshot.h"
#include "NimbraStatusKit/Monitor/DetailSection.h"
#include "NimbraStatusKit/Popover/TopProcessSectionNSView.h"
#include "NimbraStatusKit/Popover/UsageBarNSView.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class SystemMonitor;

// The content of a status item's popover, for one metric: a header with the metric's title and
// its headline figure, a column of sections built afresh from the monitor's snapshot, history and
// hidden sections on every update(), the top-process list of the CPU and memory popovers (kept
// across updates, so that its polling is not restarted), and a footer with buttons to open the
// main program and to quit both programs. 320 pixels wide; every section view is 288. Texts follow
// the monitor's language. GUI thread only; the monitor outlives the controller.
class MetricPopoverViewController : public QWidget {
    Q_OBJECT
public:
    // What the panels read besides the monitor.
    struct Sources {
        std::optional<CoreTopology> topology;
        std::vector<CoreKind> kinds;
        // Empty: the shared reader of the process.
        TopProcessSectionNSView::Reader topProcesses;
        // The machine has a graphics card at all (one that may not report its load).
        bool hasGraphicsCard = true;

        // The processor's topology, core kinds and graphics card, each read once per process.
        [[nodiscard]] static Sources live();
    };

    MetricPopoverViewController(StatusMetric metric, SystemMonitor* monitor, std::function<void()> onOpenMainApp,
                                std::function<void()> onQuitAll, Sources sources = Sources::live(),
                                QWidget* parent = nullptr);

    // Retitles the header and footer and rebuilds the sections from the monitor.
    void update();
    // Shows the top-process list of the order unless its section is hidden; an existing list made
    // in the current language stays as it is.
    void updateTopProcesses(DetailSection section, TopProcessReader::Order order);
    // Removes the top-process list and ends its polling.
    void stopPolling();
    void handleOpenMainApp();
    void handleQuitAll();
    // "Free Up…" of the disk popover opens the main program on its Overview; without this
    // callback it opens the main program as "Open Korvane" does.
    void setOnFreeUp(std::function<void()> onFreeUp) { onFreeUp_ = std::move(onFreeUp); }
    void handleFreeUp();

    // The headline figure of a metric; "–" without the data.
    [[nodiscard]] static QString headlineText(StatusMetric metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                              AppLanguage language);

    [[nodiscard]] StatusMetric statusMetric() const { return metric_; }
    [[nodiscard]] QLabel* titleLabel() const { return titleLabel_; }
    [[nodiscard]] QLabel* headlineLabel() const { return headlineLabel_; }
    [[nodiscard]] QWidget* sectionsStack() const { return sectionsStack_; }
    [[nodiscard]] QWidget* topProcessHost() const { return topProcessHost_; }
    [[nodiscard]] QPushButton* freeUpButton() const { return freeUpButton_; }
    [[nodiscard]] QPushButton* openAppButton() const { return openAppButton_; }
    [[nodiscard]] QPushButton* quitButton() const { return quitButton_; }
    [[nodiscard]] TopProcessSectionNSView* topProcessesView() const { return topProcessesView_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadView();
    [[nodiscard]] QWidget* makeHeaderView();
    void fitHeadline();
    [[nodiscard]] QWidget* makeFooterView();
    void retitleFooter(AppLanguage language);

    // Section builders; each appends one 288-pixel view to the section column.
    void addView(QWidget* view);
    void addSparkline(const QList<double>& values, const QColor& colour, std::optional<double> ceiling);
    void addDivider();
    void addUsageBar(double fraction, UsageBarNSView::Mode mode, std::optional<QColor> overrideColor = std::nullopt);
    void addRow(const QString& title, const QString& value, std::optional<QColor> swatch = std::nullopt);
    void addNote(const QString& text, const QColor& colour);
    void addSectionHeader(const QString& title, const std::optional<QString>& value);
    // Rows that make up the row above them, set in.
    void addIndentedRows(const QList<QWidget*>& rows);

    void populateCpu(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addCpuSystemInfo(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addGpuSection(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addFansSection(const std::optional<SystemMetricsSnapshot>& snapshot);
    void populateMemory(const std::optional<SystemMetricsSnapshot>& snapshot);
    void populateDisk(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addDiskActivity(const std::optional<SystemMetricsSnapshot>& snapshot);
    void populateNetwork(const std::optional<SystemMetricsSnapshot>& snapshot);
    void populateTemperature(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addSensorList(const QList<TemperatureReading>& readings);
    void populateBattery(const std::optional<SystemMetricsSnapshot>& snapshot);
    void addDiskHealthSection(const std::optional<SystemMetricsSnapshot>& snapshot);
    [[nodiscard]] QList<QWidget*> ssdRows(const SsdHealth& health, const QColor& colour) const;
    void addBatteryHealthSection(const BatteryStatus& battery);
    void addCompactHealthGroup(const QList<QWidget*>& rows);

    [[nodiscard]] AppLanguage language() const;
    [[nodiscard]] bool isShown(DetailSection section) const;
    [[nodiscard]] QString text(const char* english, const char* vietnamese) const;

    StatusMetric metric_;
    SystemMonitor* monitor_;
    std::function<void()> onOpenMainApp_;
    std::function<void()> onQuitAll_;
    std::function<void()> onFreeUp_;
    Sources sources_;
    QLabel* titleLabel_;
    QLabel* headlineLabel_;
    QWidget* sectionsStack_;
    QWidget* topProcessHost_;
    QPushButton* freeUpButton_ = nullptr;
    QPushButton* openAppButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    TopProcessSectionNSView* topProcessesView_ = nullptr;
    std::optional<AppLanguage> renderedTopProcessLanguage_;
};
