// WebDriver sessions of the GTK backend (--automation): the session learns the application's
// name and version, its first browsing context is the window "main", and each new one it asks
// for is a window of its own on a blank test page.
#include "host/gtk_host.hpp"

#include <cstdio>

namespace eluvora::host::gtk {

void GtkHost::allow_automation() {
    webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
    g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(&GtkHost::on_automation_started), this);
}

void GtkHost::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, GtkHost* host) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, host->m_options.app_name.c_str());
    unsigned major = 0, minor = 0, micro = 0;
    std::sscanf(host->m_options.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
    webkit_application_info_set_version(info, major, minor, micro);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&GtkHost::on_create_web_view), host);
}

WebKitWebView* GtkHost::on_create_web_view(WebKitAutomationSession*, GtkHost* host) {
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

}  // namespace eluvora::host::gtk
