#pragma once

#include <QWidget>

class QAbstractButton;

// A small stepper: a capsule split into a decrement and an increment half. It holds no value: a
// press (or the Down/Up arrow key while it has focus) emits stepped(-1) or stepped(+1) and the
// owner writes the new value through its model. Dimmed while disabled. GUI thread only.
class SettingsStepper : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStepper(QWidget* parent = nullptr);

    [[nodiscard]] QAbstractButton* decrementButton() const { return decrement_; }
    [[nodiscard]] QAbstractButton* incrementButton() const { return increment_; }

    [[nodiscard]] QSize sizeHint() const override { return {54, 24}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void stepped(int direction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QAbstractButton* decrement_;
    QAbstractButton* increment_;
};
