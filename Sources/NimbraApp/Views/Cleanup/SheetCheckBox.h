#pragma once

#include <QCheckBox>

// The sheet's checkbox: a 16-point rounded box, white with a strong border, filled with the accent
// colour and a white tick when checked, then the label in the body style and primaryText. The whole
// width is clickable; Space toggles it when focused, and focus shows as an accent ring. GUI thread
// only.
class SheetCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SheetCheckBox(QWidget* parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int boxSide = 16;
    static constexpr int spacing = 7;

protected:
    void paintEvent(QPaintEvent* event) override;
    [[nodiscard]] bool hitButton(const QPoint& position) const override;
};
