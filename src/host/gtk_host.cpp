// The GTK backend's core: the web context with its schemes, the event loop, and the queue that
// carries work from other threads onto the main thread.
#include "host/gtk_host.hpp"

#include "support/fatal.hpp"

#include <thread>

namespace eluvora::host {

namespace gtk {

bool has_page_scheme(const char* uri) {
    return uri && g_str_has_prefix(uri, "eluvora://localhost/");
}

GtkHost::GtkHost(HostOptions options)
    : m_options(std::move(options)), m_main_thread(std::this_thread::get_id()), m_context(webkit_web_context_new()) {
    register_schemes();
    if (m_options.automation) allow_automation();
}

int GtkHost::run(const std::vector<WindowConfig>& initial_windows) {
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

void GtkHost::exit(int code) {
    post_or_run([this, code] {
        if (!m_exit_code) {
            m_exit_code = code;
            for (auto& [label, window] : m_windows) save_placement(window);
        }
        if (m_loop_running && !m_quit_requested) {
            m_quit_requested = true;
            gtk_main_quit();
        }
    });
}

void GtkHost::post_to_main(std::function<void()> work) {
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

void GtkHost::post_or_run(std::function<void()> work) {
    if (std::this_thread::get_id() == m_main_thread) {
        work();
    } else {
        post_to_main(std::move(work));
    }
}

gboolean GtkHost::drain_queue(gpointer data) {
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

// The web view's first page load asks the session bus where the accessibility bus is, and waits
// for the answer on the main thread. Where neither bus runs yet (a session without a desktop, or
// the first program of one), the session bus starts the accessibility bus's launcher, which can
// take most of a second. Asking the same question early, without waiting for the answer, lets
// that start run beside the toolkit's and the windows' set-up; the web view's own question then
// finds the launcher running. The connection is made here, on the main thread, before the
// toolkit starts: GLib's type system deadlocks when one thread registers types (as a first
// connection does) while another initialises classes (as the toolkit and the web context do).
// Only the bus's own worker thread then carries the question; its answer is dropped on the main
// loop. The connection is kept: it is the process's shared session bus.
void warm_accessibility_bus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return;  // no session bus: the web view finds none either
    g_dbus_connection_call(
        bus, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr, G_VARIANT_TYPE("(s)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer) {
            GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (answer) g_variant_unref(answer);
        },
        nullptr);
}

}  // namespace gtk

std::unique_ptr<DesktopHost> create_desktop_host(HostOptions options, int& argc, char**& argv) {
    gtk::warm_accessibility_bus();
    g_set_prgname(options.app_name.c_str());
    if (!gtk_init_check(&argc, &argv)) fail_fast("The application host failed to run: no display is available");
    return std::make_unique<gtk::GtkHost>(std::move(options));
}

}  // namespace eluvora::host
