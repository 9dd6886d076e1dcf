// The start-up status the splash window follows, the six start-up commands, and the two hooks
// (window events, page loads) that keep the splash and main windows in step. Everything here
// runs on the main thread; the status lock is never held while a window is touched.
#pragma once

#include "host/hooks.hpp"
#include "host/windows.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

namespace eluvora::startup {

enum class StartupStage { Starting, Library, Study, Workspace, Ready, Failed };

std::string_view stage_name(StartupStage stage);
// A stage name in lower case, or an object with one such key and a null value.
Result<StartupStage> read_startup_stage(const json::Value& value);

struct StartupStatus {
    StartupStage stage = StartupStage::Starting;
    bool preview = false;
    bool complete = false;
};

bool operator==(const StartupStatus& a, const StartupStatus& b);
// {"stage":"library","preview":false,"complete":false}
std::string serialize(const StartupStatus& status);

class StartupState {
public:
    explicit StartupState(bool preview) { m_status.preview = preview; }

    StartupStatus status() const;
    // Applies change to the status under the lock and returns the copy taken there.
    template <typename F>
    StartupStatus update(F&& change) {
        std::lock_guard lock(m_mutex);
        change(m_status);
        return m_status;
    }

    bool main_window_shown() const { return m_main_window_shown.load(); }
    void mark_main_window_shown() { m_main_window_shown.store(true); }

    // Whether the main window's page has reported a stage or finished start-up: a page that never
    // did is loaded again when the user opens the app from the splash.
    bool main_page_reported() const { return m_main_page_reported.load(); }
    void mark_main_page_reported() { m_main_page_reported.store(true); }
    // The main window drawn with the system's frame while its page is loaded again, so that it
    // can be closed before (or without) the page's own title bar; true until the page reports.
    bool main_framed() const { return m_main_framed.load(); }
    void set_main_framed(bool framed) { m_main_framed.store(framed); }

private:
    mutable std::mutex m_mutex;
    StartupStatus m_status;
    std::atomic<bool> m_main_window_shown{false};
    std::atomic<bool> m_main_page_reported{false};
    std::atomic<bool> m_main_framed{false};
};

// True when argv holds "--preview-splash" exactly.
bool has_preview_flag(int argc, char** argv);

inline constexpr std::string_view NOTE_WINDOW_PREFIX = "note-editor-";
bool is_note_window(std::string_view label);

// The splash window as the configuration and the preview create it.
host::WindowConfig splash_window_config();
host::WindowConfig main_window_config();

StartupStatus get_startup_state(const StartupState& state);
Status set_startup_stage(host::Windows& windows, StartupState& state, const std::string& caller, StartupStage stage);
Status finish_startup(host::Windows& windows, StartupState& state, const std::string& caller, bool failed);
Status preview_startup_screen(host::Windows& windows, StartupState& state, const std::string& caller);
Status open_app_from_splash(host::Windows& windows, StartupState& state, const std::string& caller);
Status cancel_startup(host::Windows& windows, StartupState& state, const std::string& caller);
Status show_main_window(host::Windows& windows, StartupState& state);

void handle_window_event(host::Windows& windows, StartupState& state, const std::string& label, host::WindowEvent event);
void handle_page_load(host::Windows& windows, const std::string& label, host::LoadPhase phase);

}  // namespace eluvora::startup
