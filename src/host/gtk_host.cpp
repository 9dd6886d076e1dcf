// The GTK 3 + WebKitGTK 4.1 backend of the desktop host.
//
// Wire form between the bridge (src/host/bridge.js) and this file:
//   page → host: postMessage({token, kind: "invoke"|"host", name, args: JSON text}); the reply
//                is JSON text {"ok": answer} or {"error": "sentence"}.
//   host → page: window.__eluvoraDeliver(kind, name, target, payload, index), called with
//                arguments through webkit_web_view_call_async_javascript_function: kind
//                "event" (name = event, target = label or "" for every window) or "channel"
//                (name = channel id, index = the message's position on its channel).
// The caller's label comes from the content manager that received the message (one per
// window), never from the message; messages without the page's token, or from a view whose
// page is not on the "eluvora" scheme, are refused.
#include "host/capabilities.hpp"
#include "host/desktop.hpp"
#include "host/embedded_files.hpp"
#include "host/opener.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <openssl/rand.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace eluvora::host {

namespace {

constexpr const char* page_scheme = "eluvora";
constexpr const char* asset_scheme = "eluvora-asset";
constexpr const char* page_origin = "eluvora://localhost";

std::string random_token() {
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) fail_fast("the page token could not be generated");
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string error_envelope(const std::string& message) {
    std::string out = "{\"error\":";
    json::write_string(out, message);
    return out + "}";
}

std::string answer_envelope(const Result<std::string>& answer) {
    if (!answer.ok()) return error_envelope(answer.error());
    return "{\"ok\":" + answer.value() + "}";
}

bool has_page_scheme(const char* uri) {
    return uri && g_str_has_prefix(uri, "eluvora://localhost/");
}

std::string property_string(JSCValue* object, const char* name) {
    JSCValue* value = jsc_value_object_get_property(object, name);
    std::string out;
    if (value && jsc_value_is_string(value)) {
        char* text = jsc_value_to_string(value);
        out = text;
        g_free(text);
    }
    if (value) g_object_unref(value);
    return out;
}

class GtkHost;

struct HostWindow {
    std::string label;
    WindowConfig config;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* manager = nullptr;
    std::string token;
    bool intercept_close = false;
    bool maximized = false;
    bool fullscreen = false;
    int inner_width = 0;
    int inner_height = 0;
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
    explicit GtkHost(HostOptions options) : m_options(std::move(options)), m_main_thread(std::this_thread::get_id()) {
        m_context = webkit_web_context_new();
        webkit_web_context_register_uri_scheme(m_context, page_scheme, &GtkHost::on_page_request, this, nullptr);
        webkit_web_context_register_uri_scheme(m_context, asset_scheme, &GtkHost::on_asset_request, this, nullptr);
        WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context);
        for (const char* scheme : {page_scheme, asset_scheme}) {
            webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
            webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
        }
        if (m_options.automation) {
            webkit_web_context_set_automation_allowed(m_context, TRUE);
            g_signal_connect(m_context, "automation-started", G_CALLBACK(&GtkHost::on_automation_started), this);
        }
    }

    Windows& windows() override { return *this; }

