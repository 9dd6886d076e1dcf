// download_bytes against loopback HTTPS servers: a CA made for the test, names under ".test"
// sent to 127.0.0.1 by the engine's settings, and routes that misbehave in the ways real
// publishers do (wrong sizes, statuses, redirects, slow and stalled bodies).
#include "downloads/engine.hpp"
#include "downloads/download_slot.hpp"
#include "support/https_test_server.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <future>

namespace eluvora::downloads {
namespace {

using namespace std::chrono_literals;
using test_support::HttpsTestServer;
using test_support::TestCertificates;

// Drives the engine over real TLS connections to two local servers that the whole suite shares.
// The settings send each host name to the main server's port while the URL keeps its name, so the
// publisher list, the certificate check and the redirect rules see ordinary addresses. A route's
// path chooses the misbehaviour, often with a number for the size or the hops left, and a test
// compares the body or the exact error sentence. Certificates must exist before the servers, and
// routes are added before a server starts. Counters in the handlers show whether a request was
// made at all.
const std::string unreachable = "Could not reach the publisher. Check your connection and try again.";
// Used once a body has begun and then breaks off or stalls. Failures before that point, such as
// refused redirects, a bad certificate or headers that do not come, give the "could not reach"
// sentence.
const std::string interrupted = "The download was interrupted. Your installed content is unchanged; try again.";
const std::string incomplete = "The publisher sent an incomplete download. Try again.";
const std::string too_large = "This download exceeds the supported size.";
const std::string cancelled = "Download cancelled.";
const std::string not_listed = "This publisher is not in the built-in catalog.";

// The offset lets a body sent in blocks continue the same sequence: the block at 4,096 starts with
// "o", since 4,096 modulo 26 is 14. Joined blocks therefore equal one call for the full size.
std::string pattern(std::size_t size, std::size_t offset = 0) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>('a' + (offset + i) % 26);
    return out;
}

// Every message the engine sends, with the time it arrived.
class RecordingChannel : public host::Channel {
public:
    void send(std::string json_text) override {
        // Messages may be sent and read on different threads, so both methods take the lock.
        std::lock_guard lock(m_lock);
        m_messages.push_back({std::move(json_text), std::chrono::steady_clock::now()});
    }
    struct Message {
        std::string text;
        std::chrono::steady_clock::time_point at;
    };
    // Returns a copy, so a test can walk through the messages without holding the lock.
    std::vector<Message> messages() {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::vector<Message> m_messages;
};

// Issuing certificates and starting servers is done once for the suite. GoogleTest makes a new
// object per test, hence the static members; the tests share the servers and counters but build
// their own engines.
class DownloadEngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new test_support::TempFolder();
        certificates = new TestCertificates(folder->path());
        // "other.test" has a valid certificate although it is not a listed publisher, so when it
        // is refused the reason is the engine's list and not TLS.
        certificates->issue("hosts", {"content.test", "fallback.test", "resources.test", "pub.test", "www.pub.test",
                                      "other.test"});
        certificates->issue("elsewhere", {"elsewhere.test"});
        server = new HttpsTestServer(*certificates, "hosts");
        add_routes(*server);
        server->start();
        wrong_name_server = new HttpsTestServer(*certificates, "elsewhere");
        // Answers any path with a normal body, so a missing certificate check would show as a
        // successful download.
        wrong_name_server->routes().Get("/.*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("should never be read", "text/plain");
        });
        wrong_name_server->start();
    }
    static void TearDownTestSuite() {
        // The reverse of the order of creation: servers first, then the certificates and the
        // folder they were made from.
        delete wrong_name_server;
        delete server;
        delete certificates;
        delete folder;
    }

    static DownloadSettings settings(std::chrono::milliseconds request_timeout = 20s) {
        DownloadSettings s;
        // These two hosts and the resource base are not in the publisher list below, which keeps
        // the ways of allowing an address apart.
        s.hosting = {"https://content.test", "https://fallback.test"};
        s.resource_base_text = R"({"baseUrl":"https://resources.test/app/"})";
        s.publisher_hosts = {"pub.test", "www.pub.test"};
        s.ca_file = certificates->ca_file();
        // The host and port before the target are empty, so the rule applies to every name. The
        // last test on certificates fills them in to redirect a single name.
        s.connect_to = {"::127.0.0.1:" + std::to_string(server->port())};
        // The three time-outs get the same value, so a test's deadline holds whichever of them the
        // engine picks for a request.
        s.catalog_request_timeout = request_timeout;
        s.small_request_timeout = request_timeout;
        s.large_request_timeout = request_timeout;
        return s;
    }

    static void add_routes(HttpsTestServer& s) {
        auto& r = s.routes();
        // The handlers run long after this function has returned, so they capture a pointer to the
        // server and not the local reference.
        HttpsTestServer* self = &s;
        // Runs before routing and counts every request to this server, even one without a route.
        // Unhandled lets the normal route answer.
        r.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
            ++requests;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The optional prefix is there for the resource base, whose addresses begin with /app/.
        r.Get(R"((?:/app)?/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(pattern(std::stoul(req.matches[1])), "application/octet-stream");
        });
        r.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const std::size_t size = std::stoul(req.matches[1]);
            // A chunked answer carries no declared length. The size is captured by value because
            // the provider is called after this handler has returned, when the request may no
            // longer be used.
            res.set_chunked_content_provider("application/octet-stream", [size](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= size) {
                    sink.done();
                    return true;
                }
                // The last block may be shorter: 5,000 bytes go out as 4,096 and 904.
                const std::string block = pattern(std::min<std::size_t>(4096, size - offset), offset);
                return sink.write(block.data(), block.size());
            });
        });
        // Declares 1000 bytes and closes the connection after 500.
        r.Get("/short", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The provider is called again because 500 bytes are still owed; returning false
                // then drops the connection.
                if (offset > 0) return false;
                const std::string half = pattern(500);
                sink.write(half.data(), half.size());
                return true;
            });
        });
        // Declares 1000 bytes and sends 3000.
        r.Get("/long", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "application/octet-stream", [](std::size_t, std::size_t, httplib::DataSink& sink) {
                const std::string more = pattern(3000);
                sink.write(more.data(), more.size());
                return true;
            });
        });
        r.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        r.Get("/no-content", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
        // A redirect status without a Location header cannot be followed. It is taken as the final
        // answer, and its empty body makes it an incomplete download.
        r.Get("/redirect-without-target", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
        r.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("an error page", "text/plain");
        });
        // /hop/N redirects N times, between the two publisher names, before answering.
        r.Get(R"(/hop/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            if (left == 0) return res.set_content("arrived", "text/plain");
            // Changing the host on each hop makes the engine check a new name every time. The Host
            // header holds no port, since the URL uses the default one even though the connection
            // goes elsewhere.
            const std::string host = req.get_header_value("Host") == "pub.test" ? "www.pub.test" : "pub.test";
            res.set_redirect("https://" + host + "/hop/" + std::to_string(left - 1), 302);
        });
        // Each hop waits before redirecting: together they outlast one request time-out.
        r.Get(R"(/slow-hop/(\d+))", [self](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.matches[1]);
            self->pause(600ms);
            if (left == 0) return res.set_content("arrived", "text/plain");
            // A relative target, which has to be resolved against the address of the current hop.
            res.set_redirect("/slow-hop/" + std::to_string(left - 1), 307);
        });
        r.Get("/to-foreign", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("https://other.test/foreign", 302);
        });
        r.Get("/to-http", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("http://pub.test/body/10", 301);
        });
        r.Get("/to-repaired", [](const httplib::Request&, httplib::Response& res) {
            // The target is https:\\pub.test\body\10. A lenient URL parser reads backslashes as
            // slashes and would arrive at an allowed address, so the test shows that such a target
            // is refused and not repaired.
            res.set_redirect("https:\\\\pub.test\\body\\10", 302);
        });
        r.Get("/foreign", [](const httplib::Request&, httplib::Response& res) {
            // Lets a test prove that the foreign host was not contacted, which the error sentence
            // alone would not show.
            ++foreign_hits;
            res.set_content("foreign", "text/plain");
        });
        // 20 blocks of 4 KiB, 50 ms apart, without a declared length.
        r.Get("/slow", [self](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [self](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= 20 * 4096) {
                    sink.done();
                    return true;
                }
                // A false result from the pause ends the body early.
                if (!self->pause(50ms)) return false;
                const std::string block = pattern(4096, offset);
                return sink.write(block.data(), block.size());
            });
        });
        // Declares 100,000 bytes, sends 1000 and then nothing.
        r.Get("/stall-body", [self](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100000, "application/octet-stream", [self](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (offset > 0) {
                    // Longer than any time-out used here, so the engine's deadline or a cancel
                    // must end the wait. The first 1,000 bytes have gone out by then, which puts
                    // the stall in the middle of a body.
                    self->pause(60s);
                    return false;
                }
                const std::string start = pattern(1000);
                sink.write(start.data(), start.size());
                return true;
            });
        });
        r.Get("/stall-headers", [self](const httplib::Request&, httplib::Response& res) {
            // Waits before anything is set on the response, so the client has no status line and
            // no headers.
            self->pause(60s);
            res.set_content("late", "text/plain");
        });
    }

    // For tests that do not cancel: the flag lives for this one call and stays false.
    static Result<DownloadedBytes> fetch(const DownloadEngine& engine, const std::string& url, std::uint64_t max_bytes,
                                     host::Channel* channel = nullptr) {
        std::atomic<bool> cancel{false};
        return engine.download_bytes(url, max_bytes, cancel, channel);
    }

    // Makes an unexpected success readable in a failed comparison, where asking for the error of a
    // good result would be wrong.
    static std::string error_of(const Result<DownloadedBytes>& result) { return result.ok() ? "(succeeded)" : result.error(); }

    static inline test_support::TempFolder* folder = nullptr;
    static inline TestCertificates* certificates = nullptr;
    static inline HttpsTestServer* server = nullptr;
    static inline HttpsTestServer* wrong_name_server = nullptr;
    // Atomic because the server's handlers change them while the test thread reads them.
    static inline std::atomic<int> requests{0};
    static inline std::atomic<int> foreign_hits{0};
};

