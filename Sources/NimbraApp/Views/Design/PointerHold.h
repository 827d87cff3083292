#pragma once

#include <QObject>

class QWidget;

// Marks a control whose clicks change what is shown elsewhere in its window (a stepper that can
// bring up a banner above the page). While the pointer rests on the control the hold is active:
// parts of the window that would push the control away wait for released() before they change
// their size, so the control never moves from under the pointer because of its own click. Owned
// by the control it watches. GUI thread only.
class PointerHold : public QObject {
    Q_OBJECT
public:
    explicit PointerHold(QWidget* control);

    [[nodiscard]] bool isActive() const { return active_; }
    // The active hold in `window` (the window of any widget), or null when none is.
    [[nodiscard]] static PointerHold* activeIn(const QWidget* anyWidgetOfTheWindow);

Q_SIGNALS:
    void released();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool active_ = false;
};
