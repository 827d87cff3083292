#include "NimbraApp/Platform/X11SessionWindows.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

std::string_view environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// Only an X11 session shows every window through the X server.
bool isX11Session()
{
    if (environmentValue("DISPLAY").empty() || !environmentValue("WAYLAND_DISPLAY").empty())
        return false;
    return environmentValue("XDG_SESSION_TYPE") != "wayland";
}

std::string hostName()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return {};
    return std::string(name.data());
}

template <class Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply<Reply>>;

// The requests for one window's properties, sent together and answered in turn.
struct WindowQuery {
    xcb_window_t id = 0;
    xcb_get_property_cookie_t pid{};
    xcb_get_property_cookie_t machine{};
    xcb_get_property_cookie_t protocols{};
    std::optional<xcb_res_query_client_ids_cookie_t> owner;
};

} // namespace

struct X11SessionWindows::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t deleteWindow = XCB_NONE;
    // The X server tells the process of a local connection (X-Resource 1.2).
    bool tellsProcesses = false;
    bool managerLists = false;
    bool managerCloses = false;
    std::string host;

    ~Connection()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (xcb != nullptr)
            xcb_disconnect(xcb);
    }

    bool start();
    void readWindowManager();
    [[nodiscard]] bool windowManagerRuns();
    [[nodiscard]] std::optional<std::vector<xcb_window_t>> managedWindows();
    [[nodiscard]] std::optional<std::vector<xcb_window_t>> mappedTopLevels();
    [[nodiscard]] Window read(const WindowQuery& query);
    [[nodiscard]] std::optional<pid_t> processOfConnection(xcb_res_query_client_ids_cookie_t cookie);
};

bool X11SessionWindows::Connection::start()
{
    xcb = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(xcb) != 0)
        return false;
    xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(xcb, &ewmh);
    if (cookies == nullptr || xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr) == 0)
        return false;
    ewmhReady = true;
    if (screen < 0 || screen >= ewmh.nb_screens)
        return false;
    root = ewmh.screens[screen]->root;
    constexpr std::string_view deleteName = "WM_DELETE_WINDOW";
    const ReplyPointer<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, deleteName.size(), deleteName.data()), nullptr));
    if (!atom)
        return false;
    deleteWindow = atom->atom;
    const xcb_query_extension_reply_t* resources = xcb_get_extension_data(xcb, &xcb_res_id);
    if (resources != nullptr && resources->present != 0) {
        const ReplyPointer<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(xcb, xcb_res_query_version(xcb, 1, 2), nullptr));
        tellsProcesses = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2));
    }
    host = hostName();
    return true;
}

// A window manager names its check window on the root and on that window itself; a name left on
// the root by one that has gone names a window that no longer says so.
bool X11SessionWindows::Connection::windowManagerRuns()
{
    xcb_window_t check = XCB_NONE;
    if (xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, root), &check, nullptr) == 0)
        return false;
    xcb_window_t itself = XCB_NONE;
    return xcb_ewmh_get_supporting_wm_check_reply(&ewmh, xcb_ewmh_get_supporting_wm_check(&ewmh, check), &itself, nullptr) != 0
        && itself == check;
}

void X11SessionWindows::Connection::readWindowManager()
{
    managerLists = false;
    managerCloses = false;
    if (!windowManagerRuns())
        return;
    xcb_ewmh_get_atoms_reply_t supported{};
    if (xcb_ewmh_get_supported_reply(&ewmh, xcb_ewmh_get_supported(&ewmh, screen), &supported, nullptr) == 0)
        return;
    const xcb_atom_t* begin = supported.atoms;
    const xcb_atom_t* end = supported.atoms + supported.atoms_len;
    managerLists = std::find(begin, end, ewmh._NET_CLIENT_LIST) != end;
    managerCloses = managerLists && std::find(begin, end, ewmh._NET_CLOSE_WINDOW) != end;
    xcb_ewmh_get_atoms_reply_wipe(&supported);
}

std::optional<std::vector<xcb_window_t>> X11SessionWindows::Connection::managedWindows()
{
    xcb_ewmh_get_windows_reply_t list{};
    if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screen), &list, nullptr) == 0)
        return std::nullopt;
    std::vector<xcb_window_t> windows(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
    return windows;
}

// Without a window manager the windows a user sees are the root's mapped children; menus and
// tooltips (override-redirect) are no application's windows of their own.
std::optional<std::vector<xcb_window_t>> X11SessionWindows::Connection::mappedTopLevels()
{
    const ReplyPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, root), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    cookies.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_get_window_attributes(xcb, children[i]));
    std::vector<xcb_window_t> shown;
    for (int i = 0; i < count; ++i) {
        const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(xcb, cookies[std::size_t(i)], nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && attributes->override_redirect == 0)
            shown.push_back(children[i]);
    }
    return shown;
}

