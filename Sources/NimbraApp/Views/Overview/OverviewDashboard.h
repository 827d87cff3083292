#pragma once

#include "NimbraApp/Views/Overview/OverviewDashboardModel.h"
#include "NimbraApp/Views/Overview/OverviewHooks.h"

#include <QPointer>
#include <QWidget>

class CleanerStore;
class DockerNoteCard;
class ProportionalTreemapView;
class QScrollArea;
class QStackedLayout;
class ScanProgressCard;
class StorageOverviewView;
class WarningsDisclosure;
class OverviewWelcomeView;
class CardSurface;

// The overview screen, shown by the main window for the overview sidebar item: the welcome page
// while there is no reclaimable-space result (before a scan, during a first scan, after an empty
// one), otherwise the results dashboard: the live scan card while a scan runs, the container note
// when a container host points elsewhere, the storage breakdown, the treemap beside (from 860
// points wide) or above the hardware-health card, and the folders the scan could not read. It
// follows the store's signals by itself and asks it for a hardware-health reading each time it is
// shown. Texts follow the design environment's language. GUI thread only.
class OverviewDashboard : public QWidget {
    Q_OBJECT
public:
    // `store` outlives the dashboard.
    OverviewDashboard(CleanerStore* store, OverviewActions actions, OverviewSources sources = {}, QWidget* parent = nullptr);

    [[nodiscard]] OverviewDashboardModel::Choice choice() const { return choice_; }
    [[nodiscard]] bool isWide() const { return geometry_.wide; }
    [[nodiscard]] OverviewWelcomeView* welcome() const { return welcome_; }
    [[nodiscard]] QWidget* results() const { return results_; }
    [[nodiscard]] ScanProgressCard* scanCard() const { return scanCard_; }
    [[nodiscard]] DockerNoteCard* dockerNote() const { return dockerNote_; }
    [[nodiscard]] StorageOverviewView* storage() const { return storage_; }
    [[nodiscard]] ProportionalTreemapView* treemap() const { return treemap_; }
    [[nodiscard]] QWidget* healthCard() const { return healthCard_; }
    [[nodiscard]] CardSurface* warningsCard() const { return warningsCard_; }
    // The results' children in their order, visible ones only.
    [[nodiscard]] std::vector<QWidget*> visibleResultChildren() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeResults();
    void chooseScreen();
    void refreshResults();
    void applyGeometry();
    void arrangeRowTwo();
    void openApps() const;

    QPointer<CleanerStore> store_;
    OverviewActions actions_;
    OverviewSources sources_;
    OverviewDashboardModel::Choice choice_;
    OverviewDashboardModel::Geometry geometry_;
    std::optional<OverviewDashboardModel::HealthCardOptions> healthOptions_;
    QStackedLayout* screens_;
    OverviewWelcomeView* welcome_;
    QScrollArea* scroll_;
    QWidget* results_;
    ScanProgressCard* scanCard_;
    DockerNoteCard* dockerNote_;
    StorageOverviewView* storage_;
    QWidget* rowTwo_;
    ProportionalTreemapView* treemap_;
    QWidget* healthCard_ = nullptr;
    CardSurface* warningsCard_;
    WarningsDisclosure* warnings_;
};
