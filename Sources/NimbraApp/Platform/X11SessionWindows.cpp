#include "NimbraApp/Platform/X11SessionWindows.h"

#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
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

template <class Reply>
struct FreeReply {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <class Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply<Reply>>;

// How deep below a child of the root a window manager's frame may hold its client (a frame, a
// wrapper inside it, the client), and how many windows a reading looks at in all: a session has a
// few hundred.
constexpr int deepestFrame = 3;
constexpr std::size_t mostWindows = 8192;

// ICCCM's WM_STATE values.
constexpr std::uint32_t withdrawnState = 0;
constexpr std::uint32_t iconicState = 3;

// A top-level window as the walk of the tree found it.
struct TopLevel {
    xcb_window_t id = 0;
    std::optional<std::uint32_t> wmState; // its WM_STATE, where it has one
};

// The requests for one window's properties, sent together and answered in turn.
struct WindowQuery {
    TopLevel window;
    xcb_get_window_attributes_cookie_t attributes{};
    xcb_get_property_cookie_t protocols{};
    xcb_get_property_cookie_t types{};
    xcb_get_property_cookie_t states{};
    xcb_get_property_cookie_t transientFor{};
    std::optional<xcb_res_query_client_ids_cookie_t> owner;
};

bool holds(const xcb_ewmh_get_atoms_reply_t& atoms, xcb_atom_t atom)
{
    return std::find(atoms.atoms, atoms.atoms + atoms.atoms_len, atom) != atoms.atoms + atoms.atoms_len;
}

} // namespace

struct X11SessionWindows::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_ewmh_connection_t ewmh{};
    bool ewmhReady = false;
    int screen = 0;
    xcb_window_t root = XCB_NONE;
    xcb_atom_t deleteWindow = XCB_NONE;
    xcb_atom_t wmState = XCB_NONE;
    xcb_atom_t clientLeader = XCB_NONE;
    // The X server tells the process of a local connection (X-Resource 1.2) by the number this
    // process knows it by.
    bool tellsProcesses = false;
    bool managerLists = false;
    bool managerCloses = false;
    bool managerActivates = false;
    // The windows the window manager listed at the last reading.
    std::set<xcb_window_t> managed;

    ~Connection()
    {
        if (ewmhReady)
            xcb_ewmh_connection_wipe(&ewmh);
        if (xcb != nullptr)
            xcb_disconnect(xcb);
    }

    bool start();
    [[nodiscard]] xcb_atom_t atom(std::string_view name);
    [[nodiscard]] std::optional<pid_t> processOfConnection(xcb_res_query_client_ids_cookie_t cookie);
    [[nodiscard]] bool numbersProcessesAsWeDo();
    void readWindowManager();
    [[nodiscard]] bool windowManagerRuns();
    [[nodiscard]] std::optional<std::vector<xcb_window_t>> children(xcb_window_t window);
    [[nodiscard]] std::optional<std::vector<TopLevel>> topLevels();
    void addLeaders(std::vector<TopLevel>& windows);
    [[nodiscard]] WindowQuery query(const TopLevel& window);
    [[nodiscard]] std::optional<Window> read(const WindowQuery& query);
    [[nodiscard]] Kind kindOf(const WindowQuery& query, bool overrideRedirect);
    void dropQueuedEvents();
    [[nodiscard]] bool processed();
};