TEST_F(DownloadEngineTest, DeclaredBodyWithItsFirstAndLastProgress) {
    const DownloadEngine engine(settings());
    RecordingChannel channel;
    auto body = fetch(engine, "https://pub.test/body/300000", 20000000, &channel);
    ASSERT_TRUE(body.ok()) << body.error();
    EXPECT_EQ(body->view(), pattern(300000));
    auto messages = channel.messages();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front().text, R"({"phase":"downloading","received":0,"total":300000})");
    EXPECT_EQ(messages.back().text, R"({"phase":"validating","received":300000,"total":300000})");
    // Walks the messages between the first and the last, which were compared in full above. How
    // many there are depends on timing, so only their phase is checked.
    for (std::size_t i = 1; i + 1 < messages.size(); ++i)
        EXPECT_TRUE(messages[i].text.starts_with(R"({"phase":"downloading")")) << messages[i].text;
}

TEST_F(DownloadEngineTest, ContentHostAndResourceBaseAreServedToo) {
    const DownloadEngine engine(settings());
    // One address for each way in besides the publisher list: the content host, its fallback and
    // the resource base.
    for (const char* url : {"https://content.test/body/10", "https://fallback.test/body/10",
                            "https://resources.test/app/body/10"}) {
        auto body = fetch(engine, url, 100);
        ASSERT_TRUE(body.ok()) << url << ": " << body.error();
        EXPECT_EQ(body->view(), pattern(10)) << url;
    }
}

