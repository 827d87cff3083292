#pragma once

#include "NimbraApp/Platform/VolumeIdentity.h"
#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/SafeCautionChartScale.h"

#include <QPointer>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CleanerStore;
class HoveredCategoryState;
class LegendDot;
class QLabel;
class QVBoxLayout;
class SafeCautionBarRow;
class StartupVolumeStrip;

// The card that compares, category by category, the safe and the caution bytes on one byte axis:
// a header with the legend, the volume strip while the store knows the volume, one bar per
// category over gridlines, and the axis labels. Hovering a bar sets the shared hovered category;
// clicking it opens the category. Follows the store's volume, totals, low-disk state and container
// sizes by itself; the rows come from the owner. GUI thread only.
class SafeCautionChartCard : public CardSurface {
    Q_OBJECT
public:
    using OpenCategory = std::function<void(CleanupCategoryKind)>;

    // `store` and `hovered` outlive the card.
    SafeCautionChartCard(CleanerStore* store, VolumeIdentity identity, HoveredCategoryState* hovered, OpenCategory onOpen,
                         bool fillsHeight, QWidget* parent = nullptr);

    void setEntries(const std::vector<CategoryChartEntry>& entries, std::int64_t scaleMaxBytes);
    [[nodiscard]] const SafeCautionChartScale& scale() const { return scale_; }
    // The rows in their order.
    [[nodiscard]] std::vector<SafeCautionBarRow*> rows() const;
    // Null while the store has no volume.
    [[nodiscard]] StartupVolumeStrip* volumeStrip() const { return strip_; }

    static constexpr double labelWidth = 78;
    static constexpr double valueWidth = 66;

protected:
    bool event(QEvent* event) override;

private:
    void refreshTexts();
    void refreshRows();
    void refreshStrip();
    SafeCautionBarRow* rowFor(CleanupCategoryKind kind);

    QPointer<CleanerStore> store_;
    VolumeIdentity identity_;
    QPointer<HoveredCategoryState> hovered_;
    OpenCategory onOpen_;
    std::vector<CategoryChartEntry> rows_;
    std::int64_t scaleMaxBytes_ = 1;
    SafeCautionChartScale scale_;
    QLabel* title_;
    LegendDot* safeLegend_;
    LegendDot* cautionLegend_;
    QVBoxLayout* column_;
    StartupVolumeStrip* strip_ = nullptr;
    QWidget* rowsArea_;
    QVBoxLayout* rowsLayout_;
    QWidget* axis_;
    std::map<CleanupCategoryKind, SafeCautionBarRow*> rowWidgets_;
};