xcb_atom_t X11SessionWindows::Connection::atom(std::string_view name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(xcb, xcb_intern_atom(xcb, 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : XCB_NONE;
}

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
    deleteWindow = atom("WM_DELETE_WINDOW");
    wmState = atom("WM_STATE");
    clientLeader = atom("WM_CLIENT_LEADER");
    if (deleteWindow == XCB_NONE || wmState == XCB_NONE || clientLeader == XCB_NONE)
        return false;
    const xcb_query_extension_reply_t* resources = xcb_get_extension_data(xcb, &xcb_res_id);
    if (resources != nullptr && resources->present != 0) {
        const ReplyPointer<xcb_res_query_version_reply_t> version(
            xcb_res_query_version_reply(xcb, xcb_res_query_version(xcb, 1, 2), nullptr));
        tellsProcesses = version && (version->server_major > 1 || (version->server_major == 1 && version->server_minor >= 2))
            && numbersProcessesAsWeDo();
    }
    return true;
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

// A server in another process namespace (a container's, a sandbox's) numbers processes its own way:
// its record of this very connection shows which. Any identifier of this connection's range names it.
bool X11SessionWindows::Connection::numbersProcessesAsWeDo()
{
    const xcb_res_client_id_spec_t spec{xcb_generate_id(xcb), XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    return processOfConnection(xcb_res_query_client_ids(xcb, 1, &spec)) == ::getpid();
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
    managerActivates = false;
    managed.clear();
    if (!windowManagerRuns())
        return;
    xcb_ewmh_get_atoms_reply_t supported{};
    if (xcb_ewmh_get_supported_reply(&ewmh, xcb_ewmh_get_supported(&ewmh, screen), &supported, nullptr) == 0)
        return;
    managerLists = holds(supported, ewmh._NET_CLIENT_LIST);
    managerCloses = managerLists && holds(supported, ewmh._NET_CLOSE_WINDOW);
    managerActivates = managerLists && holds(supported, ewmh._NET_ACTIVE_WINDOW);
    xcb_ewmh_get_atoms_reply_wipe(&supported);
    xcb_ewmh_get_windows_reply_t list{};
    if (managerLists
        && xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screen), &list, nullptr) != 0) {
        managed.insert(list.windows, list.windows + list.windows_len);
        xcb_ewmh_get_windows_reply_wipe(&list);
    }
}

std::optional<std::vector<xcb_window_t>> X11SessionWindows::Connection::children(xcb_window_t window)
{
    const ReplyPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, xcb_query_tree(xcb, window), nullptr));
    if (!tree)
        return std::nullopt;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(tree.get()));
}

// Each child of the root is a top-level window, unless it holds clients a window manager framed
// (windows with WM_STATE at most deepestFrame below it): then those are. A client's own children
// are parts of it, never looked into. Read level by level, each level's requests sent together.
std::optional<std::vector<TopLevel>> X11SessionWindows::Connection::topLevels()
{
    const auto rootChildren = children(root);
    if (!rootChildren)
        return std::nullopt;
    struct Candidate {
        xcb_window_t window;
        std::size_t below; // the child of the root it lies in
    };
    std::vector<Candidate> level;
    for (std::size_t i = 0; i < rootChildren->size(); ++i)
        level.push_back({(*rootChildren)[i], i});
    std::vector<std::vector<TopLevel>> clients(rootChildren->size());
    std::size_t looked = 0;
    for (int depth = 0; depth <= deepestFrame && !level.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        for (const Candidate& candidate : level)
            states.push_back(xcb_get_property(xcb, 0, candidate.window, wmState, wmState, 0, 2));
        std::vector<Candidate> unframed;
        for (std::size_t i = 0; i < level.size(); ++i) {
            const ReplyPointer<xcb_get_property_reply_t> state(xcb_get_property_reply(xcb, states[i], nullptr));
            if (state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4) {
                const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(state.get()));
                clients[level[i].below].push_back({level[i].window, values[0]});
            } else if (depth < deepestFrame) {
                unframed.push_back(level[i]);
            }
        }
        looked += level.size();
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const Candidate& candidate : unframed)
            trees.push_back(xcb_query_tree(xcb, candidate.window));
        std::vector<Candidate> next;
        for (std::size_t i = 0; i < unframed.size(); ++i) {
            const ReplyPointer<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(xcb, trees[i], nullptr));
            if (!tree)
                continue;
            const xcb_window_t* inside = xcb_query_tree_children(tree.get());
            for (int k = 0; k < xcb_query_tree_children_length(tree.get()) && looked + next.size() < mostWindows; ++k)
                next.push_back({inside[k], unframed[i].below});
        }
        level = std::move(next);
    }
    std::vector<TopLevel> windows;
    for (std::size_t i = 0; i < rootChildren->size(); ++i) {
        if (clients[i].empty())
            windows.push_back({(*rootChildren)[i], std::nullopt});
        else
            windows.insert(windows.end(), clients[i].begin(), clients[i].end());
    }
    return windows;
}