TEST_F(DownloadEngineTest, SizesAndStatuses) {
    const DownloadEngine engine(settings());
    struct Case {
        std::string path;
        std::uint64_t max_bytes;
        std::string expected;  // "=<size>" for a body of that many bytes
    };
    // The same limit works in two ways. /body/1001 declares its length and is refused from the
    // headers, while /chunked/70000 declares none and can be refused only once more than 69,999
    // bytes have come in. A limit equal to the size passes in both forms.
    const std::vector<Case> cases = {
        {"/body/1000", 1000, "=1000"},
        {"/body/1001", 1000, too_large},
        {"/chunked/5000", 5000, "=5000"},
        {"/chunked/70000", 69999, too_large},
        {"/short", 5000, interrupted},
        {"/long", 5000, "=1000"},  // the bytes past the declared length are never read,
        {"/body/10", 5000, "=10"},  // nor do they spoil the next request on that connection
        {"/empty", 5000, incomplete},
        {"/no-content", 5000, incomplete},
        {"/redirect-without-target", 5000, incomplete},
        {"/status/404", 5000,
         "The publisher download is unavailable: HTTP status client error (404 Not Found) for url "
         "(https://pub.test/status/404)"},
        {"/status/503", 5000,
         "The publisher download is unavailable: HTTP status server error (503 Service Unavailable) for url "
         "(https://pub.test/status/503)"},
    };
    // One engine serves all rows, so a connection left in a bad state by one row would show in the
    // next.
    for (const Case& c : cases) {
        RecordingChannel channel;
        auto result = fetch(engine, "https://pub.test" + c.path, c.max_bytes, &channel);
        if (c.expected.starts_with("=")) {
            ASSERT_TRUE(result.ok()) << c.path << ": " << result.error();
            // The number after "=" gives the size, and comparing with the pattern checks the bytes
            // as well: for /long these must be the first 1,000 of the 3,000 sent.
            EXPECT_EQ(result->view(), pattern(std::stoul(c.expected.substr(1)))) << c.path;
        } else {
            EXPECT_EQ(error_of(result), c.expected) << c.path;
        }
    }
    // A declared length over the limit is refused before the body: not even the first
    // progress message goes out.
    RecordingChannel refused;
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/body/1001", 1000, &refused)), too_large);
    EXPECT_TRUE(refused.messages().empty());
    // Without a declared length the messages carry a null total.
    RecordingChannel undeclared;
    ASSERT_TRUE(fetch(engine, "https://pub.test/chunked/5000", 5000, &undeclared).ok());
    EXPECT_EQ(undeclared.messages().front().text, R"({"phase":"downloading","received":0,"total":null})");
    // The final message reports the bytes received even though the total stayed unknown.
    EXPECT_EQ(undeclared.messages().back().text, R"({"phase":"validating","received":5000,"total":null})");
}

