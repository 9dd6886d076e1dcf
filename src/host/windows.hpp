// What the rest of the program may ask of the desktop host, without any toolkit header:
// windows looked up by label, events to pages, progress channels, the main-thread queue.
// Every method may be called from any thread; window work is carried out on the main thread
// (the call waits for it when it returns a result). The GTK/WebKit backend and the headless
// test backend both implement this interface.
#pragma once

#include "support/result.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::host {

// One top-level window to create: a page of the program in a web view.
struct WindowConfig {
    std::string label;
    std::string title;
    std::string page;  // path of an embedded page, "index.html" or "index.html#/notes/3"
    int width = 800;
    int height = 600;
    std::optional<int> min_width;
    std::optional<int> min_height;
    bool resizable = true;
    bool maximizable = true;
    bool centered = false;
    bool visible = true;
    bool decorations = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool focus = true;
    // Where the window's size, position and maximized state are kept between runs; empty: the
    // window always opens at its configured size.
    std::filesystem::path placement_file;
    // The label of a window whose web process this window's page shares when that window exists
    // as it is made; empty: a process of its own. Each web process costs its start (loading the
    // web engine's libraries) in time and processor. The page's first load waits until that
    // window's page has started loading (see create_window in gtk_windows.cpp).
    std::string shares_process_with;
};

// A stream of messages from one running command back to the page that passed the channel.
// Messages arrive in the order they are sent.
class Channel {
public:
    virtual ~Channel() = default;
    virtual void send(std::string json_text) = 0;
};

class Windows {
public:
    virtual ~Windows() = default;

    virtual bool exists(const std::string& label) = 0;
    virtual std::vector<std::string> labels() = 0;
    // Creates the window; fails with the host's sentence when the label is taken.
    virtual Status create(const WindowConfig& config) = 0;
    virtual Status show(const std::string& label) = 0;
    virtual Status hide(const std::string& label) = 0;
    virtual Status focus(const std::string& label) = 0;
    virtual Status unminimize(const std::string& label) = 0;
    // A normal close request: the window-event hook sees it and may prevent it.
    virtual Status close(const std::string& label) = 0;
    virtual Status set_size(const std::string& label, int width, int height) = 0;
    virtual Status center(const std::string& label) = 0;
    virtual std::optional<bool> is_visible(const std::string& label) = 0;
    // Loads the window's own page again from its start (a page that never loaded, or one whose
    // load was lost, gets a new one).
    virtual Status reload_page(const std::string& label) = 0;
    // Draws the system's frame (title bar and close button) around the window, or takes it away.
    virtual Status set_decorated(const std::string& label, bool decorated) = 0;

    // Sends a named event with a JSON payload (compact text) to one window's listeners,
    // or to every window.
    virtual void emit_to(const std::string& label, const std::string& event, const std::string& payload_json) = 0;
    virtual void emit_all(const std::string& event, const std::string& payload_json) = 0;

    // Ends the window event loop with this exit code.
    virtual void exit(int code) = 0;

    // Runs work on the main thread (queued; returns at once).
    virtual void post_to_main(std::function<void()> work) = 0;
};

}  // namespace eluvora::host
