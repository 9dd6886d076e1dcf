// The desktop host: GTK 3 windows, each holding one WebKitGTK web view with its own content
// manager, pages from the "eluvora" scheme, media from "eluvora-asset", the page bridge and
// its command channel. This header is toolkit-free; the backend lives in gtk_host.cpp.
//
// Threading: run() and every hook run on the main thread. The Windows interface may be used
// from any thread: its calls are carried out on the main thread (waiting for the result when
// there is one). Command replies, events and channel messages are delivered on the main thread
// in the order they were posted.
#pragma once

#include "host/hooks.hpp"
#include "host/windows.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace eluvora::host {

class Uploads;

struct HostOptions {
    std::string app_name = "eluvora";
    std::string version;
    std::string data_dir;       // the asset scheme serves "<data_dir>/media/**"
    std::string downloads_dir;  // the opener's path scope
    bool automation = false;    // allow WebDriver sessions (--automation)
    // Automation only: a folder of the embedded files every window's page is taken from
    // ("__test/" makes "index.html" load "/__test/index.html"), so end-to-end tests drive the
    // host with their own pages.
    std::string page_root;
    Hooks hooks;
    // Receives the bodies sent to "eluvora://localhost/upload/<token>"; none: such requests
    // are refused.
    Uploads* uploads = nullptr;
    // The commands that take an upload, each with the most bytes it takes; a page asks the host
    // for an upload for one of them ("upload.begin").
    std::map<std::string, std::uint64_t> upload_limits;
};

class DesktopHost {
public:
    virtual ~DesktopHost() = default;
    virtual Windows& windows() = 0;
    // Creates the windows, runs setup, then the event loop until exit() or the last window
    // closes; answers the exit code.
    virtual int run(const std::vector<WindowConfig>& initial_windows) = 0;
};

// Initialises GTK (fail-fast without a display).
std::unique_ptr<DesktopHost> create_desktop_host(HostOptions options, int& argc, char**& argv);

}  // namespace eluvora::host
