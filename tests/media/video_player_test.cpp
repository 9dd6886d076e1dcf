// The video page commands and the loopback page server's answers (real sockets).
#include "media/video_player_server.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace eluvora::video_player {
namespace {

const std::string id_a = "abcDEF12_-x";
const std::string id_b = "ZZZZZZZZZZ9";

// Sends one request as written and answers the status line's code (0 when nothing came back).
int raw_status(int port, const std::string& request, std::string* body = nullptr) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return 0;
    }
    ::send(fd, request.data(), request.size(), 0);
    std::string response;
    char buffer[4096];
    while (true) {
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        response.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (body) *body = response;
    if (response.size() < 12) return 0;
    return std::stoi(response.substr(9, 3));
}

int port_of(const std::string& origin) { return std::stoi(origin.substr(origin.rfind(':') + 1)); }

std::string get(const std::string& target, const std::string& host, const std::string& method = "GET",
                const std::string& host_header = "Host") {
    return method + " " + target + " HTTP/1.1\r\n" + host_header + ": " + host + "\r\nConnection: close\r\n\r\n";
}

TEST(VideoIds, Rule) {
    EXPECT_TRUE(is_valid_video_id(id_a));
    for (std::string bad : {"abcdefghij", "abcdefghijkl", "abcde=ghijk", "abcde ghijk", "abcde.ghijk", "", "abcdéfghij"}) {
        EXPECT_FALSE(is_valid_video_id(bad)) << bad;
    }
}

TEST(VideoCatalog, BundledCatalogReadsAndBrokenOnesFail) {
    EXPECT_TRUE(read_video_catalog_ids(bundled_video_catalog()).value().empty());
    auto ids = read_video_catalog_ids(R"([{"id":"a","title":"t"},{"id":"b"}])");
    ASSERT_TRUE(ids.ok());
    EXPECT_EQ(*ids, (std::vector<std::string>{"a", "b"}));
    for (const char* broken : {R"([{"title":"t"}])", R"([{"id":"a","id":"b"}])", R"([{"id":1}])", R"({})", "[] x"}) {
        EXPECT_FALSE(read_video_catalog_ids(broken).ok()) << broken;
    }
}

TEST(VideoPage, TemplateAndPolicy) {
    std::string page = render_video_page(id_a);
    EXPECT_TRUE(page.starts_with("<!doctype html>"));
    EXPECT_NE(page.find("src=\"https://www.youtube-nocookie.com/embed/" + id_a +
                        "?autoplay=1&amp;rel=0&amp;widget_referrer=https%3A%2F%2Forg.eluvora.desktop\""),
              std::string::npos);
    EXPECT_EQ(page.find("VIDEO_ID"), std::string::npos);
    EXPECT_EQ(video_page_policy(), "default-src 'none'; style-src 'unsafe-inline'; frame-src https://www.youtube-nocookie.com");
}

TEST(VideoCommands, CallerAndIdChecksComeBeforeTheServerStarts) {
    VideoPlayerServer server({id_a});
    auto from_splash = get_corvane_video_player_url(server, "splash", id_a);
    EXPECT_EQ(from_splash.error(), "Only the reader can open Corvane videos.");
    EXPECT_EQ(get_corvane_video_player_url(server, "note-editor-1", id_a).error(), "Only the reader can open Corvane videos.");
    EXPECT_EQ(get_corvane_video_player_url(server, "main", "abcdefghij").error(), "Invalid YouTube video ID.");
    EXPECT_EQ(get_corvane_video_player_url(server, "main", "abcde=ghijk").error(), "Invalid YouTube video ID.");
    EXPECT_FALSE(server.corvane()->id);

    EXPECT_EQ(set_video_player_catalog(server, "splash", {"bad"}).error(), "Only the reader can update the video catalog.");
    EXPECT_EQ(set_video_player_catalog(server, "main", {}).error(), "Invalid video catalog IDs.");
    std::vector<std::string> too_many(10'001, id_b);
    EXPECT_EQ(set_video_player_catalog(server, "main", too_many).error(), "Invalid video catalog IDs.");
    std::vector<std::string> with_bad(500, id_b);
    with_bad[250] = "short";
    EXPECT_EQ(set_video_player_catalog(server, "main", with_bad).error(), "Invalid video catalog IDs.");
    EXPECT_TRUE(server.catalog()->ids.contains(id_a)) << "a refused catalog leaves the old one";
    std::vector<std::string> most(10'000, id_b);
    EXPECT_TRUE(set_video_player_catalog(server, "main", most).ok());
    EXPECT_EQ(server.catalog()->ids.size(), 1u);
}

TEST(VideoServer, ServesOnlyAllowedPagesToTheRightHost) {
    VideoPlayerServer server({id_a});
    auto origin = get_video_player_origin(server);
    ASSERT_TRUE(origin.ok()) << origin.error();
    EXPECT_TRUE(origin->starts_with("http://127.0.0.1:"));
    EXPECT_EQ(*get_video_player_origin(server), *origin) << "one server per process";
    int port = port_of(*origin);
    std::string host = origin->substr(7);

    std::string body;
    EXPECT_EQ(raw_status(port, get("/" + id_a, host), &body), 200);
    EXPECT_NE(body.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    EXPECT_NE(body.find("text/html; charset=utf-8"), std::string::npos);
    EXPECT_NE(body.find("/embed/" + id_a + "?"), std::string::npos);

    struct Case {
        std::string request;
        int status;
    };
    const Case cases[] = {
        {get("/" + id_a + "?x=1", host), 404},
        {get("/" + id_a, host, "HEAD"), 404},
        {get("/" + id_a, host, "POST"), 404},
        {get("/" + id_a, "localhost:" + std::to_string(port)), 404},
        {get("/" + id_a, "127.0.0.1:1"), 404},
        {get("/" + id_a, host, "GET", "HOST"), 200},
        {get("/" + id_b, host), 404},
        {get("/corvane/" + id_a, host), 404},  // catalogued, but not the selected Corvane video
        {get("/", host), 404},
        {get("/%61bcDEF12_-x", host), 404},  // no decoding
    };
    for (const auto& c : cases) EXPECT_EQ(raw_status(port, c.request), c.status) << c.request;

    auto url = get_corvane_video_player_url(server, "main", id_b);
    ASSERT_TRUE(url.ok());
    EXPECT_EQ(*url, *origin + "/corvane/" + id_b);
    EXPECT_EQ(raw_status(port, get("/corvane/" + id_b, host)), 200);
    EXPECT_EQ(raw_status(port, get("/" + id_b, host)), 404);
    ASSERT_TRUE(get_corvane_video_player_url(server, "main", id_a).ok());
    EXPECT_EQ(raw_status(port, get("/corvane/" + id_b, host)), 404) << "the previous selection is no longer served";
    EXPECT_EQ(raw_status(port, get("/corvane/" + id_a, host)), 200);

    ASSERT_TRUE(set_video_player_catalog(server, "main", {id_b}).ok());
    EXPECT_EQ(raw_status(port, get("/" + id_a, host)), 404);
    EXPECT_EQ(raw_status(port, get("/" + id_b, host)), 200);
}

}  // namespace
}  // namespace eluvora::video_player
