// The loopback video page server: one page per allowed teaching video, holding nothing but a
// full-window privacy-enhanced player frame. Started on the first request for its origin and
// served until the process ends. Its listener (page_listener.hpp) reads every connection's
// request at once, under time and count limits, so that an idle or slow client cannot keep
// other clients waiting; the "video-player" thread answers the requests one at a time.
#pragma once

#include "media/page_listener.hpp"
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
    std::unique_ptr<PageListener> m_listener;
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
