#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>
#include <optional>

// A desktop of the test's own: an X server on a display no one else uses (Xvfb) with a window
// manager (openbox), so that windows take every state a user's do (minimised, withdrawn, on top)
// and no other test's windows meet it. DISPLAY names it while the object lives, and is put back
// after. Waits are on the event itself (the server's display number, the manager's check window),
// bounded only against a hang.
class PrivateDesktop {
public:
    // None with the reason (a program missing, naming its package; one that did not start).
    [[nodiscard]] static std::unique_ptr<PrivateDesktop> start(QString& problem);
    ~PrivateDesktop();
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;

    // The environment a program started on this desktop gets.
    [[nodiscard]] QProcessEnvironment environment() const;
    // The window the manager has made active; none when no window is.
    [[nodiscard]] std::optional<xcb_window_t> activeWindow();
    // A window of the test's own, shown and made active, as Korvane's window is when the user
    // clicks its button; none when it did not become active.
    [[nodiscard]] std::optional<xcb_window_t> showActiveWindow();
    // Hands the window the client message "KORVANE_TEST_PING": its program, having read every event
    // the server sent it before, says so.
    void ping(xcb_window_t window);

private:
    PrivateDesktop() = default;
    [[nodiscard]] bool managerRuns();

    QProcess server_;
    QProcess manager_;
    QString display_;
    std::optional<QByteArray> oldDisplay_;
    xcb_connection_t* xcb_ = nullptr;
    xcb_ewmh_connection_t ewmh_{};
    bool ewmhReady_ = false;
};