    // The application icon of every window: the interface's own, when this build carries it.
    static void set_default_icon() {
        for (const char* path : {"/app-icon.svg", "/favicon-32.png"}) {
            auto data = embedded_file(path);
            if (!data) continue;
            GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
            bool written =
                gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(data->data()), data->size(), nullptr);
            bool closed = gdk_pixbuf_loader_close(loader, nullptr);
            GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
            if (icon) {
                GdkPixbuf* sized = gdk_pixbuf_scale_simple(icon, 32, 32, GDK_INTERP_BILINEAR);
                gtk_window_set_default_icon(sized ? sized : icon);
                if (sized) g_object_unref(sized);
            }
            g_object_unref(loader);
            if (icon) return;
        }
    }

    int run(const std::vector<WindowConfig>& initial_windows) override {
        set_default_icon();
        for (const auto& config : initial_windows) {
            auto made = create_window(config);
            if (!made.ok()) fail_fast("The application host failed to run: " + made.error());
        }
        if (m_options.hooks.setup) {
            auto set_up = m_options.hooks.setup();
            if (!set_up.ok()) fail_fast("Setting up the application failed: " + set_up.error());
        }
        if (!m_exit_code) {
            m_loop_running = true;
            gtk_main();
            m_loop_running = false;
        }
        return m_exit_code.value_or(0);
    }

    // ---- Windows (any thread) ------------------------------------------------------------

    bool exists(const std::string& label) override {
        return on_main([&] { return m_windows.contains(label); });
    }

    std::vector<std::string> labels() override {
        return on_main([&] {
            std::vector<std::string> out;
            for (const auto& [label, window] : m_windows) out.push_back(label);
            return out;
        });
    }

    Status create(const WindowConfig& config) override {
        return on_main([&] { return create_window(config); });
    }

    Status show(const std::string& label) override {
        return with_window(label, [](HostWindow& w) {
            gtk_widget_show_all(w.window);
            return ok();
        });
    }

    Status hide(const std::string& label) override {
        return with_window(label, [](HostWindow& w) {
            gtk_widget_hide(w.window);
            return ok();
        });
    }

    Status focus(const std::string& label) override {
        return with_window(label, [](HostWindow& w) {
            gtk_window_present_with_time(GTK_WINDOW(w.window), GDK_CURRENT_TIME);
            gtk_widget_grab_focus(GTK_WIDGET(w.view));
            return ok();
        });
    }

    Status unminimize(const std::string& label) override {
        return with_window(label, [](HostWindow& w) {
            gtk_window_deiconify(GTK_WINDOW(w.window));
            return ok();
        });
    }

    Status close(const std::string& label) override {
        return on_main([&]() -> Status {
            if (!m_windows.contains(label)) return missing(label);
            request_close(label);
            return ok();
        });
    }

    Status set_size(const std::string& label, int width, int height) override {
        return with_window(label, [&](HostWindow& w) {
            if (!w.config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), width, height);
            gtk_window_resize(GTK_WINDOW(w.window), width, height);
            return ok();
        });
    }

    Status center(const std::string& label) override {
        return with_window(label, [](HostWindow& w) {
            GdkDisplay* display = gtk_widget_get_display(w.window);
            GdkWindow* gdk_window = gtk_widget_get_window(w.window);
            GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window)
                                             : gdk_display_get_primary_monitor(display);
            if (!monitor) monitor = gdk_display_get_monitor(display, 0);
            if (!monitor) return ok();
            GdkRectangle area;
            gdk_monitor_get_workarea(monitor, &area);
            int width = 0, height = 0;
            gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
            gtk_window_move(GTK_WINDOW(w.window), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
            return ok();
        });
    }

    std::optional<bool> is_visible(const std::string& label) override {
        return on_main([&]() -> std::optional<bool> {
            auto it = m_windows.find(label);
            if (it == m_windows.end()) return std::nullopt;
            return static_cast<bool>(gtk_widget_get_visible(it->second.window));
        });
    }

    void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override {
        post_to_main([this, label, event, payload_json] { deliver(label, "event", event, label, payload_json, 0); });
    }

    void emit_all(const std::string& event, const std::string& payload_json) override {
        post_to_main([this, event, payload_json] {
            for (const auto& [label, window] : m_windows) deliver(label, "event", event, "", payload_json, 0);
        });
    }

    void exit(int code) override {
        post_or_run([this, code] {
            if (!m_exit_code) m_exit_code = code;
            if (m_loop_running && !m_quit_requested) {
                m_quit_requested = true;
                gtk_main_quit();
            }
        });
    }

    void post_to_main(std::function<void()> work) override {
        bool wake = false;
        {
            std::lock_guard lock(m_queue_mutex);
            m_queue.push_back(std::move(work));
            if (!m_wake_pending) {
                m_wake_pending = true;
                wake = true;
            }
        }
        if (wake) g_main_context_invoke(nullptr, &GtkHost::drain_queue, this);
    }

    // ---- delivery to pages (main thread) -------------------------------------------------

    void deliver_channel(const std::string& label, const std::string& id, const std::string& payload) {
        auto it = m_windows.find(label);
        if (it == m_windows.end()) return;
        std::uint64_t index = m_channel_next[{label, id}]++;
        deliver(label, "channel", id, "", payload, index);
    }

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

    void post_or_run(std::function<void()> work) {
        if (std::this_thread::get_id() == m_main_thread) {
            work();
        } else {
            post_to_main(std::move(work));
        }
    }

    template <typename F>
    Status with_window(const std::string& label, F&& work) {
        return on_main([&]() -> Status {
            auto it = m_windows.find(label);
            if (it == m_windows.end()) return missing(label);
            return work(it->second);
        });
    }

    static Status missing(const std::string& label) { return fail("window not found: " + label); }

    static gboolean drain_queue(gpointer data) {
        auto* host = static_cast<GtkHost*>(data);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(host->m_queue_mutex);
            batch.swap(host->m_queue);
            host->m_wake_pending = false;
        }
        for (auto& work : batch) work();
        return G_SOURCE_REMOVE;
    }

    void deliver(const std::string& label, const char* kind, const std::string& name, const std::string& target,
                 const std::string& payload, std::uint64_t index) {
        auto it = m_windows.find(label);
        if (it == m_windows.end()) return;
        GVariantBuilder builder;
        g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&builder, "{sv}", "kind", g_variant_new_string(kind));
        g_variant_builder_add(&builder, "{sv}", "name", g_variant_new_string(name.c_str()));
        g_variant_builder_add(&builder, "{sv}", "target", g_variant_new_string(target.c_str()));
        g_variant_builder_add(&builder, "{sv}", "payload", g_variant_new_string(payload.c_str()));
        g_variant_builder_add(&builder, "{sv}", "index", g_variant_new_double(static_cast<double>(index)));
        static const char body[] =
            "if (typeof window.__eluvoraDeliver !== 'function') return false;"
            "return window.__eluvoraDeliver(kind, name, target, payload, index);";
        webkit_web_view_call_async_javascript_function(it->second.view, body, -1, g_variant_builder_end(&builder),
                                                       nullptr, nullptr, nullptr, &GtkHost::on_delivered, nullptr);
    }

    static void on_delivered(GObject* object, GAsyncResult* result, gpointer) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(object), result, &error);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);  // a page without the bridge, or one that is going away
    }

    // ---- windows (main thread) -----------------------------------------------------------

    Status create_window(const WindowConfig& config) {
        if (m_windows.contains(config.label)) return fail("a window with label `" + config.label + "` already exists");
        HostWindow w;
        w.label = config.label;
        w.config = config;
        w.token = random_token();

        w.manager = webkit_user_content_manager_new();
        std::string script(bridge_script());
        auto replace = [&](const std::string& from, const std::string& to) {
            auto at = script.find(from);
            if (at == std::string::npos) fail_fast("the page bridge lacks " + from);
            script.replace(at, from.size(), to);
        };
        std::string label_literal;
        json::write_string(label_literal, config.label);
        replace("\"@TOKEN@\"", "\"" + w.token + "\"");
        replace("\"@LABEL@\"", label_literal);
        const char* allow[] = {"eluvora://*/*", nullptr};
        WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(w.manager, user_script);
        webkit_user_script_unref(user_script);
        webkit_user_content_manager_register_script_message_handler_with_reply(w.manager, "eluvora", nullptr);
        g_signal_connect_data(w.manager, "script-message-with-reply-received::eluvora", G_CALLBACK(&GtkHost::on_message),
                              new Binding{this, config.label}, [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); },
                              GConnectFlags(0));

        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        webkit_settings_set_enable_developer_extras(settings, FALSE);
        w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context, "user-content-manager",
                                              w.manager, "settings", settings, "is-controlled-by-automation",
                                              m_options.automation ? TRUE : FALSE, nullptr));
        g_object_unref(settings);
        g_object_unref(w.manager);  // the view holds it

        w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GtkWindow* window = GTK_WINDOW(w.window);
        gtk_window_set_title(window, config.title.c_str());
        gtk_window_set_default_size(window, config.width, config.height);
        gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
        // A window that cannot be resized takes its content's requested size.
        if (!config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), config.width, config.height);
        if (config.min_width || config.min_height) {
            GdkGeometry hints{};
            hints.min_width = config.min_width.value_or(0);
            hints.min_height = config.min_height.value_or(0);
            gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
        }
        gtk_window_set_decorated(window, config.decorations ? TRUE : FALSE);
        gtk_window_set_keep_above(window, config.always_on_top ? TRUE : FALSE);
        gtk_window_set_skip_taskbar_hint(window, config.skip_taskbar ? TRUE : FALSE);
        gtk_window_set_skip_pager_hint(window, config.skip_taskbar ? TRUE : FALSE);
        gtk_window_set_focus_on_map(window, config.focus ? TRUE : FALSE);
        if (!config.maximizable) gtk_window_set_type_hint(window, config.resizable ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_DIALOG);
        if (config.centered) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
        if (config.transparent) {
            GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(w.window));
            if (visual) gtk_widget_set_visual(w.window, visual);
            gtk_widget_set_app_paintable(w.window, TRUE);
            GdkRGBA clear{0, 0, 0, 0};
            webkit_web_view_set_background_color(w.view, &clear);
        }
        gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));

        auto bind = [&](gpointer instance, const char* signal, GCallback callback) {
            g_signal_connect_data(instance, signal, callback, new Binding{this, config.label},
                                  [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
        };
        bind(w.window, "delete-event", G_CALLBACK(&GtkHost::on_delete_event));
        bind(w.window, "window-state-event", G_CALLBACK(&GtkHost::on_window_state));
        bind(w.window, "configure-event", G_CALLBACK(&GtkHost::on_configure));
        bind(w.view, "close", G_CALLBACK(&GtkHost::on_view_close));
        bind(w.view, "load-changed", G_CALLBACK(&GtkHost::on_load_changed));
        bind(w.view, "decide-policy", G_CALLBACK(&GtkHost::on_decide_policy));
        g_signal_connect(w.view, "web-process-terminated",
                         G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
                             webkit_web_view_reload(view);  // the page's process ended under it: load it again
                         }),
                         nullptr);
        g_signal_connect(w.view, "load-failed",
                         G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char* uri, GError*, gpointer) -> gboolean {
                             // A refused navigation leaves the page as it was, without an error page.
                             return !has_page_scheme(uri);
                         }),
                         nullptr);
        g_signal_connect(w.view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                             return nullptr;  // pages never open windows of their own
                         }),
                         nullptr);

        std::string page = config.page;
        if (!page.empty() && page.front() == '/') page.erase(0, 1);
        if (m_options.automation) page = m_options.page_root + page;
        WebKitWebView* view = w.view;
        GtkWidget* widget = w.window;
        bool visible = config.visible;
        m_windows.emplace(config.label, std::move(w));

        gtk_widget_show(GTK_WIDGET(view));
        if (visible) gtk_widget_show_all(widget);
        webkit_web_view_load_uri(view, (std::string(page_origin) + "/" + page).c_str());
        return ok();
    }

    // Every close goes through here: the hook sees the request, then the page gets it when it
    // asked to (it destroys the window itself after saving), otherwise the window goes.
    void request_close(const std::string& label) {
        if (m_options.hooks.window_event) m_options.hooks.window_event(label, WindowEvent::CloseRequested);
        auto it = m_windows.find(label);
        if (it == m_windows.end()) return;
        if (it->second.intercept_close && !m_exit_code) {
            deliver(label, "event", "eluvora://close-requested", label, "null", 0);
            return;
        }
        (void)destroy_window(label);
    }

    Status destroy_window(const std::string& label) {
        auto it = m_windows.find(label);
        if (it == m_windows.end()) return missing(label);
        GtkWidget* widget = it->second.window;
        m_windows.erase(it);
        for (auto channel = m_channel_next.begin(); channel != m_channel_next.end();) {
            channel = channel->first.first == label ? m_channel_next.erase(channel) : std::next(channel);
        }
        gtk_widget_destroy(widget);
        if (m_options.hooks.window_event) m_options.hooks.window_event(label, WindowEvent::Destroyed);
        if (m_windows.empty()) exit(0);
        return ok();
    }

    HostWindow* window_of(const std::string& label) {
        auto it = m_windows.find(label);
        return it == m_windows.end() ? nullptr : &it->second;
    }

    // ---- signals -------------------------------------------------------------------------

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, Binding* b) {
        b->host->request_close(b->label);
        return TRUE;  // the window is destroyed by request_close or by the page
    }

    static gboolean on_view_close(WebKitWebView*, Binding* b) {
        b->host->request_close(b->label);
        return TRUE;
    }

    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, Binding* b) {
        if (HostWindow* w = b->host->window_of(b->label)) {
            w->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
            w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        }
        return FALSE;
    }

    static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, Binding* b) {
        HostWindow* w = b->host->window_of(b->label);
        if (!w) return FALSE;
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
        if (width != w->inner_width || height != w->inner_height) {
            w->inner_width = width;
            w->inner_height = height;
            std::string payload = "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
            b->host->deliver(b->label, "event", "eluvora://resized", b->label, payload, 0);
        }
        return FALSE;
    }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, Binding* b) {
        GtkHost* host = b->host;
        if (event == WEBKIT_LOAD_STARTED) {
            for (auto it = host->m_channel_next.begin(); it != host->m_channel_next.end();) {
                it = it->first.first == b->label ? host->m_channel_next.erase(it) : std::next(it);
            }
            if (HostWindow* w = host->window_of(b->label)) w->intercept_close = false;
        }
        if (!host->m_options.hooks.page_load) return;
        if (event == WEBKIT_LOAD_STARTED) host->m_options.hooks.page_load(b->label, LoadPhase::Started);
        if (event == WEBKIT_LOAD_FINISHED) host->m_options.hooks.page_load(b->label, LoadPhase::Finished);
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     Binding* b) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            auto* navigation = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
            if (uri && opener_url_allowed(uri) && host_command_allowed("opener.open_url", b->label)) {
                GError* error = nullptr;
                if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) g_error_free(error);
            }
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
            auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
            if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
                const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
                if (!has_page_scheme(uri)) {
                    webkit_policy_decision_ignore(decision);  // a window never leaves the application's pages
                    return TRUE;
                }
            }
        }
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
            auto* navigation = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
            // Only the application's pages, web pages (for embedded frames) and inert documents load.
            if (uri && !g_str_has_prefix(uri, "eluvora://") && !g_str_has_prefix(uri, "http://") &&
                !g_str_has_prefix(uri, "https://") && !g_str_has_prefix(uri, "about:") && !g_str_has_prefix(uri, "data:") &&
                !g_str_has_prefix(uri, "blob:")) {
                webkit_policy_decision_ignore(decision);
                return TRUE;
            }
        }
        return FALSE;
    }

    static gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, Binding* b) {
        b->host->handle_message(b->label, message, reply);
        return TRUE;
    }

    void handle_message(const std::string& label, JSCValue* message, WebKitScriptMessageReply* reply) {
        HostWindow* w = window_of(label);
        JSCContext* context = jsc_value_get_context(message);
        auto answer = [context, reply](const std::string& envelope) {
            JSCValue* value = jsc_value_new_string(context, envelope.c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
        };
        const std::string refused = "This page may not call the host.";
        if (!w || !has_page_scheme(webkit_web_view_get_uri(w->view)) || !jsc_value_is_object(message)) {
            answer(error_envelope(refused));
            return;
        }
        std::string token = property_string(message, "token");
        if (token.size() != w->token.size() || CRYPTO_memcmp(token.data(), w->token.data(), token.size()) != 0) {
            answer(error_envelope(refused));
            return;
        }
        std::string kind = property_string(message, "kind");
        std::string name = property_string(message, "name");
        auto args = parse_command_arguments(property_string(message, "args"));
        if (!args.ok()) {
            answer(error_envelope("invalid args for command `" + name + "`: " + args.error()));
            return;
        }
        if (kind == "host") {
            answer(answer_envelope(run_host_command(label, name, *args)));
            return;
        }
        if (kind != "invoke") {
            answer(error_envelope(refused));
            return;
        }
        webkit_script_message_reply_ref(reply);
        g_object_ref(context);
        auto reply_once = [context, reply](Result<std::string> result) {
            JSCValue* value = jsc_value_new_string(context, answer_envelope(result).c_str());
            webkit_script_message_reply_return_value(reply, value);
            g_object_unref(value);
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        };
        CommandCall call{name, std::move(args).value(), label, make_channel_factory(label)};
        bool routed = m_options.hooks.dispatch && m_options.hooks.dispatch(std::move(call), reply_once);
        if (!routed) reply_once(fail(command_not_found(name)));
    }

    ChannelFactory make_channel_factory(const std::string& label) {
        return [this, label](const json::Value& value) -> std::shared_ptr<Channel> {
            constexpr std::string_view prefix = "__CHANNEL__:";
            if (!value.is_string() || !value.text.starts_with(prefix)) return nullptr;
            std::string id = value.text.substr(prefix.size());
            if (id.empty() || id.size() > 15 || id.find_first_not_of("0123456789") != std::string::npos) return nullptr;
            return std::make_shared<PageChannel>(this, label, id);
        };
    }

    Result<std::string> run_host_command(const std::string& label, const std::string& name, const json::Value& args) {
        if (!host_command_allowed(name, label)) return fail(host_command_refusal(name, label));
        HostWindow* w = window_of(label);
        if (!w) return missing(label).take_error();
        GtkWindow* window = GTK_WINDOW(w->window);
        auto arg = [&](const char* key) -> const json::Value* { return args.is_object() ? args.find(key) : nullptr; };
        auto string_arg = [&](const char* key) -> Result<std::string> {
            const json::Value* v = arg(key);
            if (!v) return fail("invalid args `" + std::string(key) + "` for command `" + name + "`: command " + name +
                                " missing required key " + key);
            return json::read_string(*v);
        };
        if (name == "window.close") {
            request_close(label);
        } else if (name == "window.destroy") {
            TRY(destroy_window(label));
        } else if (name == "window.minimize") {
            gtk_window_iconify(window);
        } else if (name == "window.toggle_maximize") {
            if (w->maximized) gtk_window_unmaximize(window);
            else gtk_window_maximize(window);
        } else if (name == "window.set_fullscreen") {
            const json::Value* v = arg("fullscreen");
            bool on = v ? TRY(json::read_bool(*v)) : false;
            if (on) gtk_window_fullscreen(window);
            else gtk_window_unfullscreen(window);
        } else if (name == "window.is_maximized") {
            return std::string(w->maximized ? "true" : "false");
        } else if (name == "window.is_fullscreen") {
            return std::string(w->fullscreen ? "true" : "false");
        } else if (name == "window.inner_size") {
            int width = 0, height = 0;
            gtk_window_get_size(window, &width, &height);
            return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
        } else if (name == "window.intercept_close") {
            const json::Value* v = arg("enabled");
            w->intercept_close = v ? TRY(json::read_bool(*v)) : false;
        } else if (name == "window.start_dragging") {
            GdkDisplay* display = gtk_widget_get_display(w->window);
            GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
            int x = 0, y = 0;
            if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
            gtk_window_begin_move_drag(window, 1, x, y, gtk_get_current_event_time());
        } else if (name == "event.emit" || name == "event.emit_to") {
            auto event = TRY(string_arg("event"));
            const json::Value* payload = arg("payload");
            std::string text = payload ? json::write(*payload) : "null";
            if (name == "event.emit") {
                emit_all(event, text);
            } else {
                emit_to(TRY(string_arg("target")), event, text);
            }
        } else if (name == "opener.open_url") {
            auto url = TRY(string_arg("url"));
            if (!opener_url_allowed(url)) return fail("The link opener may not open " + url);
            TRY(launch(url));
        } else if (name == "opener.open_path") {
            auto path = TRY(opener_path_allowed(TRY(string_arg("path")), m_options.downloads_dir));
            GFile* file = g_file_new_for_path(path.c_str());
            char* uri = g_file_get_uri(file);
            auto launched = launch(uri);
            g_free(uri);
            g_object_unref(file);
            TRY(launched);
        } else if (name == "opener.reveal_item") {
            auto path = TRY(opener_path_allowed(TRY(string_arg("path")), m_options.downloads_dir));
            TRY(reveal(path));
        }
        return std::string("null");
    }

    static Status launch(const std::string& uri) { return open_uri(uri); }
    static Status reveal(const std::string& path) { return reveal_item_in_dir(path); }

    // ---- schemes -------------------------------------------------------------------------

    static void finish_with(WebKitURISchemeRequest* request, int status, const char* reason, std::string body,
                            std::string_view content_type, bool cors) {
        auto* owned = new std::string(std::move(body));
        GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                   [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
        GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
        webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
        std::string type(content_type);
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        if (cors) {
            SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
            soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin);
            webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
        }
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_bytes_unref(bytes);
    }

    static void on_page_request(WebKitURISchemeRequest* request, gpointer) {
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        const char* raw_path = webkit_uri_scheme_request_get_path(request);
        if (!g_str_has_prefix(uri, "eluvora://localhost/") || !raw_path) {
            finish_with(request, 404, "Not Found", "", "text/plain", false);
            return;
        }
        auto path = percent_decode(raw_path);
        if (!path) {
            finish_with(request, 404, "Not Found", "", "text/plain", false);
            return;
        }
        if (*path == "/") *path = "/index.html";
        auto file = find_embedded_file(*path);
        if (!file) {
            finish_with(request, 404, "Not Found", "", "text/plain", false);
            return;
        }
        auto data = decompress(*file);
        if (!data.ok()) {
            GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, data.error().c_str());
            webkit_uri_scheme_request_finish_error(request, error);
            g_error_free(error);
            return;
        }
        finish_with(request, 200, "OK", std::move(data).value(), mime_type_for(*path), false);
    }

    static void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* host = static_cast<GtkHost*>(data);
        const char* uri = webkit_uri_scheme_request_get_uri(request);
        WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
        const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
        const char* raw_path = webkit_uri_scheme_request_get_path(request);
        if (!g_str_has_prefix(uri, "eluvora-asset://localhost/") || !has_page_scheme(page) || !raw_path) {
            finish_with(request, 403, "Forbidden", "", "text/plain", true);
            return;
        }
        auto path = resolve_asset_path(raw_path, host->m_options.data_dir);
        if (!path.ok()) {
            finish_with(request, 403, "Forbidden", path.error(), "text/plain; charset=utf-8", true);
            return;
        }
        GFile* file = g_file_new_for_path(path->c_str());
        GError* error = nullptr;
        GFileInfo* info = g_file_query_info(file, G_FILE_ATTRIBUTE_STANDARD_SIZE, G_FILE_QUERY_INFO_NONE, nullptr, &error);
        GFileInputStream* stream = info ? g_file_read(file, nullptr, &error) : nullptr;
        if (!stream) {
            std::string message = error ? error->message : "The file could not be read.";
            if (error) g_error_free(error);
            if (info) g_object_unref(info);
            g_object_unref(file);
            finish_with(request, 404, "Not Found", message, "text/plain; charset=utf-8", true);
            return;
        }
        WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(G_INPUT_STREAM(stream), g_file_info_get_size(info));
        webkit_uri_scheme_response_set_status(response, 200, "OK");
        std::string type(mime_type_for(*path));
        webkit_uri_scheme_response_set_content_type(response, type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_append(headers, "Access-Control-Allow-Origin", page_origin);
        webkit_uri_scheme_response_set_http_headers(response, headers);
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
        g_object_unref(info);
        g_object_unref(file);
    }

    // ---- automation ----------------------------------------------------------------------

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, GtkHost* host) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, host->m_options.app_name.c_str());
        unsigned major = 0, minor = 0, micro = 0;
        std::sscanf(host->m_options.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, major, minor, micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkHost::on_create_web_view), host);
    }

    // The session's first browsing context is "main"; later ones are new windows of their own.
    static WebKitWebView* on_create_web_view(WebKitAutomationSession*, GtkHost* host) {
        if (!host->m_automation_gave_main) {
            host->m_automation_gave_main = true;
            if (HostWindow* main = host->window_of("main")) return main->view;
        }
        WindowConfig config;
        config.label = "automation-" + std::to_string(++host->m_automation_windows);
        config.title = "Eluvora";
        // Relative to the page root, which automation sessions may have set to "__test/".
        config.page = host->m_options.page_root == "__test/" ? "blank.html" : "__test/blank.html";
        if (!host->create_window(config).ok()) return nullptr;
        return host->window_of(config.label)->view;
    }

    HostOptions m_options;
    std::thread::id m_main_thread;
    WebKitWebContext* m_context = nullptr;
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

void PageChannel::send(std::string json_text) {
    GtkHost* host = m_host;
    host->post_to_main([host, label = m_label, id = m_id, text = std::move(json_text)] {
        host->deliver_channel(label, id, text);
    });
}

}  // namespace

std::unique_ptr<DesktopHost> create_desktop_host(HostOptions options, int& argc, char**& argv) {
    g_set_prgname(options.app_name.c_str());
    if (!gtk_init_check(&argc, &argv)) fail_fast("The application host failed to run: no display is available");
    return std::make_unique<GtkHost>(std::move(options));
}

}  // namespace eluvora::host
