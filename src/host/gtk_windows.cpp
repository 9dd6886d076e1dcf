// Windows of the GTK backend: each a GTK window holding one web view, created, shown, sized and
// closed on the main thread for callers on any thread; the window signals; and the navigation
// policy that keeps every frame of a window on the pages the application allows.
#include "host/capabilities.hpp"
#include "host/embedded_files.hpp"
#include "host/gtk_host.hpp"

#include <algorithm>
#include <string_view>

namespace eluvora::host::gtk {

// ---- Windows (any thread) ------------------------------------------------------------------

bool GtkHost::exists(const std::string& label) {
    return on_main([&] { return m_windows.contains(label); });
}

std::vector<std::string> GtkHost::labels() {
    return on_main([&] {
        std::vector<std::string> out;
        for (const auto& [label, window] : m_windows) out.push_back(label);
        return out;
    });
}

Status GtkHost::create(const WindowConfig& config) {
    return on_main([&] { return create_window(config); });
}

Status GtkHost::show(const std::string& label) {
    return with_window(label, [](HostWindow& w) {
        gtk_widget_show_all(w.window);
        return ok();
    });
}

Status GtkHost::hide(const std::string& label) {
    return with_window(label, [](HostWindow& w) {
        gtk_widget_hide(w.window);
        return ok();
    });
}

Status GtkHost::focus(const std::string& label) {
    return with_window(label, [](HostWindow& w) {
        gtk_window_present_with_time(GTK_WINDOW(w.window), GDK_CURRENT_TIME);
        gtk_widget_grab_focus(GTK_WIDGET(w.view));
        return ok();
    });
}

Status GtkHost::unminimize(const std::string& label) {
    return with_window(label, [](HostWindow& w) {
        gtk_window_deiconify(GTK_WINDOW(w.window));
        return ok();
    });
}

Status GtkHost::close(const std::string& label) {
    return on_main([&]() -> Status {
        if (!m_windows.contains(label)) return missing(label);
        request_close(label);
        return ok();
    });
}

Status GtkHost::set_size(const std::string& label, int width, int height) {
    return with_window(label, [&](HostWindow& w) {
        if (!w.config.resizable) gtk_widget_set_size_request(GTK_WIDGET(w.view), width, height);
        gtk_window_resize(GTK_WINDOW(w.window), width, height);
        return ok();
    });
}

Status GtkHost::center(const std::string& label) {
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

Status GtkHost::reload_page(const std::string& label) {
    return with_window(label, [](HostWindow& w) {
        w.load_pending = false;
        webkit_web_view_load_uri(w.view, w.page_uri.c_str());
        return ok();
    });
}

Status GtkHost::set_decorated(const std::string& label, bool decorated) {
    return with_window(label, [decorated](HostWindow& w) {
        gtk_window_set_decorated(GTK_WINDOW(w.window), decorated ? TRUE : FALSE);
        return ok();
    });
}

std::optional<bool> GtkHost::is_visible(const std::string& label) {
    return on_main([&]() -> std::optional<bool> {
        auto it = m_windows.find(label);
        if (it == m_windows.end()) return std::nullopt;
        return static_cast<bool>(gtk_widget_get_visible(it->second.window));
    });
}

// ---- windows (main thread) -----------------------------------------------------------------

// The application icon of every window: the interface's own, when this build carries it.
void GtkHost::set_default_icon() {
    for (const char* path : {"/app-icon.svg", "/favicon-32.png"}) {
        auto data = embedded_file(path);
        if (!data) continue;
        GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
        bool written =
            gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(data->data()), data->size(), nullptr);
        bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr);
        GdkPixbuf* icon = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;  // the loader's
        if (!icon) continue;
        GObjectPtr<GdkPixbuf> sized(gdk_pixbuf_scale_simple(icon, 32, 32, GDK_INTERP_BILINEAR));
        gtk_window_set_default_icon(sized ? sized.get() : icon);
        return;
    }
}

