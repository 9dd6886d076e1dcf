// The small HTTP/1.x listener under the loopback video page server. One thread accepts
// connections and reads their requests, all at once, without blocking on any of them, and puts
// each complete request in a queue; the page thread takes them one at a time and gives back the
// answer, which the listener thread sends. Only GET pages are served, so a request with a body
// is answered and its connection closed.
//
// Limits, so that no local client can keep another one waiting: a request's head must arrive
// whole within `request` of the moment the connection began to wait for it (a silent client and
// one that sends a byte a second both lose their connection); at most `connections` are kept,
// and a new one replaces the one that has waited longest for its request; an answer the client
// does not take within `write` closes the connection.
//
// Why not the HTTP server already in the process (libsoup's SoupServer, which WebKitGTK links):
// it reads its connections on the GLib main context that draws the windows, and the limits above
// (a head whole within a time from the first wait, a cap that drops the longest waiter) are not
// among its settings; this listener is small because it serves GET pages only.
#pragma once

#include "support/result.hpp"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace eluvora::video_player {

struct ServingLimits {
    std::size_t connections = 256;
    std::chrono::milliseconds request{2000};
    std::chrono::milliseconds write{2000};
    std::size_t head_bytes = 16 * 1024;
};

struct ListenerRequest {
    std::uint64_t connection = 0;
    std::string method;
    std::string target;  // exactly as received
    std::vector<std::pair<std::string, std::string>> headers;
    // False when the request could not be read as HTTP (its answer then closes the connection).
    bool well_formed = true;
    // What the client asked of the connection after this request (HTTP/1.1: open unless
    // "Connection: close"; HTTP/1.0: closed unless "Connection: keep-alive").
    bool keep_alive = false;
};

// Takes the first request head from the bytes a connection has sent so far, removing it (and
// its blank line) from `in`: nothing while the head is not whole and within `head_bytes`; a head
// over that limit comes back not well formed, and `in` is emptied. The listener reads every
// request with it, one after the other, so pipelined requests come out in order.
std::optional<ListenerRequest> take_request_head(std::string& in, std::size_t head_bytes);

class PageListener {
public:
    // Binds 127.0.0.1 on a port the system chooses and listens (backlog 128); the listener
    // thread is started by `start`.
    static Result<std::unique_ptr<PageListener>> bind_loopback(ServingLimits limits);
    ~PageListener();
    PageListener(const PageListener&) = delete;
    PageListener& operator=(const PageListener&) = delete;

    int port() const { return m_port; }
    Status start();
    // The next complete request, waiting while there is none; nothing once the listener failed
    // or stopped.
    std::optional<ListenerRequest> next_request();
    // Sends a whole response (status line, headers, body) on the request's connection; the
    // connection closes after it when `close` is set. A connection that has gone is ignored.
    void answer(std::uint64_t connection, std::string response, bool close);
    void stop();

private:
    PageListener(int listen_fd, int wake_fd, int port, ServingLimits limits);
    void run();
    void wake();

    int m_listen_fd;
    int m_wake_fd;
    int m_port;
    ServingLimits m_limits;
    std::thread m_thread;

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<ListenerRequest> m_requests;
    struct Outgoing {
        std::uint64_t connection;
        std::string bytes;
        bool close;
    };
    std::vector<Outgoing> m_outgoing;
    bool m_stopped = false;
};

}  // namespace eluvora::video_player
