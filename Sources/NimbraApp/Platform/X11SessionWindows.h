#pragma once

#include "NimbraApp/Platform/SessionWindows.h"

#include <memory>

// The windows of an X11 session, read from its X server (xcb). Where a window manager runs (its
// _NET_SUPPORTING_WM_CHECK window names itself), the windows are those it lists as managed
// (_NET_CLIENT_LIST); else the mapped top-level windows. A window's process is its _NET_WM_PID
// while WM_CLIENT_MACHINE names this host and the X server's own record of the window's connection
// (the X-Resource extension, 1.2) gives the same process: a server without that record confirms
// none. A close request goes through the window manager where it supports _NET_CLOSE_WINDOW (it
// then does what its close button does: it raises the window and forwards the request), else as
// the WM_DELETE_WINDOW message to the window itself, which needs no window manager.
class X11SessionWindows final : public SessionWindows {
public:
    // None where the session is not X11: no DISPLAY, a Wayland session (whose X server shows only
    // the windows of X programs), or an X server that cannot be reached.
    [[nodiscard]] static std::unique_ptr<X11SessionWindows> open();
    ~X11SessionWindows() override;

    [[nodiscard]] std::optional<std::vector<Window>> windows() override;
    bool askToClose(const Window& window) override;

    // Whether the last reading found a window manager that lists its windows and closes them on
    // request.
    [[nodiscard]] bool closesThroughWindowManager() const;

private:
    struct Connection;
    explicit X11SessionWindows(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> c_;
};