Status GtkHost::create_window(const WindowConfig& config) {
    if (m_windows.contains(config.label)) return fail("a window with label `" + config.label + "` already exists");
    HostWindow w;
    w.label = config.label;
    w.config = config;
    w.token = random_token();

    auto manager = make_bridge(config.label, w.token);
    GObjectPtr<WebKitSettings> settings(webkit_settings_new());
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    // A view related to another runs its page in that view's web process (and takes that view's
    // web context, which is ours).
    auto sharing = config.shares_process_with.empty() ? m_windows.end() : m_windows.find(config.shares_process_with);
    WebKitWebView* related = sharing == m_windows.end() ? nullptr : sharing->second.view;
    gboolean automated = m_options.automation ? TRUE : FALSE;
    w.view = related ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related, "user-content-manager",
                                                    manager.get(), "settings", settings.get(),
                                                    "is-controlled-by-automation", automated, nullptr))
                     : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_context.get(),
                                                    "user-content-manager", manager.get(), "settings", settings.get(),
                                                    "is-controlled-by-automation", automated, nullptr));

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
    restore_placement(w);

    auto bind = [&](gpointer instance, const char* signal, GCallback callback) {
        g_signal_connect_data(instance, signal, callback, new Binding{this, config.label},
                              [](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
    };
    bind(w.window, "delete-event", G_CALLBACK(&GtkHost::on_delete_event));
    bind(w.window, "window-state-event", G_CALLBACK(&GtkHost::on_window_state));
    bind(w.window, "configure-event", G_CALLBACK(&GtkHost::on_configure));
    // A window without the system's frame has resize edges of its own along its border. The view
    // fills the window, so they are the view's: its handlers run before the page sees the pointer.
    if (!config.decorations && config.resizable) {
        bind(w.view, "motion-notify-event", G_CALLBACK(&GtkHost::on_edge_motion));
        bind(w.view, "button-press-event", G_CALLBACK(&GtkHost::on_edge_press));
    }
    bind(w.view, "close", G_CALLBACK(&GtkHost::on_view_close));
    bind(w.view, "load-changed", G_CALLBACK(&GtkHost::on_load_changed));
    bind(w.view, "decide-policy", G_CALLBACK(&GtkHost::on_decide_policy));
    bind(w.view, "web-process-terminated", G_CALLBACK(&GtkHost::on_web_process_terminated));
    bind(w.view, "load-failed", G_CALLBACK(&GtkHost::on_load_failed));
    g_signal_connect(w.view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                         return nullptr;  // pages never open windows of their own
                     }),
                     nullptr);

    std::string page = config.page;
    if (!page.empty() && page.front() == '/') page.erase(0, 1);
    if (m_options.automation) page = m_options.page_root + page;
    w.page_uri = std::string(PAGE_ORIGIN) + "/" + page;
    // Two pages of one web process race in the web engine: the network process learns which
    // sites a process may ask about cookies for from the first navigation of that site in it,
    // and a second page of the same site that commits before that word has arrived is taken for
    // a compromised process: the process is ended, and a hidden page whose first load was lost
    // with it is not loaded again (it stays blank). So a page that shares another window's
    // process loads once that window's load has started (its navigation decided, which includes
    // that word's answer), or once that load has failed.
    bool wait = related && !sharing->second.load_started;
    if (wait) {
        w.load_pending = true;
        sharing->second.waiting.push_back(config.label);
    }
    WebKitWebView* view = w.view;
    GtkWidget* widget = w.window;
    bool visible = config.visible;
    std::string uri = w.page_uri;
    m_windows.emplace(config.label, std::move(w));

    gtk_widget_show(GTK_WIDGET(view));
    if (visible) gtk_widget_show_all(widget);
    if (!wait) {
        webkit_web_view_load_uri(view, uri.c_str());
    } else {
        // A load that neither starts nor fails (a process that never comes up) must not keep
        // this page blank for ever: it loads after RELATED_LOAD_WAIT_MS in any case.
        g_timeout_add_full(
            G_PRIORITY_DEFAULT, RELATED_LOAD_WAIT_MS,
            +[](gpointer data) -> gboolean {
                auto* b = static_cast<Binding*>(data);
                b->host->start_waiting_loads(b->label);
                return G_SOURCE_REMOVE;
            },
            new Binding{this, config.shares_process_with}, [](gpointer data) { delete static_cast<Binding*>(data); });
    }
    return ok();
}

