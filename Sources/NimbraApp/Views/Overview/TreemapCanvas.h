#pragma once

#include "NimbraApp/Views/Overview/AccessibleItems.h"
#include "NimbraApp/Views/Overview/ProportionalTreemapModel.h"
#include "NimbraApp/Views/Overview/TreemapLayoutKey.h"

#include <QPointer>
#include <QSizeF>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>

class CleanerStore;
class QVariantAnimation;
class TreemapTooltip;

// The drawing of the "Space Map": one cell per large candidate and one aggregate for the rest,
// laid out for the widget's size and the store's tree, and laid out again only when either
// changes (TreemapLayoutKey). Hovering a cell dims the others and shows the tooltip at the
// pointer; a click opens the cell's category focused on its candidate. With keyboard focus the
// arrow keys walk the cells largest first, Return or Space opens the highlighted one. Assistive
// technologies see one element per cell. GUI thread only.
class TreemapCanvas : public QWidget, public AccessibleItemsSource {
    Q_OBJECT
public:
    using Open = std::function<void(CleanupCategoryKind, std::optional<QUuid>)>;

    // `store` outlives the canvas.
    TreemapCanvas(CleanerStore* store, Open onOpen, QWidget* parent = nullptr);

    [[nodiscard]] const std::vector<LaidOutTreemapRect>& rects() const { return state_.rects; }
    [[nodiscard]] const QSet<QUuid>& cautionIDs() const { return state_.cautionIDs; }
    [[nodiscard]] const std::optional<QString>& hoveredID() const { return hoveredID_; }
    [[nodiscard]] std::optional<int> keyboardIndex() const { return keyboardIndex_; }
    [[nodiscard]] std::optional<QString> activeID() const;
    [[nodiscard]] TreemapTooltip* tooltip() const { return tooltip_; }
    // How many times the cells were laid out (each a change of size or tree).
    [[nodiscard]] int layoutCount() const { return layoutCount_; }
    // Lays the cells out again when the size or the tree changed since the last time.
    void relayoutIfNeeded();

    [[nodiscard]] std::vector<AccessibleItem> accessibleItems() const override;
    void pressAccessibleItem(const QString& key) override;

    [[nodiscard]] QSize sizeHint() const override { return {400, 280}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setHovered(std::optional<QString> id);
    void openCell(const LaidOutTreemapRect& cell) const;
    void refreshTooltip();
    void paintCell(QPainter& painter, const LaidOutTreemapRect& cell, const QRectF& rect, const std::optional<QString>& active,
                   bool contrast) const;
    void paintLabel(QPainter& painter, const LaidOutTreemapRect& cell, const QRectF& rect) const;
    [[nodiscard]] std::int64_t total() const;
    [[nodiscard]] QRectF shownRect(const LaidOutTreemapRect& cell) const;

    QPointer<CleanerStore> store_;
    Open onOpen_;
    TreemapMapState state_;
    TreemapLayoutKey key_;
    QSizeF laidOutSize_;
    bool laidOut_ = false;
    int layoutCount_ = 0;
    std::optional<QString> hoveredID_;
    QPointF hoverPoint_;
    std::optional<int> keyboardIndex_;
    TreemapTooltip* tooltip_;
    std::map<QString, QRectF> previousRects_;
    double morph_ = 1.0; // 0 at the old layout, 1 at the new
    QVariantAnimation* morphAnimation_;
};
