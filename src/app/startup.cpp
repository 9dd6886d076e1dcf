// Start-up status, the splash hand-over and the window rules around it.
#include "app/startup.hpp"

#include <cstring>

namespace eluvora::startup {

namespace {

constexpr std::string_view STAGE_NAMES[] = {"starting", "library", "study", "workspace", "ready", "failed"};

Result<StartupStage> stage_from_name(const json::Value& value, std::string_view name) {
    for (std::size_t i = 0; i < std::size(STAGE_NAMES); ++i) {
        if (STAGE_NAMES[i] == name) return static_cast<StartupStage>(i);
    }
    return json::error_at(value, "unknown variant `" + json::shown_text(name) +
                                     "`, expected one of `starting`, `library`, `study`, `workspace`, `ready`, `failed`");
}

const std::string splash_label = "splash";
const std::string main_label = "main";

// The main window's page has reported: a frame drawn while it was loaded again goes, as the page
// draws its own title bar.
void main_page_reported(host::Windows& windows, StartupState& state) {
    state.mark_main_page_reported();
    if (state.main_framed() && windows.exists(main_label)) {
        (void)windows.set_decorated(main_label, false);
        state.set_main_framed(false);
    }
}

// Sends the status to the splash page when a splash window exists.
Status send_progress(host::Windows& windows, const StartupStatus& status) {
    if (!windows.exists(splash_label)) return ok();
    windows.emit_all("startup-progress", serialize(status));
    return ok();
}

}  // namespace

std::string_view stage_name(StartupStage stage) { return STAGE_NAMES[static_cast<std::size_t>(stage)]; }

Result<StartupStage> read_startup_stage(const json::Value& value) {
    if (value.is_string()) return stage_from_name(value, value.text);
    if (value.is_object()) {
        if (value.members.size() != 1) return json::invalid_value(value, "map with a single key");
        const auto& [key, inner] = value.members.front();
        auto stage = TRY(stage_from_name(value, key));
        if (!inner.is_null()) return json::invalid_type(inner, "unit variant");
        return stage;
    }
    return json::invalid_type(value, "string or map");
}

bool operator==(const StartupStatus& a, const StartupStatus& b) {
    return a.stage == b.stage && a.preview == b.preview && a.complete == b.complete;
}

std::string serialize(const StartupStatus& status) {
    json::Writer w;
    w.begin_object();
    w.key("stage").string(stage_name(status.stage));
    w.key("preview").boolean(status.preview);
    w.key("complete").boolean(status.complete);
    w.end_object();
    return w.take();
}

StartupStatus StartupState::status() const {
    std::lock_guard lock(m_mutex);
    return m_status;
}

bool has_preview_flag(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--preview-splash") == 0) return true;
    }
    return false;
}

bool is_note_window(std::string_view label) { return label.starts_with(NOTE_WINDOW_PREFIX); }

host::WindowConfig main_window_config() {
    host::WindowConfig config;
    config.label = main_label;
    config.title = "Eluvora";
    config.page = "index.html";
    config.width = 800;
    config.height = 600;
    config.resizable = true;
    config.maximizable = true;
    config.centered = false;
    config.visible = false;
    config.decorations = false;
    return config;
}

host::WindowConfig splash_window_config() {
    host::WindowConfig config;
    config.label = splash_label;
    config.title = "Starting Eluvora";
    config.page = "splash.html";
    config.width = 720;
    config.height = 440;
    config.centered = true;
    config.resizable = false;
    config.maximizable = false;
    config.transparent = true;
    config.decorations = false;
    config.always_on_top = true;
    config.skip_taskbar = true;
    config.visible = true;
    // A small page beside the main window's: a web process of its own would be started while
    // the main window's starts, on the same processors, only to be ended when start-up is done.
    config.shares_process_with = main_label;
    return config;
}

StartupStatus get_startup_state(const StartupState& state) { return state.status(); }

Status set_startup_stage(host::Windows& windows, StartupState& state, const std::string& caller, StartupStage stage) {
    if (caller != main_label) return fail("Only the main window can report startup progress.");
    main_page_reported(windows, state);
    bool ignored = false;
    StartupStatus copy = state.update([&](StartupStatus& status) {
        if (status.complete) {
            ignored = true;
            return;
        }
        status.stage = stage;
    });
    if (ignored) return ok();
    return send_progress(windows, copy);
}

Status finish_startup(host::Windows& windows, StartupState& state, const std::string& caller, bool failed) {
    if (caller != main_label) return fail("Only the main window can finish startup.");
    main_page_reported(windows, state);
    StartupStatus copy = state.update([&](StartupStatus& status) {
        status.stage = failed ? StartupStage::Failed : StartupStage::Ready;
        status.complete = true;
    });
    TRY(send_progress(windows, copy));
    if (!copy.preview) TRY(show_main_window(windows, state));
    return ok();
}

Status show_main_window(host::Windows& windows, StartupState& state) {
    if (!windows.exists(main_label)) return fail("The app window is unavailable.");
    TRY(windows.show(main_label));
    // Set before the splash closes: its close request ends the program while this is false.
    state.mark_main_window_shown();
    if (windows.exists(splash_label)) TRY(windows.close(splash_label));
    TRY(windows.focus(main_label));
    return ok();
}

Status open_app_from_splash(host::Windows& windows, StartupState& state, const std::string& caller) {
    if (caller != splash_label) return fail("This action belongs to the startup window.");
    // A main page that never reported is loaded again (its first load may have been lost with
    // its web process, leaving it blank), and the window gets the system's frame until the page
    // reports, so that a page that does not come back still leaves a window that can be closed.
    if (!state.main_page_reported() && windows.exists(main_label)) {
        (void)windows.reload_page(main_label);
        if (windows.set_decorated(main_label, true).ok()) state.set_main_framed(true);
    }
    return show_main_window(windows, state);
}

Status cancel_startup(host::Windows& windows, StartupState& state, const std::string& caller) {
    if (caller != splash_label) return fail("This action belongs to the startup window.");
    if (state.main_window_shown()) {
        TRY(windows.close(caller));
    } else {
        windows.exit(0);
    }
    return ok();
}

Status preview_startup_screen(host::Windows& windows, StartupState& state, const std::string& caller) {
    if (caller != main_label || !state.main_window_shown()) {
        return fail("Open the app before previewing its startup screen.");
    }
    if (windows.exists(splash_label)) return windows.focus(splash_label);
    state.update([](StartupStatus& status) {
        status.preview = true;
        status.complete = true;
        status.stage = StartupStage::Ready;
    });
    return windows.create(splash_window_config());
}

void handle_window_event(host::Windows& windows, StartupState& state, const std::string& label, host::WindowEvent event) {
    if (is_note_window(label) && event == host::WindowEvent::Destroyed) {
        windows.emit_to(main_label, "note-window-closed", "null");
        return;
    }
    if (label == splash_label && event == host::WindowEvent::CloseRequested) {
        if (!state.main_window_shown()) windows.exit(0);
    }
}

void handle_page_load(host::Windows& windows, const std::string& label, host::LoadPhase phase) {
    if (label != splash_label || phase != host::LoadPhase::Finished) return;
    // Each step runs even when the one before failed.
    (void)windows.set_size(label, 720, 440);
    (void)windows.center(label);
    (void)windows.focus(label);
}

}  // namespace eluvora::startup
