// The GTK 3 + WebKitGTK 4.1 backend of the desktop host, shared by its parts (private to
// src/host; the rest of the program sees only desktop.hpp):
//   gtk_host.cpp        construction, the event loop and the main-thread queue
//   gtk_windows.cpp     windows and their web views, the Windows interface, window signals and
//                       the navigation policy
//   gtk_messages.cpp    the page bridge: page messages, host commands, events and channels
//   gtk_schemes.cpp     the "eluvora" page scheme and the "eluvora-asset" media scheme
//   gtk_automation.cpp  WebDriver sessions (--automation)
//
// Wire form between the bridge (src/host/bridge.js) and the host:
//   page → host: postMessage({token, kind: "invoke"|"host", name, args: JSON text}); the reply
//                is JSON text {"ok": answer} or {"error": "sentence"}.
//   host → page: window.__eluvoraDeliver(kind, name, target, payload, index), called with
//                arguments through webkit_web_view_call_async_javascript_function: kind
//                "event" (name = event, target = label or "" for every window) or "channel"
//                (name = channel id, index = the message's position on its channel).
// The caller's label comes from the content manager that received the message (one per
// window), never from the message; messages without the page's token, or from a view whose
// page is not on the "eluvora" scheme, are refused.
#pragma once

#include "host/desktop.hpp"
#include "host/gobject_ptr.hpp"
#include "host/resize_edges.hpp"
#include "host/window_placement.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace eluvora::host::gtk {

inline constexpr const char* PAGE_SCHEME = "eluvora";
inline constexpr const char* ASSET_SCHEME = "eluvora-asset";

// How long a page that shares another window's web process waits at most for that window's
// load to start before it loads anyway (gtk_windows.cpp): far beyond a slow start on a busy
// machine (a few seconds), since a page let go early may meet the race it waits for.
inline constexpr guint RELATED_LOAD_WAIT_MS = 20000;

// True for an address of the application's pages ("eluvora://localhost/…").
bool has_page_scheme(const char* uri);

// A new window's page secret: 32 random bytes in hexadecimal, sent by its bridge with every
// message (gtk_messages.cpp).
std::string random_token();

class GtkHost;

struct HostWindow {
    std::string label;
    WindowConfig config;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;  // owned by the window
    std::string token;
    bool intercept_close = false;
    bool maximized = false;
    bool fullscreen = false;
    int inner_width = 0;
    int inner_height = 0;
    // The size and position of the window when last neither maximized nor full screen, and
    // whether it is maximized: what the next run opens with (when the window keeps one).
    WindowPlacement placement;
    guint placement_timer = 0;  // a pending save of the placement, 0 when none
    ResizeEdge edge = ResizeEdge::None;  // the resize edge whose cursor the view shows, if any
    std::string page_uri;       // the window's own page, as its first load asks for it
    bool load_started = false;  // a load of this view has started (its navigation was decided)
    bool load_pending = false;  // the first load waits for the page whose process it shares
    std::vector<std::string> waiting;  // windows whose first load waits for this one's
};

// What the GTK signal handlers of one window carry.
struct Binding {
    GtkHost* host;
    std::string label;
};

class PageChannel final : public Channel {
public:
    PageChannel(GtkHost* host, std::string label, std::string id) : m_host(host), m_label(std::move(label)), m_id(std::move(id)) {}
    void send(std::string json_text) override;

private:
    GtkHost* m_host;
    std::string m_label;
    std::string m_id;
};

class GtkHost final : public DesktopHost, public Windows {
public:
    explicit GtkHost(HostOptions options);

    Windows& windows() override { return *this; }
    int run(const std::vector<WindowConfig>& initial_windows) override;

    // ---- Windows (any thread; gtk_windows.cpp) ------------------------------------------
    bool exists(const std::string& label) override;
    std::vector<std::string> labels() override;
    Status create(const WindowConfig& config) override;
    Status show(const std::string& label) override;
    Status hide(const std::string& label) override;
    Status focus(const std::string& label) override;
    Status unminimize(const std::string& label) override;
    Status close(const std::string& label) override;
    Status set_size(const std::string& label, int width, int height) override;
    Status center(const std::string& label) override;
    std::optional<bool> is_visible(const std::string& label) override;
    Status reload_page(const std::string& label) override;
    Status set_decorated(const std::string& label, bool decorated) override;

    // ---- events (any thread; gtk_messages.cpp) ------------------------------------------
    void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;
    void emit_all(const std::string& event, const std::string& payload_json) override;

