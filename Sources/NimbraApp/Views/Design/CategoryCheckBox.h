#pragma once

#include <QCheckBox>
#include <QRectF>

class QPainter;

// The checkbox of the category screen, drawn the same in the select-all control and in every
// candidate row: a 14-point rounded square, accent-filled with a white mark when on or mixed.
// Activation of a tri-state box never lands on "mixed": off and mixed go on, on goes off. A box
// the keyboard moved to is ringed (FocusRing).
class CategoryCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CategoryCheckBox(const QString& title = QString(), QWidget* parent = nullptr);

    static constexpr qreal indicatorSide = 14;
    static void paintIndicator(QPainter& painter, const QRectF& box, Qt::CheckState state, bool enabled,
                               bool increaseContrast);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    [[nodiscard]] bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
