#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Overview/TreemapCanvas.h"

#include <QPointer>

class CleanerStore;
class EmptyContentView;
class QLabel;

// The "Space Map" card: a header, then the treemap of everything the last scan found reclaimable
// (TreemapCanvas), or a placeholder while there is no tree. With `fillsAvailableHeight` the card
// and the map grow with the height offered (map at least 260 points); otherwise the map is 280
// points high. GUI thread only.
class ProportionalTreemapView : public CardSurface {
    Q_OBJECT
public:
    // `store` outlives the view.
    ProportionalTreemapView(CleanerStore* store, bool fillsAvailableHeight, TreemapCanvas::Open onOpen, QWidget* parent = nullptr);

    void setFillsAvailableHeight(bool fills);
    [[nodiscard]] bool fillsAvailableHeight() const { return fills_; }
    [[nodiscard]] TreemapCanvas* canvas() const { return canvas_; }
    [[nodiscard]] EmptyContentView* emptyView() const { return empty_; }
    [[nodiscard]] bool showsMap() const;

protected:
    bool event(QEvent* event) override;

private:
    void refreshTexts();
    void refreshContent();
    void applyFrames();

    QPointer<CleanerStore> store_;
    bool fills_;
    QLabel* title_;
    QLabel* note_;
    TreemapCanvas* canvas_;
    EmptyContentView* empty_;
};
