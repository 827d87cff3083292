#pragma once

#include <QObject>

// Whether the main window is on screen; views refresh and keep their content only while it is.
// False at start. Set true when the window is shown or becomes main, false only by the application
// delegate when the last main window closes or is minimised. GUI thread only.
class MainWindowVisibility : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool isVisible() const { return isVisible_; }
    // Signals only when the value changes.
    void setIsVisible(bool visible);

Q_SIGNALS:
    void isVisibleChanged(bool visible);

private:
    bool isVisible_ = false;
};
