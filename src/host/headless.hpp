// The headless backend of the host: windows are records, events and exits are captured, and
// the main-thread queue is drained by the test. Close requests and destruction go through the
// window-event hook exactly as in the GTK backend, so start-up and window rules are tested
// without a display.
#pragma once

#include "host/hooks.hpp"
#include "host/windows.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

namespace eluvora::host {

class HeadlessWindows final : public Windows {
public:
    struct Record {
        WindowConfig config;
        bool visible = false;
        bool minimized = false;
        int width = 0;
        int height = 0;
        int centered = 0;    // times centred
        int focused = 0;     // times focused
        int page_loads = 1;  // loads of its page, the first one included
        bool decorated = false;
    };
    struct SentEvent {
        std::string target;  // a label, or "*" for every window
        std::string event;
        std::string payload;
    };

    void set_window_event_hook(std::function<void(const std::string&, WindowEvent)> hook) { m_hook = std::move(hook); }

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
    void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) override;
    void emit_all(const std::string& event, const std::string& payload_json) override;
    void exit(int code) override;
    void post_to_main(std::function<void()> work) override;

    // Destroys without a close request (the host's destroy).
    Status destroy(const std::string& label);
    void minimize(const std::string& label);

    std::optional<Record> window(const std::string& label);
    std::vector<SentEvent> events();
    void clear_events();
    std::optional<int> exit_code();
    // Runs queued main-thread work until the queue is empty; returns how many ran.
    std::size_t run_pending();
    // Waits until work is queued (or the time passes); true when some is.
    bool wait_for_work(std::chrono::milliseconds timeout);

private:
    Status missing(const std::string& label) const;

    std::mutex m_mutex;
    std::condition_variable m_work_ready;
    std::map<std::string, Record> m_windows;
    std::vector<SentEvent> m_events;
    std::optional<int> m_exit_code;
    std::deque<std::function<void()>> m_queue;
    std::function<void(const std::string&, WindowEvent)> m_hook;
};

}  // namespace eluvora::host