std::optional<pid_t> X11SessionWindows::Connection::processOfConnection(xcb_res_query_client_ids_cookie_t cookie)
{
    const ReplyPointer<xcb_res_query_client_ids_reply_t> reply(xcb_res_query_client_ids_reply(xcb, cookie, nullptr));
    if (!reply)
        return std::nullopt;
    for (auto ids = xcb_res_query_client_ids_ids_iterator(reply.get()); ids.rem > 0; xcb_res_client_id_value_next(&ids)) {
        if ((ids.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0
            && xcb_res_client_id_value_value_length(ids.data) >= 1)
            return pid_t(xcb_res_client_id_value_value(ids.data)[0]);
    }
    return std::nullopt;
}

SessionWindows::Window X11SessionWindows::Connection::read(const WindowQuery& query)
{
    Window window;
    window.id = query.id;
    std::uint32_t named = 0;
    const bool hasPid = xcb_ewmh_get_wm_pid_reply(&ewmh, query.pid, &named, nullptr) != 0 && named > 0;
    xcb_icccm_get_text_property_reply_t machine{};
    bool local = false;
    if (xcb_icccm_get_wm_client_machine_reply(xcb, query.machine, &machine, nullptr) != 0) {
        local = !host.empty() && std::string_view(machine.name, machine.name_len) == host;
        xcb_icccm_get_text_property_reply_wipe(&machine);
    }
    xcb_icccm_get_wm_protocols_reply_t protocols{};
    if (xcb_icccm_get_wm_protocols_reply(xcb, query.protocols, &protocols, nullptr) != 0) {
        const xcb_atom_t* begin = protocols.atoms;
        const xcb_atom_t* end = begin + protocols.atoms_len;
        window.takesCloseRequest = std::find(begin, end, deleteWindow) != end;
        xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    }
    const std::optional<pid_t> confirmed = query.owner ? processOfConnection(*query.owner) : std::nullopt;
    if (hasPid && local && confirmed == pid_t(named))
        window.pid = confirmed;
    return window;
}

X11SessionWindows::X11SessionWindows(std::unique_ptr<Connection> connection) : c_(std::move(connection)) {}

X11SessionWindows::~X11SessionWindows() = default;

std::unique_ptr<X11SessionWindows> X11SessionWindows::open()
{
    if (!isX11Session())
        return nullptr;
    auto connection = std::make_unique<Connection>();
    if (!connection->start())
        return nullptr;
    return std::unique_ptr<X11SessionWindows>(new X11SessionWindows(std::move(connection)));
}

std::optional<std::vector<SessionWindows::Window>> X11SessionWindows::windows()
{
    Connection& c = *c_;
    if (xcb_connection_has_error(c.xcb) != 0)
        return std::nullopt;
    c.readWindowManager();
    const auto ids = c.managerLists ? c.managedWindows() : c.mappedTopLevels();
    if (!ids)
        return std::nullopt;
    std::vector<WindowQuery> queries;
    queries.reserve(ids->size());
    for (const xcb_window_t id : *ids) {
        WindowQuery query;
        query.id = id;
        query.pid = xcb_ewmh_get_wm_pid(&c.ewmh, id);
        query.machine = xcb_icccm_get_wm_client_machine(c.xcb, id);
        query.protocols = xcb_icccm_get_wm_protocols(c.xcb, id, c.ewmh.WM_PROTOCOLS);
        if (c.tellsProcesses) {
            const xcb_res_client_id_spec_t spec{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            query.owner = xcb_res_query_client_ids(c.xcb, 1, &spec);
        }
        queries.push_back(query);
    }
    std::vector<Window> windows;
    windows.reserve(queries.size());
    for (const WindowQuery& query : queries)
        windows.push_back(c.read(query));
    if (xcb_connection_has_error(c.xcb) != 0)
        return std::nullopt;
    return windows;
}

bool X11SessionWindows::askToClose(const Window& window)
{
    Connection& c = *c_;
    if (c.managerCloses) {
        xcb_ewmh_request_close_window(&c.ewmh, c.screen, window.id, XCB_CURRENT_TIME, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
    } else {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window.id;
        message.type = c.ewmh.WM_PROTOCOLS;
        message.data.data32[0] = c.deleteWindow;
        message.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c.xcb, 0, window.id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
    }
    return xcb_flush(c.xcb) > 0 && xcb_connection_has_error(c.xcb) == 0;
}

bool X11SessionWindows::closesThroughWindowManager() const
{
    return c_->managerCloses;
}
