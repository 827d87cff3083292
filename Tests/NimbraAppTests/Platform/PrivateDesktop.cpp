/*
 * Runs an X server and a window manager as child processes and talks to them over one xcb
 * connection. start() works in a fixed order: server, display number, DISPLAY, connection with its
 * EWMH atoms, manager, and last a test window that proves the manager works. A failure on the way
 * returns null, and the destructor undoes what was done so far. The window methods rely on the
 * connection and atoms that start() has set up. DISPLAY is changed for the whole process, not just
 * for the children.
 */
#include "PrivateDesktop.h"

#include "TestSupport/EventLoopWait.h"
#include "TestSupport/TestPatience.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace {

// Bounds only a hang: a loaded machine starts an X server and its window manager in far less.
constexpr int startLimit = TestPatience::processMilliseconds;

// xcb hands out replies in malloc'd memory that the caller must free, and null when the request
// failed, so the result has to be tested before use.
template <class Reply>
std::unique_ptr<Reply, decltype(&std::free)> owned(Reply* reply)
{
    return {reply, &std::free};
}

} // namespace

std::unique_ptr<PrivateDesktop> PrivateDesktop::start(QString& problem)
{
    const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (server.isEmpty() || manager.isEmpty()) {
        problem = server.isEmpty() ? QStringLiteral("Xvfb is missing (package xvfb)")
                                   : QStringLiteral("openbox is missing (package openbox)");
        return nullptr;
    }
    // The constructor is private, out of reach of std::make_unique. From here on an early return
    // runs the destructor, which stops what was started and restores DISPLAY.
    std::unique_ptr<PrivateDesktop> desktop(new PrivateDesktop());
    // The server picks a free display and writes its number once it takes connections.
    desktop->server_.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                    QStringLiteral("0"), QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"),
                                    QStringLiteral("tcp")});
    QByteArray said;
    const QDeadlineTimer deadline(startLimit);
    // The number can arrive in pieces ("9", then "9\n"), so output is gathered up to the newline.
    // A server that exits ends the loop at once, and the one-second waits let the deadline be
    // looked at in between.
    while (!said.contains('\n') && !deadline.hasExpired() && desktop->server_.state() != QProcess::NotRunning) {
        desktop->server_.waitForReadyRead(1000);
        said += desktop->server_.readAllStandardOutput();
    }
    if (!said.contains('\n')) {
        problem = QStringLiteral("Xvfb did not start");
        return nullptr;
    }
    // Trimming drops the newline: "99\n" becomes ":99".
    desktop->display_ = u':' + QString::fromLatin1(said.trimmed());
    // Saved before it is overwritten. An unset variable leaves oldDisplay_ empty, so the
    // destructor can tell it from one set to an empty string.
    if (const char* old = std::getenv("DISPLAY"))
        desktop->oldDisplay_ = QByteArray(old);
    ::setenv("DISPLAY", desktop->display_.toLatin1().constData(), 1);
    // xcb_connect does not return null on failure but a connection in an error state, which is
    // checked below once the atoms have been asked for.
    desktop->xcb_ = xcb_connect(desktop->display_.toLatin1().constData(), nullptr);
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(desktop->xcb_, &desktop->ewmh_);
    desktop->ewmhReady_ = cookies != nullptr && xcb_ewmh_init_atoms_replies(&desktop->ewmh_, cookies, nullptr) != 0;
    if (xcb_connection_has_error(desktop->xcb_) != 0 || !desktop->ewmhReady_) {
        problem = QStringLiteral("cannot reach Xvfb on ") + desktop->display_;
        return nullptr;
    }
    // environment() reads display_, which must be known by now: it is how the manager finds this
    // server and not the user's.
    desktop->manager_.setProcessEnvironment(desktop->environment());
    desktop->manager_.start(manager, {QStringLiteral("--sm-disable")});
    // The manager names itself before it takes windows in: one mapped meanwhile may never be
    // shown. It has started once it manages a window of the test's.
    if (!waitUntil([&] { return desktop->managerRuns(); }, startLimit) || !desktop->showActiveWindow()) {
        problem = QStringLiteral("openbox did not start");
        return nullptr;
    }
    return desktop;
}

