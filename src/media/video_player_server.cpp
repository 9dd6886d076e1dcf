// Video pages on the loopback address.
#include "media/video_player_server.hpp"

#include "support/fatal.hpp"
#include "support/json.hpp"
#include "support/os_error.hpp"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <strings.h>
#include <system_error>
#include <thread>

namespace eluvora::video_player {

namespace {

// One fixed template; VIDEO_ID stands where the id goes. The referrer names this application:
// "https://org.eluvora.desktop", percent-encoded.
constexpr std::string_view PAGE_TEMPLATE =
    "<!doctype html><html><head><meta charset=\"utf-8\">"
    "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">"
    "<meta name=\"referrer\" content=\"strict-origin-when-cross-origin\">"
    "<style>html, body, iframe { width: 100%; height: 100%; margin: 0; border: 0; display: block; background: black }</style>"
    "</head><body><iframe title=\"YouTube\" "
    "src=\"https://www.youtube-nocookie.com/embed/VIDEO_ID?autoplay=1&amp;rel=0&amp;widget_referrer=https%3A%2F%2Forg.eluvora.desktop\" "
    "allow=\"autoplay; encrypted-media; picture-in-picture; fullscreen\" "
    "referrerpolicy=\"strict-origin-when-cross-origin\" allowfullscreen></iframe></body></html>";

// Separates the two kinds of page: a path under this prefix is checked against the one selected
// video, and other paths against the catalog. The URL given out and the id cut from a request both
// use this constant, so they stay in step.
constexpr std::string_view CORVANE_PREFIX = "/corvane/";

// The rest of the path must equal an id exactly, so "/corvane/" plus the selected id passes, but
// the same path with "?x=1" behind it does not. Without a selection, no path under the prefix
// passes. Shared locks let lookups run side by side and wait only while an id or the catalog is
// being replaced.
bool path_allowed(std::string_view target, CatalogIds& catalog, SelectedVideo& selected) {
    if (target.size() >= CORVANE_PREFIX.size() && target.starts_with(CORVANE_PREFIX)) {
        std::string_view id = target.substr(CORVANE_PREFIX.size());
        std::shared_lock lock(selected.lock);
        return selected.id && *selected.id == id;
    }
    std::string id(target.starts_with('/') ? target.substr(1) : std::string_view());
    std::shared_lock lock(catalog.lock);
    return catalog.ids.contains(id);
}

}  // namespace

// None of the accepted characters has a special meaning in HTML or in a URL path, which is why a
// checked id can be put into the page and the address without escaping.
bool is_valid_video_id(std::string_view id) {
    if (id.size() != 11) return false;
    for (unsigned char c : id) {
        bool fits = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!fits) return false;
    }
    return true;
}

std::string render_video_page(std::string_view id) {
    std::string page(PAGE_TEMPLATE);
    // The search goes on behind the inserted id. An id may itself contain the marker, as
    // "VIDEO_ID123" does with its 11 characters, and searching from the same place again would
    // never end.
    for (std::size_t at = page.find("VIDEO_ID"); at != std::string::npos; at = page.find("VIDEO_ID", at + id.size())) {
        page.replace(at, 8, id);
    }
    return page;
}

// Must match the page template: the inline style block needs 'unsafe-inline', and the player frame
// needs the embed origin. Anything else the template might load, such as a script, is blocked by
// default-src until it is listed here.
std::string video_page_policy() {
    return "default-src 'none'; style-src 'unsafe-inline'; frame-src " + std::string(EMBED_ORIGIN);
}

std::string_view bundled_video_catalog() { return "[]"; }

// Checks the form of the JSON only: each entry is read as a "Video" record with a string id.
// Whether an id looks like a video id is not tested here.
Result<std::vector<std::string>> read_video_catalog_ids(std::string_view text) {
    auto value = TRY(json::parse(text));
    static const json::RecordShape shape{"Video", {"id"}};
    return json::read_list<std::string>(value, [](const json::Value& entry) -> Result<std::string> {
        auto fields = TRY(json::Fields::read(entry, shape));
        return json::required_field(fields, "id", json::read_string);
    });
}

// A page needs three things at once: an allowed path, the method GET and a Host header equal to
// the server's own address and port. A request that reached the loopback port under another host
// name therefore gets no page. In all other cases the response is returned as it was constructed.
VideoResponse answer_video_request(const VideoRequest& request, std::string_view host_value, CatalogIds& catalog,
                                   SelectedVideo& selected) {
    std::string_view target = request.target;
    bool allowed = path_allowed(target, catalog, selected);
    bool host_ok = false;
    for (const auto& [name, value] : request.headers) {
        // The header name may be in any case, but the value must match in full, port included.
        if (strcasecmp(name.c_str(), "Host") == 0 && value == host_value) host_ok = true;
    }
    VideoResponse response;
    if (allowed && host_ok && request.method == "GET") {
        // path_allowed has already matched everything behind the slash or the prefix, so what is
        // cut out here is the bare id with no query attached.
        std::string_view id = target.starts_with(CORVANE_PREFIX) ? target.substr(CORVANE_PREFIX.size()) : target.substr(1);
        response.status = 200;
        response.body = render_video_page(id);
    }
    return response;
}

// Opens no socket and starts no thread; that waits for the first call of origin. Repeated ids
// collapse in the set.
VideoPlayerServer::VideoPlayerServer(std::vector<std::string> catalog_ids, ServingLimits limits)
    : m_catalog(std::make_shared<CatalogIds>()), m_corvane(std::make_shared<SelectedVideo>()), m_limits(limits) {
    for (auto& id : catalog_ids) m_catalog->ids.insert(std::move(id));
}