// A client's leader stands for its whole application and may lie anywhere; one not met on the way
// down is a window of its own.
void X11SessionWindows::Connection::addLeaders(std::vector<TopLevel>& windows)
{
    std::vector<xcb_get_property_cookie_t> cookies;
    for (const TopLevel& window : windows)
        cookies.push_back(xcb_get_property(xcb, 0, window.id, clientLeader, XCB_ATOM_WINDOW, 0, 1));
    std::set<xcb_window_t> known;
    for (const TopLevel& window : windows)
        known.insert(window.id);
    std::vector<xcb_window_t> leaders;
    for (const xcb_get_property_cookie_t cookie : cookies) {
        const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(xcb, cookie, nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
            continue;
        const xcb_window_t leader = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        if (leader != XCB_NONE && leader != root && known.insert(leader).second)
            leaders.push_back(leader);
    }
    for (const xcb_window_t leader : leaders)
        windows.push_back({leader, std::nullopt});
}

WindowQuery X11SessionWindows::Connection::query(const TopLevel& window)
{
    WindowQuery query;
    query.window = window;
    query.attributes = xcb_get_window_attributes(xcb, window.id);
    query.protocols = xcb_icccm_get_wm_protocols(xcb, window.id, ewmh.WM_PROTOCOLS);
    query.types = xcb_ewmh_get_wm_window_type(&ewmh, window.id);
    query.states = xcb_ewmh_get_wm_state(&ewmh, window.id);
    query.transientFor = xcb_icccm_get_wm_transient_for(xcb, window.id);
    if (tellsProcesses) {
        const xcb_res_client_id_spec_t spec{window.id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        query.owner = xcb_res_query_client_ids(xcb, 1, &spec);
    }
    return query;
}

// Without a type, a window made for another one is a dialog (as the window-manager conventions
// say); a type this reading does not know is passed over for the next one the window names.
SessionWindows::Kind X11SessionWindows::Connection::kindOf(const WindowQuery& query, bool overrideRedirect)
{
    xcb_window_t parent = XCB_NONE;
    const bool transient = xcb_icccm_get_wm_transient_for_reply(xcb, query.transientFor, &parent, nullptr) != 0
        && parent != XCB_NONE;
    bool modal = false;
    xcb_ewmh_get_atoms_reply_t states{};
    if (xcb_ewmh_get_wm_state_reply(&ewmh, query.states, &states, nullptr) != 0) {
        modal = holds(states, ewmh._NET_WM_STATE_MODAL);
        xcb_ewmh_get_atoms_reply_wipe(&states);
    }
    std::optional<Kind> typed;
    xcb_ewmh_get_atoms_reply_t types{};
    if (xcb_ewmh_get_wm_window_type_reply(&ewmh, query.types, &types, nullptr) != 0) {
        const xcb_atom_t others[] = {
            ewmh._NET_WM_WINDOW_TYPE_DESKTOP,       ewmh._NET_WM_WINDOW_TYPE_DOCK,    ewmh._NET_WM_WINDOW_TYPE_TOOLBAR,
            ewmh._NET_WM_WINDOW_TYPE_MENU,          ewmh._NET_WM_WINDOW_TYPE_UTILITY, ewmh._NET_WM_WINDOW_TYPE_SPLASH,
            ewmh._NET_WM_WINDOW_TYPE_DROPDOWN_MENU, ewmh._NET_WM_WINDOW_TYPE_POPUP_MENU,
            ewmh._NET_WM_WINDOW_TYPE_TOOLTIP,       ewmh._NET_WM_WINDOW_TYPE_NOTIFICATION,
            ewmh._NET_WM_WINDOW_TYPE_COMBO,         ewmh._NET_WM_WINDOW_TYPE_DND,
        };
        for (std::uint32_t i = 0; i < types.atoms_len && !typed; ++i) {
            const xcb_atom_t type = types.atoms[i];
            if (type == ewmh._NET_WM_WINDOW_TYPE_DIALOG)
                typed = Kind::dialog;
            else if (type == ewmh._NET_WM_WINDOW_TYPE_NORMAL)
                typed = transient ? Kind::other : Kind::main;
            else if (std::find(std::begin(others), std::end(others), type) != std::end(others))
                typed = Kind::other;
        }
        xcb_ewmh_get_atoms_reply_wipe(&types);
    }
    if (overrideRedirect)
        return Kind::other;
    if (modal)
        return Kind::dialog;
    return typed.value_or(transient ? Kind::dialog : Kind::main);
}

// None for a window that is gone.
std::optional<SessionWindows::Window> X11SessionWindows::Connection::read(const WindowQuery& query)
{
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(xcb, query.attributes, nullptr));
    Window window;
    window.id = query.window.id;
    xcb_icccm_get_wm_protocols_reply_t protocols{};
    if (xcb_icccm_get_wm_protocols_reply(xcb, query.protocols, &protocols, nullptr) != 0) {
        const xcb_atom_t* begin = protocols.atoms;
        const xcb_atom_t* end = begin + protocols.atoms_len;
        window.takesCloseRequest = std::find(begin, end, deleteWindow) != end;
        xcb_icccm_get_wm_protocols_reply_wipe(&protocols);
    }
    window.kind = kindOf(query, attributes && attributes->override_redirect != 0);
    window.pid = query.owner ? processOfConnection(*query.owner) : std::nullopt;
    if (!attributes)
        return std::nullopt;
    if (query.window.wmState)
        window.state = *query.window.wmState == iconicState ? State::iconic
            : *query.window.wmState == withdrawnState       ? State::hidden
                                                            : State::shown;
    else
        window.state = attributes->map_state == XCB_MAP_STATE_VIEWABLE ? State::shown : State::hidden;
    return window;
}

// Errors of requests that send no reply (a close request to a window that just went) queue up as
// events, which this connection never reads otherwise.
void X11SessionWindows::Connection::dropQueuedEvents()
{
    while (xcb_generic_event_t* event = xcb_poll_for_event(xcb))
        std::free(event);
}

// Waits for the server to answer a request sent after the others: it has then carried them out. A
// server drops what it had not read yet from a connection that closes, so a request sent just
// before the quit ends would be lost without it.
bool X11SessionWindows::Connection::processed()
{
    const ReplyPointer<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(xcb, xcb_get_input_focus(xcb), nullptr));
    return focus != nullptr && xcb_connection_has_error(xcb) == 0;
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
    c.dropQueuedEvents();
    c.readWindowManager();
    auto found = c.topLevels();
    if (!found)
        return std::nullopt;
    c.addLeaders(*found);
    std::vector<WindowQuery> queries;
    queries.reserve(found->size());
    for (const TopLevel& window : *found)
        queries.push_back(c.query(window));
    std::vector<Window> windows;
    windows.reserve(queries.size());
    for (const WindowQuery& query : queries) {
        if (auto window = c.read(query))
            windows.push_back(*window);
    }
    if (xcb_connection_has_error(c.xcb) != 0)
        return std::nullopt;
    return windows;
}

bool X11SessionWindows::askToClose(const Window& window)
{
    Connection& c = *c_;
    // A window its application withdrew is no longer the manager's: it would drop the request.
    if (c.managerCloses && c.managed.contains(window.id)) {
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
    return c.processed();
}

bool X11SessionWindows::bringForward(const Window& window)
{
    Connection& c = *c_;
    if (c.managerActivates && c.managed.contains(window.id)) {
        // As a pager asks: a manager's rule against stolen focus holds back only applications.
        xcb_ewmh_request_change_active_window(&c.ewmh, c.screen, window.id, XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER,
                                              XCB_CURRENT_TIME, XCB_NONE);
    } else {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c.xcb, window.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        if (window.state == State::shown)
            xcb_set_input_focus(c.xcb, XCB_INPUT_FOCUS_PARENT, window.id, XCB_CURRENT_TIME);
    }
    return c.processed();
}