void GtkHost::start_waiting_loads(const std::string& label) {
    HostWindow* owner = window_of(label);
    if (!owner) return;
    auto waiting = std::move(owner->waiting);
    owner->waiting.clear();
    for (const auto& other : waiting) {
        HostWindow* w = window_of(other);
        if (!w || !w->load_pending) continue;
        w->load_pending = false;
        webkit_web_view_load_uri(w->view, w->page_uri.c_str());
    }
}

void GtkHost::request_close(const std::string& label) {
    if (m_options.hooks.window_event) m_options.hooks.window_event(label, WindowEvent::CloseRequested);
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return;
    if (it->second.intercept_close && !m_exit_code) {
        deliver(label, "event", "eluvora://close-requested", label, "null", 0);
        return;
    }
    (void)destroy_window(label);
}

Status GtkHost::destroy_window(const std::string& label) {
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return missing(label);
    save_placement(it->second);
    GtkWidget* widget = it->second.window;
    m_windows.erase(it);
    forget_channels(label);
    gtk_widget_destroy(widget);
    if (m_options.hooks.window_event) m_options.hooks.window_event(label, WindowEvent::Destroyed);
    if (m_windows.empty()) exit(0);
    return ok();
}

HostWindow* GtkHost::window_of(const std::string& label) {
    auto it = m_windows.find(label);
    return it == m_windows.end() ? nullptr : &it->second;
}

// A window's channel positions start again with its next page (or go with the window).
void GtkHost::forget_channels(const std::string& label) {
    for (auto it = m_channel_next.begin(); it != m_channel_next.end();) {
        it = it->first.first == label ? m_channel_next.erase(it) : std::next(it);
    }
}

// ---- placement -----------------------------------------------------------------------------

namespace {

// Only X11 tells a window where it is; elsewhere the window manager places it.
bool display_reports_positions() {
    GdkDisplay* display = gdk_display_get_default();
    return display && std::string_view(G_OBJECT_TYPE_NAME(display)) == "GdkX11Display";
}

// A saved position is used only when it still lies on a monitor (a screen may have gone).
bool on_some_monitor(int x, int y) {
    GdkDisplay* display = gdk_display_get_default();
    if (!display) return false;
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        if (x >= area.x && y >= area.y && x < area.x + area.width && y < area.y + area.height) return true;
    }
    return false;
}

// The largest monitor's size: a window kept from a bigger screen than any there is now is
// brought down to fit.
std::pair<int, int> largest_monitor() {
    int width = MAX_PLACEMENT_SIZE, height = MAX_PLACEMENT_SIZE;
    GdkDisplay* display = gdk_display_get_default();
    int count = display ? gdk_display_get_n_monitors(display) : 0;
    if (count > 0) width = height = 0;
    for (int i = 0; i < count; ++i) {
        GdkRectangle area{};
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &area);
        width = std::max(width, area.width);
        height = std::max(height, area.height);
    }
    return {width, height};
}

}  // namespace

