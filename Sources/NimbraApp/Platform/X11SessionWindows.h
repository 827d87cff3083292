#pragma once

#include "NimbraApp/Platform/SessionWindows.h"

#include <memory>

// The windows of an X11 session, read from its X server (xcb). The windows are every top-level
// window of the whole window tree: each child of the root, or where a window manager framed it, the
// client inside the frame (the window that carries WM_STATE), and each client's leader
// (WM_CLIENT_LEADER); so a window its application withdrew, which no manager lists any more, still
// counts. A window's process is the X server's own record of the connection that made it (the
// X-Resource extension, 1.2), trusted only where the server gives this very process its own number:
// then it numbers processes as this process sees them. A server without that record tells none.
//
// A close request goes through the window manager where it manages the window and supports
// _NET_CLOSE_WINDOW (it then does what its close button does), else as the WM_DELETE_WINDOW message
// to the window itself, which needs no window manager; bringing forward asks the manager to activate
// the window (_NET_ACTIVE_WINDOW, as a pager would, which no focus-stealing rule holds back), else
// raises it and gives it the focus.
class X11SessionWindows final : public SessionWindows {
public:
    // None where the session is not X11: no DISPLAY, a Wayland session (whose X server shows only
    // the windows of X programs), or an X server that cannot be reached.
    [[nodiscard]] static std::unique_ptr<X11SessionWindows> open();
    ~X11SessionWindows() override;

    [[nodiscard]] std::optional<std::vector<Window>> windows() override;
    bool askToClose(const Window& window) override;
    bool bringForward(const Window& window) override;

private:
    struct Connection;
    explicit X11SessionWindows(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> c_;
};
