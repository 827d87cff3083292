#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <sys/types.h>

// The top-level windows of the graphical session, as a user sees them, and the request a window's
// close button sends. One object is one view of the session (one connection): a quit opens one and
// asks through it until it ends. Every call may block briefly on the window system; use it from one
// thread at a time.
class SessionWindows {
public:
    struct Window {
        std::uint32_t id = 0;
        // The process that shows the window, where that can be told for certain; none where it
        // cannot: the window names no process, names one of another host, or names a number the
        // window system does not confirm for its connection (a sandbox numbers its processes its
        // own way).
        std::optional<pid_t> pid;
        // The window takes a close request (it lists WM_DELETE_WINDOW): asked, its application may
        // ask about unsaved work. One that does not would only be cut off from the display.
        bool takesCloseRequest = false;

        friend bool operator==(const Window&, const Window&) = default;
    };

    virtual ~SessionWindows() = default;

    // The windows shown now; none when they could not be read (the connection broke).
    [[nodiscard]] virtual std::optional<std::vector<Window>> windows() = 0;
    // Asks the window to close as its close button does; false when the request could not be sent.
    virtual bool askToClose(const Window& window) = 0;
};
