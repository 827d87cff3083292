#pragma once

#include "NimbraApp/Views/Overview/LaidOutTreemapRect.h"
#include "NimbraApp/Views/Overview/TreemapDescriptions.h"

#include <QWidget>

#include <cstdint>

class QVariantAnimation;

// The card beside the pointer or the keyboard-highlighted treemap cell: the item's name, its
// category and safety, its size and its share of everything reclaimable. 236 points wide and as
// tall as its texts; it draws its own shadow around the card, so the widget is larger than the
// card by `margin` on every side. It never takes the mouse. Appearing and disappearing scale it
// from 0.96 with a fade, at once under reduce motion. GUI thread only.
class TreemapTooltip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double appearance READ appearance WRITE setAppearance)
public:
    explicit TreemapTooltip(QWidget* parent = nullptr);

    void setCell(const LaidOutTreemapRect& cell, std::int64_t total, bool isCaution);
    [[nodiscard]] TreemapDescriptions::Tooltip description() const;
    // Places the card's top-left corner at `offset` of the parent and shows it (with its transition
    // when it was hidden).
    void present(const QPointF& offset);
    // Hides it after its transition.
    void dismiss();
    [[nodiscard]] bool isPresented() const { return presented_; }
    [[nodiscard]] QRectF cardGeometry() const; // in the parent's coordinates

    [[nodiscard]] double appearance() const { return appearance_; }
    void setAppearance(double appearance);

    static constexpr int cardWidth = 236;
    static constexpr int margin = 16;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    [[nodiscard]] int cardHeight() const;
    void resizeToCard();

    LaidOutTreemapRect cell_;
    std::int64_t total_ = 0;
    bool isCaution_ = false;
    bool presented_ = false;
    double appearance_ = 0;
    QVariantAnimation* transition_;
};
