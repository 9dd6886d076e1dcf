// Video pages on the loopback address.
#include "media/video_player_server.hpp"

#include "support/fatal.hpp"
#include "support/json.hpp"
#include "support/os_error.hpp"

#include <httplib.h>
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <strings.h>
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

constexpr std::string_view CORVANE_PREFIX = "/corvane/";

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
    for (std::size_t at = page.find("VIDEO_ID"); at != std::string::npos; at = page.find("VIDEO_ID", at + id.size())) {
        page.replace(at, 8, id);
    }
    return page;
}

std::string video_page_policy() {
    return "default-src 'none'; style-src 'unsafe-inline'; frame-src " + std::string(EMBED_ORIGIN);
}

std::string_view bundled_video_catalog() { return "[]"; }

Result<std::vector<std::string>> read_video_catalog_ids(std::string_view text) {
    auto value = TRY(json::parse(text));
    static const json::RecordShape shape{"Video", {"id"}};
    return json::read_list<std::string>(value, [](const json::Value& entry) -> Result<std::string> {
        auto fields = TRY(json::Fields::read(entry, shape));
        return json::required_field(fields, "id", json::read_string);
    });
}

VideoResponse answer_video_request(const VideoRequest& request, std::string_view host_value, CatalogIds& catalog,
                                   SelectedVideo& selected) {
    std::string_view target = request.target;
    bool allowed = path_allowed(target, catalog, selected);
    bool host_ok = false;
    for (const auto& [name, value] : request.headers) {
        if (strcasecmp(name.c_str(), "Host") == 0 && value == host_value) host_ok = true;
    }
    VideoResponse response;
    if (allowed && host_ok && request.method == "GET") {
        std::string_view id = target.starts_with(CORVANE_PREFIX) ? target.substr(CORVANE_PREFIX.size()) : target.substr(1);
        response.status = 200;
        response.body = render_video_page(id);
    }
    return response;
}

VideoPlayerServer::VideoPlayerServer(std::vector<std::string> catalog_ids, ServingLimits limits)
    : m_catalog(std::make_shared<CatalogIds>()), m_corvane(std::make_shared<SelectedVideo>()), m_limits(limits) {
    for (auto& id : catalog_ids) m_catalog->ids.insert(std::move(id));
}

VideoPlayerServer::~VideoPlayerServer() {
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

Result<std::string> VideoPlayerServer::origin() {
    std::lock_guard lock(m_origin_lock);
    if (m_origin) return *m_origin;

    auto server = std::make_unique<httplib::Server>();
    // Each worker serves one connection from its first request to its close. With a single
    // worker an idle keep-alive connection (a web view keeps one open after each page) made
    // every other client wait until it timed out; so a few workers, and short time-outs.
    const std::size_t workers = std::max<std::size_t>(1, m_limits.workers);
    server->new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    server->set_keep_alive_timeout(m_limits.keep_alive.count());
    server->set_read_timeout(m_limits.read.count(), 0);
    server->set_write_timeout(m_limits.write.count(), 0);
    // Requests the HTTP library itself refuses (a method it does not know, a target too long,
    // a request line or header it cannot read, a range it cannot parse) get the same empty 404
    // as every other refusal, so that nothing tells a caller why.
    // (Unhandled: the answer is sent as it now stands, without applying a requested range.)
    httplib::Server::HandlerWithResponse refuse = [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.body.clear();
        res.headers.clear();
        return httplib::Server::HandlerResponse::Unhandled;
    };
    server->set_error_handler(std::move(refuse));
    errno = 0;
    int port = server->bind_to_any_port("127.0.0.1");
    if (port <= 0) return fail(os_error_text(errno == 0 ? EADDRNOTAVAIL : errno));

    std::string host_value = "127.0.0.1:" + std::to_string(port);
    auto catalog = m_catalog;
    auto corvane = m_corvane;
    server->set_pre_routing_handler([host_value, catalog, corvane](const httplib::Request& req, httplib::Response& res) {
        VideoRequest request{req.method, req.target, {}};
        for (const auto& header : req.headers) request.headers.emplace_back(header.first, header.second);
        VideoResponse answer = answer_video_request(request, host_value, *catalog, *corvane);
        res.status = answer.status;
        if (answer.status == 200) {
            res.set_header("Content-Security-Policy", video_page_policy());
            res.set_content(answer.body, "text/html; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    });

    httplib::Server* raw = server.get();
    try {
        m_thread = std::thread([raw] {
            pthread_setname_np(pthread_self(), "video-player");
            raw->listen_after_bind();
        });
    } catch (const std::system_error& error) {
        return fail(os_error_text(error.code()));
    }
    m_server = std::move(server);
    m_origin = "http://" + host_value;
    return *m_origin;
}

std::optional<std::string> VideoPlayerServer::started_origin() {
    std::lock_guard lock(m_origin_lock);
    return m_origin;
}

void VideoPlayerServer::replace_catalog(std::unordered_set<std::string> ids) {
    std::unordered_set<std::string> old;
    {
        std::unique_lock lock(m_catalog->lock);
        old.swap(m_catalog->ids);
        m_catalog->ids.swap(ids);
    }
}

void VideoPlayerServer::select_corvane_video(std::string id) {
    std::unique_lock lock(m_corvane->lock);
    m_corvane->id = std::move(id);
}

Result<std::string> get_video_player_origin(VideoPlayerServer& server) { return server.origin(); }

Result<std::string> get_corvane_video_player_url(VideoPlayerServer& server, const std::string& caller,
                                                 const std::string& id) {
    if (caller != "main") return fail("Only the reader can open Corvane videos.");
    if (!is_valid_video_id(id)) return fail("Invalid YouTube video ID.");
    auto origin = TRY(server.origin());
    std::string url = origin + std::string(CORVANE_PREFIX) + id;
    server.select_corvane_video(id);
    return url;
}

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
