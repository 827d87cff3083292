#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <sys/types.h>

// Every top-level window of the graphical session, whatever its state (shown, minimised, hidden by
// its application, on another desktop), and the requests a user's click would send: a window's close
// button, and bringing a window to the front. One object is one view of the session (one
// connection): a quit opens one and asks through it until it ends. Every call may block briefly on
// the window system; use it from one thread at a time.
class SessionWindows {
public:
    enum class State {
        shown,   // mapped where the user can see it (or on another desktop)
        iconic,  // minimised
        hidden,  // withdrawn by its application (a tray icon's "hide") or never shown
    };
    enum class Kind {
        // A window of its own: what a user closes to quit an application.
        main,
        // A question of its application: a dialog, a modal window, or a window made for another
        // one (transient) that names no other kind.
        dialog,
        // Anything else: a menu, tooltip or other window the window manager never sees, a toolbox
        // or splash, a transient normal window.
        other,
    };

    struct Window {
        std::uint32_t id = 0;
        // The process that shows the window, where that can be told for certain; none where it
        // cannot (the window system does not say, or numbers processes in a way of its own).
        std::optional<pid_t> pid;
        // The window takes a close request (it lists WM_DELETE_WINDOW): asked, its application may
        // ask about unsaved work. One that does not would only be cut off from the display.
        bool takesCloseRequest = false;
        State state = State::shown;
        Kind kind = Kind::main;

        // A question the user can see now (a hidden dialog kept for later use asks nothing).
        [[nodiscard]] bool isShownQuestion() const { return kind == Kind::dialog && state != State::hidden; }

        friend bool operator==(const Window&, const Window&) = default;
    };

    virtual ~SessionWindows() = default;

    // The windows there are now; none when they could not be read (the connection broke).
    [[nodiscard]] virtual std::optional<std::vector<Window>> windows() = 0;
    // Asks the window to close as its close button does; false when the request could not be sent.
    // Returns once the window system has the request.
    virtual bool askToClose(const Window& window) = 0;
    // Brings the window to the front and gives it the focus, above whatever the user worked in;
    // false when the request could not be sent. Returns once the window system has the request.
    virtual bool bringForward(const Window& window) = 0;
};
