#pragma once

#include <QPixmap>
#include <QWidget>

// The window background: a top-leading to bottom-trailing wash (#EDF3FA, canvas, #F7F9FC) with a
// soft blue glow from each of two corners, rendered once per size into one opaque picture; the
// flat canvas colour under reduced transparency. Fills whatever space it is given.
class LiquidGlassBackdrop : public QWidget {
    Q_OBJECT
public:
    explicit LiquidGlassBackdrop(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QPixmap picture_;
    bool pictureIsFlat_ = false;
};
