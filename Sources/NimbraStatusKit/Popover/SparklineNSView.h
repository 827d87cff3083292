#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QWidget>

#include <optional>

// A history graph: the values as a line with the area below it lightly filled, the newest value at
// the right edge and 59 equal steps across the width (a full history of 60 spans it). 44 pixels
// high on a rounded, faintly tinted background; the caller sets the width. GUI thread only.
class SparklineNSView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedHeight = 44;
    static constexpr int steps = 59;

    explicit SparklineNSView(QWidget* parent = nullptr);

    // Oldest first.
    void setValues(const QList<double>& values);
    [[nodiscard]] const QList<double>& values() const { return values_; }
    // The value drawn at the top edge; none scales to the largest value.
    void setCeiling(std::optional<double> ceiling);
    [[nodiscard]] std::optional<double> ceiling() const { return ceiling_; }
    void setLineColor(const QColor& colour);
    [[nodiscard]] const QColor& lineColor() const { return lineColor_; }

    // The line's points in widget coordinates (y grows downwards); empty with fewer than two values
    // or an empty size. A value above the top is drawn at the top, a negative or NaN one at the
    // bottom.
    [[nodiscard]] static QList<QPointF> linePoints(const QList<double>& values, std::optional<double> ceiling,
                                                   const QSizeF& size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<double> values_;
    std::optional<double> ceiling_ = 1.0;
    QColor lineColor_;
};
