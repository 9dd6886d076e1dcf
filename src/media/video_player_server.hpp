// The loopback video page server: one page per allowed teaching video, holding nothing but a
// full-window privacy-enhanced player frame. Started on the first request for its origin and
// served until the process ends. A few workers answer connections side by side, each for a
// short time only, so that an idle or slow client cannot keep other clients waiting.
#pragma once

#include "support/result.hpp"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <utility>
#include <vector>

namespace httplib { class Server; }

namespace eluvora::video_player {

// Exactly 11 bytes of ASCII letters, digits, "_" and "-".
bool is_valid_video_id(std::string_view id);

// The privacy-enhanced embed origin framed by every page (and named in its policy header).
inline constexpr std::string_view EMBED_ORIGIN = "https://www.youtube-nocookie.com";

std::string render_video_page(std::string_view id);
std::string video_page_policy();

// The ids of the built-in video catalog: a JSON array of objects with a text "id" each (other
// members skipped). This build carries no catalog entries: the text is "[]".
std::string_view bundled_video_catalog();
Result<std::vector<std::string>> read_video_catalog_ids(std::string_view text);

struct CatalogIds {
    std::shared_mutex lock;
    std::unordered_set<std::string> ids;
};
struct SelectedVideo {
    std::shared_mutex lock;
    std::optional<std::string> id;
};

struct VideoRequest {
    std::string method;
    std::string target;  // exactly as received, query included
    std::vector<std::pair<std::string, std::string>> headers;
};
struct VideoResponse {
    int status = 404;
    std::string body;  // the page for 200, empty for 404
};

// The answer to one request: 200 with the page for GET of an allowed path with the expected
// Host header (name in any case), otherwise an empty 404.
VideoResponse answer_video_request(const VideoRequest& request, std::string_view host_value, CatalogIds& catalog,
                                   SelectedVideo& selected);

// How the server shares itself among connections. A connection holds one worker while it is
// open, so the time-outs bound how long a silent or slow client can keep a worker, and the
// workers bound how many connections are answered at once (the rest wait their turn).
struct ServingLimits {
    std::size_t workers = 4;
    std::chrono::seconds keep_alive{1};  // an open connection between two requests
    std::chrono::seconds read{2};        // waiting for the next bytes of a request
    std::chrono::seconds write{2};       // waiting for the client to take the answer
};

class VideoPlayerServer {
public:
    explicit VideoPlayerServer(std::vector<std::string> catalog_ids, ServingLimits limits = {});
    ~VideoPlayerServer();

    // Starts the server on the first successful call; afterwards the same origin.
    Result<std::string> origin();
    // The origin once the server runs, without starting it.
    std::optional<std::string> started_origin();

    void replace_catalog(std::unordered_set<std::string> ids);
    void select_corvane_video(std::string id);

    std::shared_ptr<CatalogIds> catalog() const { return m_catalog; }
    std::shared_ptr<SelectedVideo> corvane() const { return m_corvane; }

private:
    std::shared_ptr<CatalogIds> m_catalog;
    std::shared_ptr<SelectedVideo> m_corvane;
    ServingLimits m_limits;
    std::mutex m_origin_lock;
    std::optional<std::string> m_origin;
    std::unique_ptr<httplib::Server> m_server;
    // Serves until the process ends; only a state that is destroyed (in tests) stops and
    // joins it, so that the server outlives its thread.
    std::thread m_thread;
};

Result<std::string> get_video_player_origin(VideoPlayerServer& server);
Result<std::string> get_corvane_video_player_url(VideoPlayerServer& server, const std::string& caller,
                                                 const std::string& id);
Status set_video_player_catalog(VideoPlayerServer& server, const std::string& caller,
                                const std::vector<std::string>& ids);

}  // namespace eluvora::video_player