void GtkHost::restore_placement(HostWindow& w) {
    const WindowConfig& config = w.config;
    w.placement = WindowPlacement{config.width, config.height, std::nullopt, std::nullopt, false};
    if (config.placement_file.empty() || !config.resizable) return;
    auto saved = read_window_placement(config.placement_file);
    if (!saved) return;
    GtkWindow* window = GTK_WINDOW(w.window);
    auto [screen_width, screen_height] = largest_monitor();
    saved->width = std::max(std::min(saved->width, screen_width), config.min_width.value_or(0));
    saved->height = std::max(std::min(saved->height, screen_height), config.min_height.value_or(0));
    gtk_window_set_default_size(window, saved->width, saved->height);
    if (saved->x && saved->y && display_reports_positions() && on_some_monitor(*saved->x, *saved->y)) {
        gtk_window_move(window, *saved->x, *saved->y);
    } else {
        saved->x.reset();
        saved->y.reset();
    }
    if (saved->maximized && config.maximizable) gtk_window_maximize(window);
    w.placement = *saved;
}

void GtkHost::save_placement(HostWindow& w) {
    if (w.placement_timer) {
        g_source_remove(w.placement_timer);
        w.placement_timer = 0;
    }
    if (w.config.placement_file.empty() || !w.config.resizable) return;
    // Nothing to tell a user who cannot act on it: the next run opens at the usual size.
    (void)write_window_placement(w.config.placement_file, w.placement);
}

// A moved or resized window is saved half a second after it changes (at most twice a second
// while it keeps moving), so that a run that ends without closing its windows still opens
// where the user left it.
void GtkHost::placement_changed(HostWindow& w) {
    if (w.config.placement_file.empty() || w.placement_timer) return;
    auto* binding = new Binding{this, w.label};
    w.placement_timer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, 500,
        +[](gpointer data) -> gboolean {
            auto* b = static_cast<Binding*>(data);
            if (HostWindow* window = b->host->window_of(b->label)) {
                window->placement_timer = 0;  // the source ends with this call
                save_placement(*window);
            }
            return G_SOURCE_REMOVE;
        },
        binding, [](gpointer data) { delete static_cast<Binding*>(data); });
}

// ---- signals -------------------------------------------------------------------------------

gboolean GtkHost::on_delete_event(GtkWidget*, GdkEvent*, Binding* b) {
    b->host->request_close(b->label);
    return TRUE;  // the window is destroyed by request_close or by the page
}

gboolean GtkHost::on_view_close(WebKitWebView*, Binding* b) {
    b->host->request_close(b->label);
    return TRUE;
}

gboolean GtkHost::on_window_state(GtkWidget*, GdkEventWindowState* event, Binding* b) {
    if (HostWindow* w = b->host->window_of(b->label)) {
        w->maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
        w->fullscreen = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        if (!w->fullscreen && w->placement.maximized != w->maximized) {
            w->placement.maximized = w->maximized;
            b->host->placement_changed(*w);
        }
    }
    return FALSE;
}

gboolean GtkHost::on_configure(GtkWidget* widget, GdkEventConfigure*, Binding* b) {
    HostWindow* w = b->host->window_of(b->label);
    if (!w) return FALSE;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &width, &height);
    if (!w->maximized && !w->fullscreen && gtk_widget_get_visible(widget)) {
        w->placement.width = width;
        w->placement.height = height;
        if (display_reports_positions()) {
            int x = 0, y = 0;
            gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
            w->placement.x = x;
            w->placement.y = y;
        }
        b->host->placement_changed(*w);
    }
    if (width != w->inner_width || height != w->inner_height) {
        w->inner_width = width;
        w->inner_height = height;
        std::string payload = "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
        b->host->deliver(b->label, "event", "eluvora://resized", b->label, payload, 0);
    }
    return FALSE;
}

static_assert(static_cast<int>(ResizeEdge::NorthWest) == GDK_WINDOW_EDGE_NORTH_WEST &&
              static_cast<int>(ResizeEdge::East) == GDK_WINDOW_EDGE_EAST &&
              static_cast<int>(ResizeEdge::SouthEast) == GDK_WINDOW_EDGE_SOUTH_EAST);

