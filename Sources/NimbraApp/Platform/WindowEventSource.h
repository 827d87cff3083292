#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// The desktop's window and activation events as the application delegate observes them, taken
// from the events Qt delivers to every top-level widget of this program. Signals are emitted while
// the event is being delivered (a closing window is still visible then); observers that look at
// the windows afterwards defer their work. Install once on the GUI thread; it lives until
// destroyed and removes its filter then.
class WindowEventSource : public QObject {
    Q_OBJECT
public:
    explicit WindowEventSource(QObject* parent = nullptr);
    ~WindowEventSource() override;

    // A normal top-level window: not a dialog, sheet, popup, tool window or tooltip.
    [[nodiscard]] static bool canBecomeMain(const QWidget* window);

Q_SIGNALS:
    void windowDidBecomeMain(QWidget* window);
    void windowDidDeminiaturize(QWidget* window);
    // Any top-level window asked to close, or a main-capable window hidden.
    void windowWillClose(QWidget* window);
    void windowDidMiniaturize(QWidget* window);
    void applicationDidBecomeActive();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