// The page thread uses the listener through a plain pointer, so it must have ended before the
// members are destroyed. Stopping the listener makes next_request return nothing, which ends the
// thread's loop and lets the join finish.
VideoPlayerServer::~VideoPlayerServer() {
    if (m_listener) m_listener->stop();
    if (m_thread.joinable()) m_thread.join();
}

namespace {

// The whole answer, as the listener sends it. A refusal carries no header of its own beyond the
// message's length (and, when the connection ends with it, "Connection: close").
std::string response_text(const VideoResponse& answer, bool close) {
    std::string text = answer.status == 200 ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n";
    if (answer.status == 200) {
        text += "Content-Type: text/html; charset=utf-8\r\n";
        text += "Content-Security-Policy: " + video_page_policy() + "\r\n";
    }
    // On a connection that stays open, the length is the only sign of where the body ends. size()
    // counts bytes, as the header requires.
    text += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
    if (close) text += "Connection: close\r\n";
    text += "\r\n";
    text += answer.body;
    return text;
}

// The "video-player" thread: one request at a time, in the order they came, until the listener
// stops (it never does in the program; a failure to accept ends it for good).
void serve_video_pages(PageListener& listener, const std::string& host_value, CatalogIds& catalog, SelectedVideo& selected) {
    while (auto request = listener.next_request()) {
        VideoResponse answer;
        if (request->well_formed) {
            answer = answer_video_request(VideoRequest{request->method, request->target, request->headers}, host_value,
                                          catalog, selected);
        }
        // After a request that could not be read, it is not known where the next one would begin,
        // so the connection cannot be used again.
        bool close = !request->well_formed || !request->keep_alive;
        listener.answer(request->connection, response_text(answer, close), close);
    }
}

}  // namespace

// Starts the server on the first call and returns the same address afterwards. The lock is held
// throughout, so callers arriving together wait for one start instead of making two. m_origin is
// set last; after an error it is still empty and the next call tries again.
Result<std::string> VideoPlayerServer::origin() {
    std::lock_guard lock(m_origin_lock);
    if (m_origin) return *m_origin;

    auto listener = TRY(PageListener::bind_loopback(m_limits));
    std::string host_value = "127.0.0.1:" + std::to_string(listener->port());
    TRY(listener->start());
    // Moving the unique_ptr into m_listener later does not move the listener itself, so this
    // pointer stays valid for the thread.
    PageListener* raw = listener.get();
    // The thread shares these two objects with the server, so a later catalog or selection takes
    // effect without a restart.
    auto catalog = m_catalog;
    auto corvane = m_corvane;
    try {
        m_thread = std::thread([raw, host_value, catalog, corvane] {
            pthread_setname_np(pthread_self(), "video-player");
            serve_video_pages(*raw, host_value, *catalog, *corvane);
        });
    } catch (const std::system_error& error) {
        // The listener is still owned by the local pointer here; leaving the function destroys it,
        // which stops and joins its thread.
        return fail(os_error_text(error.code()));
    }
    m_listener = std::move(listener);
    m_origin = "http://" + host_value;
    return *m_origin;
}

// Never starts the server. It takes the same lock as origin, so a call made during the start waits
// for its outcome.
std::optional<std::string> VideoPlayerServer::started_origin() {
    std::lock_guard lock(m_origin_lock);
    return m_origin;
}

void VideoPlayerServer::replace_catalog(std::unordered_set<std::string> ids) {
    // Declared outside the locked block so that the replaced ids are freed after the lock is
    // released, and requests do not wait for that.
    std::unordered_set<std::string> old;
    {
        std::unique_lock lock(m_catalog->lock);
        old.swap(m_catalog->ids);
        m_catalog->ids.swap(ids);
    }
}

// There is one selection at a time: choosing another video makes the earlier address stop working.
void VideoPlayerServer::select_corvane_video(std::string id) {
    std::unique_lock lock(m_corvane->lock);
    m_corvane->id = std::move(id);
}

Result<std::string> get_video_player_origin(VideoPlayerServer& server) { return server.origin(); }

Result<std::string> get_corvane_video_player_url(VideoPlayerServer& server, const std::string& caller,
                                                 const std::string& id) {
    if (caller != "main") return fail("Only the reader can open Corvane videos.");
    if (!is_valid_video_id(id)) return fail("Invalid YouTube video ID.");
    // The server is started before the selection changes, so a failed start leaves the earlier
    // video selected. The selection is then made before the address is returned, so the page is
    // already allowed when the caller opens it.
    auto origin = TRY(server.origin());
    std::string url = origin + std::string(CORVANE_PREFIX) + id;
    server.select_corvane_video(id);
    return url;
}

// Every id is checked before anything is replaced, so one bad id leaves the current catalog as it
// was. An empty list is refused too, so this call cannot clear the catalog. Up to 10,000 ids are
// accepted, counted before duplicates collapse in the set.
Status set_video_player_catalog(VideoPlayerServer& server, const std::string& caller,
                                const std::vector<std::string>& ids) {
    if (caller != "main") return fail("Only the reader can update the video catalog.");
    if (ids.empty() || ids.size() > 10'000) return fail("Invalid video catalog IDs.");
    for (const auto& id : ids) {
        if (!is_valid_video_id(id)) return fail("Invalid video catalog IDs.");
    }
    server.replace_catalog(std::unordered_set<std::string>(ids.begin(), ids.end()));
    return ok();
}

}  // namespace eluvora::video_player
