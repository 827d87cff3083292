#pragma once

#include <QAbstractButton>

// The on/off switch of the settings rows: a capsule track, accent-filled when on, with a white
// knob that slides along AppMotion::snappy (at once with reduce motion). A click flips the state
// and emits clicked(newState); the owner then writes through its model and sets the switch to the
// value the model holds, so the switch never shows a value the model refused. The accessible name
// is the row's title. Dimmed while disabled. GUI thread only.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(qreal knobPosition READ knobPosition WRITE setKnobPosition)
public:
    explicit SettingsSwitch(QWidget* parent = nullptr);

    // 0 at the leading end (off), 1 at the trailing end (on); moves on its own after a change.
    [[nodiscard]] qreal knobPosition() const { return knobPosition_; }
    void setKnobPosition(qreal position);

    [[nodiscard]] QSize sizeHint() const override { return {trackWidth, trackHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int trackWidth = 34;
    static constexpr int trackHeight = 20;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void followState(bool checked);

    qreal knobPosition_ = 0;
};
