#pragma once

#include <QScrollArea>

// A vertical scroll area as tall as its content up to a cap, scrolling beyond it: a short list takes
// only its own height and a long one stops growing at the cap. Transparent and frameless, with the
// vertical scroll bar shown when needed. While its content goes beyond the cap, Tab stops at it
// (ringed) and the arrow keys, Space and Shift+Space scroll it; otherwise Tab passes it by. GUI
// thread only.
class CappedScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // A cap of 0 means no cap: the area then asks for its content's full height.
    explicit CappedScrollArea(int maximumContentHeight, QWidget* parent = nullptr);

    // Places `content` (the area takes ownership).
    void setContent(QWidget* content);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    [[nodiscard]] int contentHeight() const;

    int cap_;
};

// Makes a scroll area and its viewport draw nothing of their own, so the surface behind shows, and
// gives it the sheet's slim scroll bar.
void makeTransparent(QAbstractScrollArea* area);