TEST_F(DownloadEngineTest, RedirectsAreFollowedOnlyToAllowedPlacesAndAtMostFourTimes) {
    const DownloadEngine engine(settings());
    // Four redirects make five requests, the last being /hop/0, which answers. Starting at 5 asks
    // for one redirect too many.
    EXPECT_EQ(fetch(engine, "https://pub.test/hop/4", 100)->view(), "arrived");
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/hop/5", 100)), unreachable);
    // The counter is shared by the suite, so the test compares it with its value before the
    // request and not with zero.
    const int foreign_before = foreign_hits;
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/to-foreign", 100)), unreachable);
    EXPECT_EQ(foreign_hits, foreign_before);
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/to-http", 100)), unreachable);
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/to-repaired", 100)), unreachable);
    // The redirect policy itself: the first URL counts as visited.
    std::vector<Url> visited(4, *parse_url("https://pub.test/a"));
    // Four visited addresses are the first one and three redirects, so this would be the fourth
    // redirect and is allowed.
    EXPECT_TRUE(engine.check_publisher_redirect(*parse_url("https://www.pub.test/b"), visited).ok());
    // A fifth entry makes the next redirect the fifth, and it is refused although its host is
    // listed.
    visited.push_back(visited.front());
    EXPECT_EQ(engine.check_publisher_redirect(*parse_url("https://www.pub.test/b"), visited).error(),
              "The publisher redirected outside the catalog.");
}

TEST_F(DownloadEngineTest, OneDeadlineCoversTheWholeRedirectChain) {
    const DownloadEngine engine(settings(1500ms));
    // Each hop takes 600 ms, well inside the time-out on its own.
    EXPECT_EQ(fetch(engine, "https://pub.test/slow-hop/1", 100)->view(), "arrived");
    // Four waits would need 2,400 ms, so the deadline passes during the third. A time-out
    // restarted at each hop would let this one arrive.
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/slow-hop/3", 100)), unreachable);
}

TEST_F(DownloadEngineTest, RefusedUrlsMakeNoRequest) {
    const DownloadEngine engine(settings());
    const int before = requests;
    // The server's true address, which would answer if the engine tried it; it is refused because
    // the host is not listed.
    const std::string loopback = "https://127.0.0.1:" + std::to_string(server->port()) + "/body/10";
    struct Case {
        std::string url;
        std::string expected;
    };
    // The rows differ in scheme, user name, host, numeric address and a query on the content host.
    // The last cannot be parsed at all, because its bracket is never closed, and so gets a
    // sentence of its own.
    for (const Case& c : std::vector<Case>{{"http://pub.test/body/10", not_listed},
                                           {"https://user@pub.test/body/10", not_listed},
                                           {"https://other.test/body/10", not_listed},
                                           {loopback, not_listed},
                                           {"https://content.test/body/10?x", not_listed},
                                           {"https://[pub.test/", "Invalid publisher URL."}})
        EXPECT_EQ(error_of(fetch(engine, c.url, 100)), c.expected) << c.url;
    // A flag that is already set stops an allowed address before any connection is made.
    std::atomic<bool> already{true};
    EXPECT_EQ(error_of(engine.download_bytes("https://pub.test/body/10", 100, already, nullptr)), cancelled);
    // The errors alone do not prove that nothing was sent; the unchanged counter does.
    EXPECT_EQ(requests, before);
}

