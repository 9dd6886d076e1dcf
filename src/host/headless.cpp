// Windows as records.
#include "host/headless.hpp"

#include <condition_variable>

namespace eluvora::host {

// Takes no lock itself, so destroy and the record macro can return it while they hold the
// non-recursive m_mutex.
Status HeadlessWindows::missing(const std::string& label) const {
    return fail("window not found: " + label);
}

bool HeadlessWindows::exists(const std::string& label) {
    std::lock_guard lock(m_mutex);
    return m_windows.contains(label);
}

// Labels come back sorted by text, because the map is ordered by key, not in the order of
// creation.
std::vector<std::string> HeadlessWindows::labels() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    for (const auto& [label, record] : m_windows) out.push_back(label);
    return out;
}

Status HeadlessWindows::create(const WindowConfig& config) {
    std::lock_guard lock(m_mutex);
    // The check and the insertion below share one lock, so two threads cannot both create the same
    // label; a duplicate leaves the existing record as it was.
    if (m_windows.contains(config.label)) return fail("a window with label `" + config.label + "` already exists");
    Record record;
    record.config = config;
    record.visible = config.visible;
    record.width = config.width;
    record.height = config.height;
    record.centered = config.centered ? 1 : 0;
    // Focus counts only for a window that starts visible: with focus set but visible false, the
    // counter starts at 0, and later calls to focus add to it.
    record.focused = config.visible && config.focus ? 1 : 0;
    record.decorated = config.decorations;
    m_windows.emplace(config.label, record);
    return ok();
}

// Expands inside the calling method: the lock lasts until that method returns, an unknown label
// returns early with a failure, and record refers to the map's own entry, so edits land in place.
// It belongs once, at the top of a method returning Status.
#define HEADLESS_RECORD(label)                          \
    std::lock_guard lock(m_mutex);                      \
    auto it = m_windows.find(label);                    \
    if (it == m_windows.end()) return missing(label);   \
    Record& record = it->second

Status HeadlessWindows::show(const std::string& label) {
    HEADLESS_RECORD(label);
    record.visible = true;
    return ok();
}

Status HeadlessWindows::hide(const std::string& label) {
    HEADLESS_RECORD(label);
    record.visible = false;
    return ok();
}

Status HeadlessWindows::focus(const std::string& label) {
    HEADLESS_RECORD(label);
    ++record.focused;
    return ok();
}

Status HeadlessWindows::unminimize(const std::string& label) {
    HEADLESS_RECORD(label);
    record.minimized = false;
    return ok();
}

Status HeadlessWindows::set_size(const std::string& label, int width, int height) {
    HEADLESS_RECORD(label);
    record.width = width;
    record.height = height;
    return ok();
}

Status HeadlessWindows::center(const std::string& label) {
    HEADLESS_RECORD(label);
    ++record.centered;
    return ok();
}

Status HeadlessWindows::reload_page(const std::string& label) {
    HEADLESS_RECORD(label);
    ++record.page_loads;
    return ok();
}

Status HeadlessWindows::set_decorated(const std::string& label, bool decorated) {
    HEADLESS_RECORD(label);
    record.decorated = decorated;
    return ok();
}

#undef HEADLESS_RECORD

// An unknown label is ignored. The visible flag is left alone, so is_visible still answers true
// for a shown window after this.
void HeadlessWindows::minimize(const std::string& label) {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(label);
    if (it != m_windows.end()) it->second.minimized = true;
}

std::optional<bool> HeadlessWindows::is_visible(const std::string& label) {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return std::nullopt;
    return it->second.visible;
}

Status HeadlessWindows::close(const std::string& label) {
    if (!exists(label)) return missing(label);
    // Called without the lock, so the hook may call back into this class. It returns nothing and
    // so cannot veto the destruction that follows.
    if (m_hook) m_hook(label, WindowEvent::CloseRequested);
    return destroy(label);
}

Status HeadlessWindows::destroy(const std::string& label) {
    bool last = false;
    {
        // Erasing and the check for the last window happen under one lock, which must end before
        // the hook and exit run: exit locks m_mutex again and would deadlock.
        std::lock_guard lock(m_mutex);
        if (m_windows.erase(label) == 0) return missing(label);
        last = m_windows.empty();
    }
    if (m_hook) m_hook(label, WindowEvent::Destroyed);
    if (last) exit(0);
    return ok();
}

// The label is not looked up, so an event for a window that does not exist is recorded too.
void HeadlessWindows::emit_to(const std::string& label, const std::string& event, const std::string& payload_json) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({label, event, payload_json});
}

void HeadlessWindows::emit_all(const std::string& event, const std::string& payload_json) {
    std::lock_guard lock(m_mutex);
    m_events.push_back({"*", event, payload_json});
}

void HeadlessWindows::exit(int code) {
    std::lock_guard lock(m_mutex);
    // The first code wins: after exit(3), the exit(0) that follows the last window's destruction
    // leaves 3 in place.
    if (!m_exit_code) m_exit_code = code;
}

void HeadlessWindows::post_to_main(std::function<void()> work) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    // Notified after unlocking, so a woken waiter need not block on a mutex still held here.
    m_work_ready.notify_all();
}

std::optional<HeadlessWindows::Record> HeadlessWindows::window(const std::string& label) {
    std::lock_guard lock(m_mutex);
    auto it = m_windows.find(label);
    if (it == m_windows.end()) return std::nullopt;
    return it->second;
}

std::vector<HeadlessWindows::SentEvent> HeadlessWindows::events() {
    std::lock_guard lock(m_mutex);
    return m_events;
}

void HeadlessWindows::clear_events() {
    std::lock_guard lock(m_mutex);
    m_events.clear();
}

std::optional<int> HeadlessWindows::exit_code() {
    std::lock_guard lock(m_mutex);
    return m_exit_code;
}

// Work queued by running work is run and counted too: with two items queued, the first of which
// posts another, the answer is 3.
std::size_t HeadlessWindows::run_pending() {
    std::size_t count = 0;
    while (true) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty()) return count;
            // Moved out so that the lock is free while the work runs; the work may then call
            // post_to_main itself.
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
        ++count;
    }
}

bool HeadlessWindows::wait_for_work(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    // The queue is tested before waiting and after each wake-up, so work queued earlier answers
    // true at once. Nothing is removed; run_pending does that.
    return m_work_ready.wait_for(lock, timeout, [&] { return !m_queue.empty(); });
}

}  // namespace eluvora::host
