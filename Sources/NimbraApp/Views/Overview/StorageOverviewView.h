#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/StorageOverviewModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class CapsuleLabel;
class CardSurface;
class CleanerStore;
class DonutRingView;
class FittingArrangement;
class GlassPillButton;
class HoveredCategoryState;
class PrimaryGlassButton;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class SafeCautionChartCard;
class StorageLegendRow;

// The first block of the results dashboard: the breakdown card (donut, legend, safe and caution
// pills, "Select Safe" and the review button) beside or above the safe-versus-caution chart. It
// owns the hovered category that its legend, donut and chart share. It changes the store only
// through selectSafeCleanupPreset(); the review button calls onReview (the window opens the
// cleanup sheet). Follows the store's change signals by itself. GUI thread only.
class StorageOverviewView : public QWidget {
    Q_OBJECT
public:
    using OpenCategory = std::function<void(CleanupCategoryKind)>;

    // `store` outlives the view.
    StorageOverviewView(CleanerStore* store, VolumeIdentity identity, bool isWide, OpenCategory onOpen,
                        std::function<void()> onReview, QWidget* parent = nullptr);

    void setWide(bool wide);
    [[nodiscard]] bool isWide() const { return wide_; }
    // The ring's and the legend's entries, each file counted once.
    [[nodiscard]] const std::vector<CategoryChartEntry>& entries() const { return entries_; }

    [[nodiscard]] HoveredCategoryState* hovered() const { return hovered_; }
    [[nodiscard]] DonutRingView* donut() const { return donut_; }
    [[nodiscard]] SafeCautionChartCard* chart() const { return chart_; }
    // The breakdown card and the chart card.
    [[nodiscard]] std::vector<QWidget*> cards() const;
    [[nodiscard]] std::vector<StorageLegendRow*> legendRows() const;
    [[nodiscard]] QString categoryBadgeText() const;
    [[nodiscard]] QStringList pillTexts() const;
    [[nodiscard]] GlassPillButton* selectSafeButton() const { return selectSafe_; }
    [[nodiscard]] PrimaryGlassButton* reviewButton() const { return review_; }
    [[nodiscard]] bool donutBesideLegend() const;
    [[nodiscard]] bool bottomBarOnOneLine() const;

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeBreakdownContent();
    QWidget* makeDonutAndLegend(QWidget* parent);
    QWidget* makeBottomBar(QWidget* parent);
    void refresh();
    void refreshLegend();
    void refreshPills();
    void refreshButtons();
    StorageLegendRow* legendRowFor(CleanupCategoryKind kind);

    QPointer<CleanerStore> store_;
    OpenCategory onOpen_;
    std::function<void()> onReview_;
    bool wide_;
    std::vector<CategoryChartEntry> entries_;
    StorageOverviewModel::Elsewhere elsewhere_;
    HoveredCategoryState* hovered_;
    QBoxLayout* layout_;
    CardSurface* breakdown_;
    SafeCautionChartCard* chart_;
    QLabel* title_;
    CapsuleLabel* countBadge_;
    DonutRingView* donut_;
    FittingArrangement* donutAndLegend_;
    QWidget* legend_;
    QVBoxLayout* legendLayout_;
    std::map<CleanupCategoryKind, StorageLegendRow*> legendRows_;
    QVBoxLayout* breakdownColumn_;
    FittingArrangement* bottomBar_;
    QWidget* pills_;
    QHBoxLayout* pillsLayout_;
    QWidget* buttons_;
    GlassPillButton* selectSafe_;
    PrimaryGlassButton* review_;
};
