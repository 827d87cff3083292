#pragma once

#include <QColor>
#include <QWidget>

class QVBoxLayout;

// A filled rounded rectangle (continuous corners) with a border drawn inside its edge, holding a
// column of widgets inside the given insets. The owner sets the colours and the border width
// again when the contrast setting changes.
class RoundedBox : public QWidget {
    Q_OBJECT
public:
    RoundedBox(qreal cornerRadius, const QMargins& insets, int spacing, QWidget* parent = nullptr);

    void setColours(const QColor& fill, const QColor& border, qreal borderWidth);
    [[nodiscard]] QVBoxLayout* column() const { return column_; }
    [[nodiscard]] const QColor& fill() const { return fill_; }
    [[nodiscard]] const QColor& border() const { return border_; }
    [[nodiscard]] qreal borderWidth() const { return borderWidth_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* column_;
    qreal radius_;
    QColor fill_ = Qt::white;
    QColor border_ = Qt::transparent;
    qreal borderWidth_ = 1;
};