// No edges while maximized or full screen, as a framed window has none then.
ResizeEdge GtkHost::edge_under(const HostWindow& w, GtkWidget* view, double x, double y) {
    if (w.maximized || w.fullscreen) return ResizeEdge::None;
    return resize_edge_at(x, y, gtk_widget_get_allocated_width(view), gtk_widget_get_allocated_height(view));
}

// Over an edge the pointer takes the resize shape and the page does not see it; off the edges the
// page's own cursor comes back with its next move.
gboolean GtkHost::on_edge_motion(GtkWidget* view, GdkEventMotion* event, Binding* b) {
    HostWindow* w = b->host->window_of(b->label);
    if (!w) return FALSE;
    constexpr auto pressed = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
    // A drag that started in the page (a selection) stays the page's.
    ResizeEdge edge = (event->state & pressed) ? ResizeEdge::None : edge_under(*w, view, event->x, event->y);
    if (edge != w->edge) {
        GdkWindow* window = gtk_widget_get_window(view);
        if (edge == ResizeEdge::None) {
            gdk_window_set_cursor(window, nullptr);
        } else {
            GObjectPtr<GdkCursor> cursor(
                gdk_cursor_new_from_name(gtk_widget_get_display(view), std::string(resize_cursor_name(edge)).c_str()));
            gdk_window_set_cursor(window, cursor.get());
        }
        w->edge = edge;
    }
    return edge != ResizeEdge::None;
}

gboolean GtkHost::on_edge_press(GtkWidget* view, GdkEventButton* event, Binding* b) {
    HostWindow* w = b->host->window_of(b->label);
    if (!w || event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    ResizeEdge edge = edge_under(*w, view, event->x, event->y);
    if (edge == ResizeEdge::None) return FALSE;
    gtk_window_begin_resize_drag(GTK_WINDOW(w->window), static_cast<GdkWindowEdge>(edge), static_cast<gint>(event->button),
                                 static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
    return TRUE;
}

void GtkHost::on_load_changed(WebKitWebView*, WebKitLoadEvent event, Binding* b) {
    GtkHost* host = b->host;
    if (event == WEBKIT_LOAD_STARTED) {
        host->forget_channels(b->label);
        if (HostWindow* w = host->window_of(b->label)) {
            w->intercept_close = false;
            w->load_started = true;
        }
        host->start_waiting_loads(b->label);
    }
    if (!host->m_options.hooks.page_load) return;
    if (event == WEBKIT_LOAD_STARTED) host->m_options.hooks.page_load(b->label, LoadPhase::Started);
    if (event == WEBKIT_LOAD_FINISHED) host->m_options.hooks.page_load(b->label, LoadPhase::Finished);
}

gboolean GtkHost::on_load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError*, Binding* b) {
    b->host->start_waiting_loads(b->label);
    // A refused navigation leaves the page as it was, without an error page.
    return !has_page_scheme(uri);
}

// The page's process ended under it: say so on standard error (what the page held is gone with
// it) and load the page again.
void GtkHost::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, Binding*) {
    const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "crashed"
                      : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                            : "was ended";
    g_printerr("eluvora: the page's web process %s; loading the page again\n", why);
    webkit_web_view_reload(view);
}

gboolean GtkHost::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   Binding* b) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        auto* navigation = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
        if (uri && opener_url_allowed(uri) && host_command_allowed("opener.open_url", b->label)) {
            GError* error = nullptr;
            (void)g_app_info_launch_default_for_uri(uri, nullptr, &error);
            GErrorPtr failure(error);  // a link the system cannot open has nobody to tell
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
        // Decided before the request is sent, for the top frame and every subframe alike
        // (WebKit does not say which frame navigates): the application's pages, empty
        // documents and the origins the application embeds. The response check above
        // then keeps the top frame on the application's pages.
        auto* navigation = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
        const auto& hooks = b->host->m_options.hooks;
        auto origins = hooks.frame_origins ? hooks.frame_origins() : std::vector<std::string>();
        if (!uri || !navigation_allowed(uri, origins)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace eluvora::host::gtk