    // ---- the loop and its queue (any thread; gtk_host.cpp) ------------------------------
    void exit(int code) override;
    void post_to_main(std::function<void()> work) override;

    // ---- delivery to pages (main thread; gtk_messages.cpp) -------------------------------
    void deliver_channel(const std::string& label, const std::string& id, const std::string& payload);

private:
    template <typename F>
    auto on_main(F&& work) -> decltype(work()) {
        using R = decltype(work());
        if (std::this_thread::get_id() == m_main_thread) return work();
        std::promise<R> promise;
        auto future = promise.get_future();
        post_to_main([&] { promise.set_value(work()); });
        return future.get();
    }

    void post_or_run(std::function<void()> work);

    template <typename F>
    Status with_window(const std::string& label, F&& work) {
        return on_main([&]() -> Status {
            auto it = m_windows.find(label);
            if (it == m_windows.end()) return missing(label);
            return work(it->second);
        });
    }

    static Status missing(const std::string& label) { return fail("window not found: " + label); }
    static gboolean drain_queue(gpointer data);

    // ---- windows (main thread; gtk_windows.cpp) ------------------------------------------
    static void set_default_icon();
    Status create_window(const WindowConfig& config);
    // Every close goes through here: the hook sees the request, then the page gets it when it
    // asked to (it destroys the window itself after saving), otherwise the window goes.
    void request_close(const std::string& label);
    Status destroy_window(const std::string& label);
    HostWindow* window_of(const std::string& label);
    void forget_channels(const std::string& label);
    static void restore_placement(HostWindow& window);
    static void save_placement(HostWindow& window);
    void placement_changed(HostWindow& window);

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, Binding* b);
    static gboolean on_view_close(WebKitWebView*, Binding* b);
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, Binding* b);
    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, Binding* b);
    static ResizeEdge edge_under(const HostWindow& w, GtkWidget* view, double x, double y);
    static gboolean on_edge_motion(GtkWidget* view, GdkEventMotion* event, Binding* b);
    static gboolean on_edge_press(GtkWidget* view, GdkEventButton* event, Binding* b);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, Binding* b);
    static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, Binding* b);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Binding* b);
    // Starts the first loads that waited for this window's page (see create_window).
    void start_waiting_loads(const std::string& label);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     Binding* b);

    // ---- the page bridge (main thread; gtk_messages.cpp) ---------------------------------
    // The content manager of a new window's view: the bridge script with the window's token
    // and label, and the message handler that answers it.
    GObjectPtr<WebKitUserContentManager> make_bridge(const std::string& label, const std::string& token);
    void deliver(const std::string& label, const char* kind, const std::string& name, const std::string& target,
                 const std::string& payload, std::uint64_t index);
    static void on_delivered(GObject* object, GAsyncResult* result, gpointer);
    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, Binding* b);
    void handle_message(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply);
    ChannelFactory make_channel_factory(const std::string& label);
    Result<std::string> run_host_command(const std::string& label, const std::string& name, const json::Value& args);
    static Status launch(const std::string& uri);
    // Asks the file manager to show the file; without one, opens its folder.
    static Status reveal(const std::string& path);

    // ---- schemes (gtk_schemes.cpp) -------------------------------------------------------
    void register_schemes();
    static void on_page_request(WebKitURISchemeRequest* request, gpointer data);
    // A PUT to "/upload/<token>": the body goes to the upload's receiver (host/uploads.hpp).
    void on_upload_request(WebKitURISchemeRequest* request, const std::string& path);
    static void on_asset_request(WebKitURISchemeRequest* request, gpointer data);

    // ---- automation (gtk_automation.cpp) -------------------------------------------------
    void allow_automation();
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, GtkHost* host);
    // The session's first browsing context is "main"; later ones are new windows of their own.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, GtkHost* host);

    HostOptions m_options;
    std::thread::id m_main_thread;
    GObjectPtr<WebKitWebContext> m_context;
    std::map<std::string, HostWindow> m_windows;
    std::map<std::pair<std::string, std::string>, std::uint64_t> m_channel_next;
    std::optional<int> m_exit_code;
    bool m_loop_running = false;
    bool m_quit_requested = false;
    bool m_automation_gave_main = false;
    int m_automation_windows = 0;

    std::mutex m_queue_mutex;
    std::deque<std::function<void()>> m_queue;
    bool m_wake_pending = false;

    friend class PageChannel;
};

}  // namespace eluvora::host::gtk
