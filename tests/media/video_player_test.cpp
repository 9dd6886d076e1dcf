// The video page commands and the loopback page server's answers (real sockets).
#include "media/video_player_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace eluvora::video_player {
namespace {

const std::string id_a = "abcDEF12_-x";
const std::string id_b = "ZZZZZZZZZZ9";

// A connection to the server on the loopback address; a read waits at most 10 s, so a server
// that keeps a client waiting fails the test instead of hanging it. -1 when it cannot connect.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True while the server has neither answered nor closed the connection.
bool still_open_and_silent(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Sends one request as written and answers the status line's code (0 when nothing came back).
int raw_status(int port, const std::string& request, std::string* body = nullptr) {
    int fd = connect_to(port);
    if (fd < 0) return 0;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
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

    EXPECT_EQ(raw_status(port, get("/" + id_a, host, "GET", "HOST")), 200) << "the header name in any case";

    EXPECT_EQ(raw_status(port, get("/" + id_a, host + "\r\nRange: bytes=oops")), 200) << "a range is not read";
    EXPECT_EQ(raw_status(port, "GET /" + id_a + " HTTP/1.0\r\nHost: " + host + "\r\n\r\n"), 200)
        << "HTTP/1.0 closes after its answer";

    // Every refusal is the same empty 404, whether the request was refused or could not be read.
    const std::string refused[] = {
        get("/" + id_a + "?x=1", host),
        get("/" + id_a, host, "HEAD"),
        get("/" + id_a, host, "POST"),
        get("/" + id_a, host, "OPTIONS"),
        get("/" + id_a, host, "BREW"),  // a method the library does not know
        get("/" + id_a, "localhost:" + std::to_string(port)),
        get("/" + id_a, "127.0.0.1:1"),
        get("/" + id_b, host),
        get("/corvane/" + id_a, host),  // catalogued, but not the selected Corvane video
        get("/", host),
        get("/%61bcDEF12_-x", host),                         // no decoding
        get("/" + id_a + "?" + std::string(9000, 'x'), host),  // a target longer than the library takes
        get("/" + id_a, host + "\r\nContent-Length: 5"),      // a request with a body
        get("/" + id_a, host + "\r\nTransfer-Encoding: chunked"),
        get("/" + id_a, host + "\r\nbroken header line"),
        "GET /" + id_a + " HTTP/2.0\r\nHost: " + host + "\r\n\r\n",
        "GET  /" + id_a + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n",
        get("/" + id_a, host + "\r\nX-Long: " + std::string(20'000, 'y')),  // a head over the limit
        "GET /" + id_a + "\r\nHost: " + host + "\r\nConnection: close\r\n\r\n",  // no HTTP version
        "\x01\x02 nonsense\r\n\r\n",
    };
    for (const auto& request : refused) {
        std::string response;
        EXPECT_EQ(raw_status(port, request, &response), 404) << request.substr(0, 80);
        auto end = response.find("\r\n\r\n");
        ASSERT_NE(end, std::string::npos) << response;
        EXPECT_EQ(response.substr(end + 4), "") << request.substr(0, 80);
        EXPECT_NE(response.find("Content-Length: 0\r\n"), std::string::npos) << response;
        EXPECT_EQ(response.find("Content-Type"), std::string::npos) << response;
    }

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

TEST(VideoServer, IdleConnectionsDoNotHoldOtherClients) {
    // Time-outs far longer than the test waits: only a listener that reads every connection at
    // once lets the last client through while the two idle connections stay open.
    VideoPlayerServer server({id_a}, ServingLimits{.request = std::chrono::seconds(60), .write = std::chrono::seconds(60)});
    auto origin = get_video_player_origin(server);
    ASSERT_TRUE(origin.ok()) << origin.error();
    int port = port_of(*origin);
    std::string host = origin->substr(7);

    // One connection kept alive after a page, as a web view keeps it, then left idle.
    int kept = connect_to(port);
    ASSERT_GE(kept, 0);
    std::string request = "GET /" + id_a + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    ASSERT_EQ(::send(kept, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
    std::string page;
    char buffer[4096];
    while (page.find("</html>") == std::string::npos) {
        ssize_t n = ::recv(kept, buffer, sizeof buffer, 0);
        ASSERT_GT(n, 0) << "the first page did not come";
        page.append(buffer, static_cast<std::size_t>(n));
    }
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200"));
    // And one that connects and never says anything.
    int silent = connect_to(port);
    ASSERT_GE(silent, 0);

    EXPECT_EQ(raw_status(port, get("/" + id_a, host)), 200);
    EXPECT_TRUE(still_open_and_silent(kept)) << "the kept-alive connection was closed before the other client was served";
    EXPECT_TRUE(still_open_and_silent(silent)) << "the silent connection was closed before the other client was served";
    ::close(kept);
    ::close(silent);
}


// Sends the request's bytes one at a time, `gap` apart, from its own thread, until the server
// closes the connection or the bytes run out; records whether the server closed it.
struct Trickle {
    int fd;
    std::atomic<bool> closed_by_server{false};
    std::thread thread;
    Trickle(int port, std::string bytes, std::chrono::milliseconds gap) : fd(connect_to(port)) {
        thread = std::thread([this, bytes = std::move(bytes), gap] {
            for (char c : bytes) {
                if (::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
                    closed_by_server = true;
                    return;
                }
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, static_cast<int>(gap.count())) > 0) {
                    // A close with one of our bytes still unread reaches us as a reset, not an
                    // end of stream: both are the server's close.
                    char b;
                    ssize_t n = ::recv(fd, &b, 1, 0);
                    if (n == 0 || (n < 0 && errno == ECONNRESET)) closed_by_server = true;
                    return;
                }
            }
        });
    }
    ~Trickle() {
        if (thread.joinable()) thread.join();
        ::close(fd);
    }
};

TEST(VideoServer, ClientsThatSendSlowlyOrNothingLoseTheirConnectionAndOthersAreServed) {
    VideoPlayerServer server({id_a}, ServingLimits{.connections = 64, .request = std::chrono::milliseconds(500)});
    auto origin = get_video_player_origin(server);
    ASSERT_TRUE(origin.ok()) << origin.error();
    int port = port_of(*origin);
    std::string host = origin->substr(7);

    // Four clients that send one byte of a request every 100 ms: the whole head would take 8 s.
    std::string slow_head = "GET /" + id_a + " HTTP/1.1\r\nHost: " + host + "\r\nX-Slow: " + std::string(40, 'z') + "\r\n\r\n";
    std::vector<std::unique_ptr<Trickle>> slow;
    for (int i = 0; i < 4; ++i) slow.push_back(std::make_unique<Trickle>(port, slow_head, std::chrono::milliseconds(100)));
    // And three hundred that connect and say nothing: more than the server keeps.
    std::vector<int> idle;
    for (int i = 0; i < 300; ++i) idle.push_back(connect_to(port));

    EXPECT_EQ(raw_status(port, get("/" + id_a, host)), 200) << "a real request is answered beside them";
    slow.clear();  // each ends when the server closes it, long before its bytes run out
    EXPECT_EQ(raw_status(port, get("/" + id_a, host)), 200);
    for (int fd : idle) ::close(fd);
}

TEST(VideoServer, SlowHeadIsClosedBeforeItCompletes) {
    VideoPlayerServer server({id_a}, ServingLimits{.request = std::chrono::milliseconds(300)});
    auto origin = get_video_player_origin(server);
    ASSERT_TRUE(origin.ok()) << origin.error();
    std::string head = "GET /" + id_a + " HTTP/1.1\r\nHost: " + origin->substr(7) + "\r\n\r\n";
    Trickle trickle(port_of(*origin), head, std::chrono::milliseconds(100));
    trickle.thread.join();
    EXPECT_TRUE(trickle.closed_by_server) << "the head was still read after its time";
}

TEST(VideoServer, KeptAliveConnectionAnswersRequestsInOrder) {
    VideoPlayerServer server({id_a});
    auto origin = get_video_player_origin(server);
    ASSERT_TRUE(origin.ok()) << origin.error();
    std::string host = origin->substr(7);
    int fd = connect_to(port_of(*origin));
    ASSERT_GE(fd, 0);
    // Two requests in one write, the second closing the connection.
    std::string both = "GET /" + id_b + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n" + get("/" + id_a, host);
    ASSERT_EQ(::send(fd, both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));
    std::string response;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) response.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    EXPECT_TRUE(response.starts_with("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\nHTTP/1.1 200 OK\r\n")) << response.substr(0, 120);
    EXPECT_TRUE(response.ends_with("</html>"));
}

}  // namespace
}  // namespace eluvora::video_player

// The listener's head reading on the bytes a connection has sent: each whole head is taken in
// turn (its blank line too), an unfinished one waits, and one over the limit (the limit itself
// counts the blank line) is not well formed and takes everything with it.
TEST(RequestHeads, TakenInTurnWithinTheLimit) {
    struct Case {
        const char* name;
        std::string in;
        std::size_t limit;
        std::vector<std::pair<std::string, bool>> taken;  // target, well formed
        std::string left;
    };
    const std::string at_limit = "GET /x HTTP/1.1\r\nX: " + std::string(44, 'b') + "\r\n\r\n";
    const Case cases[] = {
        {"one", "GET /a HTTP/1.1\r\nHost: h\r\n\r\n", 64, {{"/a", true}}, ""},
        {"pipelined", "GET /a HTTP/1.1\r\n\r\nGET /b?c=d HTTP/1.0\r\n\r\nGET /c", 64, {{"/a", true}, {"/b?c=d", true}}, "GET /c"},
        {"unfinished", "GET /a HTTP/1.1\r\nHost: h\r\n", 64, {}, "GET /a HTTP/1.1\r\nHost: h\r\n"},
        {"exactly the limit", at_limit, at_limit.size(), {{"/x", true}}, ""},
        {"one byte over", at_limit, at_limit.size() - 1, {{"", false}}, ""},
        {"over without an end", std::string(65, 'a'), 64, {{"", false}}, ""},
        {"a body", "POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nhi", 64, {{"/a", false}}, "hi"},
        {"not HTTP/1.x", "GET /a HTTP/2.0\r\n\r\n", 64, {{"", false}}, ""},
    };
    for (const auto& c : cases) {
        std::string in = c.in;
        std::vector<std::pair<std::string, bool>> taken;
        while (auto request = eluvora::video_player::take_request_head(in, c.limit)) {
            taken.emplace_back(request->target, request->well_formed);
            if (!request->well_formed) break;
        }
        EXPECT_EQ(taken, c.taken) << c.name;
        EXPECT_EQ(in, c.left) << c.name;
    }
}
