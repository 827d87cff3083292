#pragma once

#include <QWidget>

class QTimer;

// A small indeterminate progress spinner: twelve spokes fading round a circle, turning while the
// widget is shown. GUI thread only.
class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(int side, QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int side_;
    int step_ = 0;
    QTimer* timer_;
};
