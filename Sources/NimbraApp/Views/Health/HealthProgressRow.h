#pragma once

#include "NimbraApp/Views/Health/HardwareHealthDetailsModel.h"

#include <QColor>
#include <QWidget>

// A large percentage and its caption on one baseline over a 6-point bar as wide as the row: a
// track, and from the leading edge a fill in the tint as wide as the fraction (at least 6 points
// for any value above 0; none at 0). The caption is elided, with a tooltip, when the row is too
// narrow. Nothing animates. GUI thread only.
class HealthProgressRow : public QWidget {
    Q_OBJECT
public:
    HealthProgressRow(HardwareHealthDetailsModel::Progress progress, QColor tint, QWidget* parent = nullptr);

    [[nodiscard]] const HardwareHealthDetailsModel::Progress& progress() const { return progress_; }
    // The fill's rectangle at the current width; empty when nothing is filled.
    [[nodiscard]] QRectF fillRect() const;
    [[nodiscard]] QRectF trackRect() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int barHeight = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] qreal captionWidth() const;

    HardwareHealthDetailsModel::Progress progress_;
    QColor tint_;
};