PrivateDesktop::~PrivateDesktop()
{
    // ewmh_ is wiped while its connection still exists, and the connection is closed before the
    // server it leads to is stopped. The manager, itself a client of the server, goes first of the
    // two processes.
    if (ewmhReady_)
        xcb_ewmh_connection_wipe(&ewmh_);
    if (xcb_ != nullptr)
        xcb_disconnect(xcb_);
    for (QProcess* process : {&manager_, &server_}) {
        process->terminate();
        // A process that never started or has already ended passes straight through:
        // waitForFinished returns false at once and kill does nothing. The second wait collects a
        // process that had to be killed.
        if (!process->waitForFinished(startLimit))
            process->kill();
        process->waitForFinished(startLimit);
    }
    // Without a saved value DISPLAY is removed only if display_ was set, that is, if start() got
    // as far as changing it.
    if (oldDisplay_)
        ::setenv("DISPLAY", oldDisplay_->constData(), 1);
    else if (!display_.isEmpty())
        ::unsetenv("DISPLAY");
}

QProcessEnvironment PrivateDesktop::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display_);
    // Forces Qt programs onto this X server; in a Wayland session they could otherwise open on the
    // user's own desktop.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

// Asks for two root window properties, the check window and the list of supported hints. While
// either is unset its reply function returns 0, and start() asks again through waitUntil.
bool PrivateDesktop::managerRuns()
{
    const xcb_window_t root = ewmh_.screens[0]->root;
    xcb_window_t check = XCB_NONE;
    if (xcb_ewmh_get_supporting_wm_check_reply(&ewmh_, xcb_ewmh_get_supporting_wm_check(&ewmh_, root), &check, nullptr) == 0)
        return false;
    xcb_ewmh_get_atoms_reply_t supported{};
    if (xcb_ewmh_get_supported_reply(&ewmh_, xcb_ewmh_get_supported(&ewmh_, 0), &supported, nullptr) == 0)
        return false;
    // Only the presence of the list matters, so it is released unread.
    xcb_ewmh_get_atoms_reply_wipe(&supported);
    return check != XCB_NONE;
}

// A missing property and a property holding XCB_NONE both mean that no window is active.
std::optional<xcb_window_t> PrivateDesktop::activeWindow()
{
    xcb_window_t active = XCB_NONE;
    if (xcb_ewmh_get_active_window_reply(&ewmh_, xcb_ewmh_get_active_window(&ewmh_, 0), &active, nullptr) == 0
        || active == XCB_NONE)
        return std::nullopt;
    return active;
}

// Works in two stages, each with its own startLimit: the window is mapped until the manager lists
// it, then activation is requested until it is in front. Each call creates a new window, which the
// server keeps until the connection closes.
std::optional<xcb_window_t> PrivateDesktop::showActiveWindow()
{
    const xcb_screen_t* screen = ewmh_.screens[0];
    const xcb_window_t window = xcb_generate_id(xcb_);
    xcb_create_window(xcb_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 640, 480, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    constexpr std::string_view title = "Korvane";
    xcb_change_property(xcb_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, title.size(), title.data());
    const auto managed = [&] {
        // Mapped again until the manager shows it: a request it had no ear for yet is lost.
        xcb_map_window(xcb_, window);
        xcb_flush(xcb_);
        xcb_ewmh_get_windows_reply_t list{};
        if (xcb_ewmh_get_client_list_reply(&ewmh_, xcb_ewmh_get_client_list(&ewmh_, 0), &list, nullptr) == 0)
            return false;
        // Looked up before the wipe, because list.windows points into the reply.
        const bool listed = std::find(list.windows, list.windows + list.windows_len, window) != list.windows + list.windows_len;
        xcb_ewmh_get_windows_reply_wipe(&list);
        return listed;
    };
    if (!waitUntil(managed, startLimit))
        return std::nullopt;
    // Asked again until it is in front: a window another client maps meanwhile (a dialog that was
    // just shown) may take the focus the manager gave this one.
    const auto active = [&] {
        if (activeWindow() == window)
            return true;
        // Sent as a pager would, on behalf of the user; a manager may refuse an application that
        // asks for focus by itself.
        xcb_ewmh_request_change_active_window(&ewmh_, 0, window, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, XCB_CURRENT_TIME, XCB_NONE);
        xcb_flush(xcb_);
        return false;
    };
    if (!waitUntil(active, startLimit))
        return std::nullopt;
    return window;
}

void PrivateDesktop::ping(xcb_window_t window)
{
    constexpr std::string_view name = "KORVANE_TEST_PING";
    const auto atom = owned(xcb_intern_atom_reply(xcb_, xcb_intern_atom(xcb_, 0, name.size(), name.data()), nullptr));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = atom ? atom->atom : XCB_NONE;
    // With an empty event mask the server delivers the message to the client that created the
    // window, whatever events that client selected.
    xcb_send_event(xcb_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    xcb_flush(xcb_);
}

