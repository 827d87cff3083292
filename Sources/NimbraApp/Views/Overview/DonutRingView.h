#pragma once

#include "NimbraApp/Views/Overview/AccessibleItems.h"
#include "NimbraApp/Views/Overview/CategoryChartEntry.h"
#include "NimbraApp/Views/Overview/DonutSliceLayout.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class HoveredCategoryState;
class QVariantAnimation;

// The ring chart of the storage breakdown: one sector per category over a grey track, with the
// total (or the hovered category's size, short title and share) in the hole. Hovering a sector
// sets the shared hovered category, which grows that sector and dims the others; clicking a
// sector opens its category. Drawn in the largest centred square of the widget. Assistive
// technologies see one button per sector and, while nothing is hovered, the readout. GUI thread
// only.
class DonutRingView : public QWidget, public AccessibleItemsSource {
    Q_OBJECT
public:
    using OpenCategory = std::function<void(CleanupCategoryKind)>;

    // `hovered` is owned by the caller and outlives this widget.
    DonutRingView(HoveredCategoryState* hovered, OpenCategory onOpen, QWidget* parent = nullptr);

    void setEntries(std::vector<CategoryChartEntry> entries, std::int64_t total);
    [[nodiscard]] const std::vector<CategoryChartEntry>& entries() const { return entries_; }
    [[nodiscard]] std::int64_t total() const { return total_; }
    [[nodiscard]] const std::vector<DonutSlice>& slices() const { return slices_; }
    [[nodiscard]] std::optional<CleanupCategoryKind> hoveredKind() const;
    // The square the ring is drawn in, in widget coordinates.
    [[nodiscard]] QRectF ringSquare() const;
    // The outer ratio a sector is drawn with right now (it animates towards its style's value).
    [[nodiscard]] double shownOuterRatio(CleanupCategoryKind kind) const;
    // What a click on the sector does.
    void open(CleanupCategoryKind kind) const;

    [[nodiscard]] std::vector<AccessibleItem> accessibleItems() const override;
    void pressAccessibleItem(const QString& key) override;

    [[nodiscard]] QSize sizeHint() const override { return {156, 156}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct SectorLook {
        double outerRatio = 0.92;
        double opacity = 1.0;
    };

    [[nodiscard]] std::optional<CleanupCategoryKind> hitAt(const QPointF& point) const;
    void hoverChanged();
    void paintReadout(QPainter& painter, const QRectF& square) const;
    [[nodiscard]] std::map<CleanupCategoryKind, SectorLook> targetLooks() const;

    QPointer<HoveredCategoryState> hovered_;
    OpenCategory onOpen_;
    std::vector<CategoryChartEntry> entries_;
    std::int64_t total_ = 0;
    std::vector<DonutSlice> slices_;
    std::map<CleanupCategoryKind, SectorLook> shown_;
    std::map<CleanupCategoryKind, SectorLook> from_;
    QVariantAnimation* animation_;
};
