#pragma once

#include <QWidget>

// A thin capsule bar: the track in ThemeSurface.track, the part done in the accent colour from the
// leading edge. The fraction is kept as given; only the drawing stays inside the bar. GUI thread
// only.
class CleanupProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit CleanupProgressBar(QWidget* parent = nullptr);

    void setFraction(double fraction);
    [[nodiscard]] double fraction() const { return fraction_; }

    [[nodiscard]] QSize sizeHint() const override { return {200, height}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, height}; }

    static constexpr int height = 6;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};