TEST_F(DownloadEngineTest, SlowBodyProgressIsThrottled) {
    const DownloadEngine engine(settings());
    RecordingChannel channel;
    const auto started = std::chrono::steady_clock::now();
    auto body = fetch(engine, "https://pub.test/slow", 200000, &channel);
    const auto took = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(body.ok()) << body.error();
    // Twenty blocks of 4,096 bytes, the 81,920 that the final message reports.
    EXPECT_EQ(body->size(), 20u * 4096);
    auto messages = channel.messages();
    // At least a second of body: a handful of messages, never two within 125 ms while
    // reading, so no more than one per 125 ms plus the first and the last.
    ASSERT_GE(messages.size(), 4u);
    // The bound grows with the measured time, so a slow machine does not fail it. A transfer of
    // exactly one second allows 8 + 2 = 10 messages.
    EXPECT_LE(messages.size(), static_cast<std::size_t>(took / 125ms) + 2);
    // Leaves out the last message: "validating" is sent when the body ends, however recent the one
    // before it.
    for (std::size_t i = 1; i + 1 < messages.size(); ++i)
        EXPECT_GE(messages[i].at - messages[i - 1].at, 125ms) << i;
    EXPECT_EQ(messages.back().text, R"({"phase":"validating","received":81920,"total":null})");
}

TEST_F(DownloadEngineTest, StallsEndAtTheTimeOut) {
    const DownloadEngine engine(settings(1500ms));
    auto started = std::chrono::steady_clock::now();
    // The headers and some bytes came before the stall, hence the interrupted sentence. The next
    // request stalls before its headers and gets the other one.
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/stall-body", 200000)), interrupted);
    EXPECT_EQ(error_of(fetch(engine, "https://pub.test/stall-headers", 200000)), unreachable);
    // Two deadlines of 1.5 s make about 3 s. The bound leaves room for a slow machine yet stays
    // far below the 60 s for which the server would wait.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 8s);
}

TEST_F(DownloadEngineTest, CancelStopsAWaitingTransferAtOnce) {
    // The time-out is ten times the 3 s allowed below, so a quick end can come only from the
    // cancel.
    const DownloadEngine engine(settings(30s));
    for (const char* path : {"/stall-body", "/stall-headers"}) {
        // Declared before the future, so the flag outlives the task that reads it through a
        // reference.
        std::atomic<bool> cancel{false};
        auto started = std::chrono::steady_clock::now();
        auto result = std::async(std::launch::async, [&] {
            return engine.download_bytes(std::string("https://pub.test") + path, 200000, cancel, nullptr);
        });
        // Gives the transfer time to connect and reach its stall, so that the cancel meets a
        // waiting transfer and not one about to start.
        std::this_thread::sleep_for(300ms);
        cancel = true;
        EXPECT_EQ(error_of(result.get()), cancelled) << path;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << path;
    }
}

TEST_F(DownloadEngineTest, CertificatesAreChecked) {
    // A certificate for another name, signed by the trusted CA.
    DownloadSettings wrong_name = settings();
    // Sends this one name to the second server, whose certificate comes from the same authority
    // but names another host. The name is then the sole reason to refuse it.
    wrong_name.connect_to = {"pub.test:443:127.0.0.1:" + std::to_string(wrong_name_server->port())};
    EXPECT_EQ(error_of(fetch(DownloadEngine(wrong_name), "https://pub.test/body/10", 100)), unreachable);
    // The system's roots do not know the test CA.
    DownloadSettings system_roots = settings();
    system_roots.ca_file.clear();
    EXPECT_EQ(error_of(fetch(DownloadEngine(system_roots), "https://pub.test/body/10", 100)), unreachable);
}

TEST_F(DownloadEngineTest, ASecondOperationIsRefusedWhileOneRuns) {
    const DownloadEngine engine(settings(30s));
    scripture::downloads::DownloadManager manager;
    auto first = scripture::downloads::begin_download_operation(manager, "first-op");
    ASSERT_TRUE(first.ok());
    // Taken before the guard moves into the task, because afterwards "first" no longer holds the
    // operation. The flag is read again once the task has ended.
    auto flag = first->cancel_flag();
    // The slot was taken before the task started, so the refusal tested below does not depend on
    // how soon the thread runs.
    auto running = std::async(std::launch::async, [&] {
        auto operation = std::move(first).value();  // the guard ends with the work
        return engine.download_bytes("https://pub.test/stall-body", 200000, *operation.cancel_flag(), nullptr);
    });
    // Lets the transfer begin, so that the later cancel ends real work.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(scripture::downloads::begin_download_operation(manager, "second-op").error(),
              "Another download is in progress. Wait for it to finish or cancel it first.");
    ASSERT_TRUE(scripture::downloads::cancel_download(manager, "first-op").ok());
    // Waits for the task to return. Its local guard is destroyed by then, which is what makes the
    // last expectation hold without another wait.
    EXPECT_EQ(error_of(running.get()), cancelled);
    EXPECT_TRUE(flag->load());
    EXPECT_TRUE(scripture::downloads::begin_download_operation(manager, "second-op").ok());
}

}  // namespace
}  // namespace eluvora::downloads
