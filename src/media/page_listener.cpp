// The loopback page listener: non-blocking sockets under one poll loop.
//
// A connection's life:
//   waiting  — reading a request head; closed when its deadline passes or it sends too much
//   queued   — its request is in the queue for the page thread; the socket is not polled
//   writing  — sending the answer; then closed, or waiting again (keep-alive)
#include "media/page_listener.hpp"

#include "support/fatal.hpp"
#include "support/os_error.hpp"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <unordered_map>

namespace eluvora::video_player {

namespace {

using Clock = std::chrono::steady_clock;

// The characters HTTP allows in a token, the form of methods and header names. A space, a colon,
// control bytes and bytes above 127 match neither the ranges nor the list, so they are refused.
bool is_token_char(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// An empty text is no token, so a request line that starts with a space, or a header line that
// starts with a colon, fails here.
bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return is_token_char(static_cast<unsigned char>(c)); });
}

// Strips only spaces and tabs, the blanks HTTP allows around a header value. The result is a view
// into the caller's bytes and lives no longer than they do.
std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Header names and tokens compare without regard to case.
bool is_named(std::string_view name, std::string_view wanted) {
    // The sizes are compared first because the views are not zero-terminated; strncasecmp then
    // stays inside both of them.
    return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), wanted.size()) == 0;
}

// True when a comma-separated header value lists `token` (any case).
bool lists_token(std::string_view value, std::string_view token) {
    // Takes one item off the front per turn. For "Upgrade, keep-alive" the first item is
    // "Upgrade", then " keep-alive" is trimmed and compared. Whole items are compared, so "close"
    // is not found in "closed".
    while (!value.empty()) {
        auto comma = value.find(',');
        std::string_view item = trim_spaces(value.substr(0, comma));
        if (is_named(item, token)) return true;
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
    return false;
}

// Reads one request head (without its closing blank line). A head that is not HTTP/1.0 or
// HTTP/1.1, or that announces a body, comes back not well formed.
ListenerRequest read_head(std::string_view head) {
    ListenerRequest request;
    // Every early return below hands back a refused request; only a head read to its end sets this
    // to true. keep_alive also stays false until then.
    request.well_formed = false;
    auto line_end = head.find("\r\n");
    std::string_view line = head.substr(0, line_end);
    auto first = line.find(' ');
    auto last = line.rfind(' ');
    // The method ends at the first space and the version starts after the last one. "GET /x" has a
    // single space, so both searches find the same place and there is no version.
    if (first == std::string_view::npos || first == last) return request;
    std::string_view method = line.substr(0, first);
    std::string_view target = line.substr(first + 1, last - first - 1);
    std::string_view version = line.substr(last + 1);
    // With "GET /a b HTTP/1.1" the target comes out as "/a b"; the inner space shows that the line
    // has more than three parts, and it is refused.
    if (!is_token(method) || target.empty() || target.find(' ') != std::string_view::npos) return request;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return request;
    request.method = method;
    request.target = target;

    bool listed_close = false;
    bool listed_keep_alive = false;
    std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
    while (!rest.empty()) {
        auto end = rest.find("\r\n");
        std::string_view header = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        auto colon = header.find(':');
        // The name must be a token right up to the colon, so "Host : x" is refused, and so is a
        // folded line that begins with a space.
        if (colon == std::string_view::npos || !is_token(header.substr(0, colon))) return request;
        std::string_view name = header.substr(0, colon);
        std::string_view value = trim_spaces(header.substr(colon + 1));
        // The listener never reads a body. If one were let through, its bytes would stay in the
        // buffer and be read as the next request head. The comparison is textual, so only a plain
        // "0" passes.
        if (is_named(name, "Content-Length") && value != "0") return request;
        if (is_named(name, "Transfer-Encoding")) return request;
        if (is_named(name, "Connection")) {
            listed_close = listed_close || lists_token(value, "close");
            listed_keep_alive = listed_keep_alive || lists_token(value, "keep-alive");
        }
        request.headers.emplace_back(name, value);
    }
    request.well_formed = true;
    // "close" wins when both words are listed. Without a Connection header, HTTP/1.1 stays open
    // and HTTP/1.0 closes.
    request.keep_alive = !listed_close && (version == "HTTP/1.1" || listed_keep_alive);
    return request;
}

}  // namespace

// The limit counts the closing blank line. With head_bytes 16384, a blank line found at 16380 ends
// exactly on the limit and is accepted, while one at 16381 is refused. Without a blank line the
// bytes may grow to 16384 before the head is given up.
std::optional<ListenerRequest> take_request_head(std::string& in, std::size_t head_bytes) {
    auto end = in.find("\r\n\r\n");
    if (end == std::string::npos || end + 4 > head_bytes) {
        if (end == std::string::npos && in.size() <= head_bytes) return std::nullopt;
        ListenerRequest request;
        request.well_formed = false;
        in.clear();
        return request;
    }
    ListenerRequest request = read_head(std::string_view(in).substr(0, end));
    // Whatever follows the blank line stays in the buffer as the start of the next request. The
    // request holds its own strings, so erasing these bytes does not disturb it.
    in.erase(0, end + 4);
    return request;
}

Result<std::unique_ptr<PageListener>> PageListener::bind_loopback(ServingLimits limits) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(os_error_text(errno));
    // The error number is passed by value, read from errno before close runs, since close may
    // overwrite errno.
    auto close_with = [fd](int error) {
        ::close(fd);
        return fail(os_error_text(error));
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the system pick a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return close_with(errno);
    if (::listen(fd, 128) != 0) return close_with(errno);
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return close_with(errno);
    // The eventfd lets other threads interrupt poll: writing to it makes it readable, and run
    // always polls it.
    int wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake_fd < 0) return close_with(errno);
    return std::unique_ptr<PageListener>(new PageListener(fd, wake_fd, ntohs(address.sin_port), limits));
}

PageListener::PageListener(int listen_fd, int wake_fd, int port, ServingLimits limits)
    : m_listen_fd(listen_fd), m_wake_fd(wake_fd), m_port(port), m_limits(limits) {}

// The order matters: run uses both descriptors until it returns, so they are closed only after the
// join. The thread is not joinable when start was never called.
PageListener::~PageListener() {
    stop();
    if (m_thread.joinable()) m_thread.join();
    ::close(m_listen_fd);
    ::close(m_wake_fd);
}

// A thread that cannot be started ends in fail_fast rather than in a returned error, so the status
// that comes back is always ok.
Status PageListener::start() {
    try {
        m_thread = std::thread([this] {
            pthread_setname_np(pthread_self(), "video-accept");
            run();
        });
    } catch (const std::system_error& error) {
        fail_fast("The video page listener could not start its thread: " + os_error_text(error.code()));
    }
    return ok();
}

// Requests already queued are still handed out after a stop; nothing is returned only once the
// queue is empty as well.
std::optional<ListenerRequest> PageListener::next_request() {
    std::unique_lock lock(m_lock);
    m_ready.wait(lock, [this] { return m_stopped || !m_requests.empty(); });
    if (m_requests.empty()) return std::nullopt;
    ListenerRequest request = std::move(m_requests.front());
    m_requests.pop_front();
    return request;
}

// Called from the page thread. It touches no socket: the answer is left in m_outgoing, and the
// listener thread, the only user of the connections, picks it up after the wake.
void PageListener::answer(std::uint64_t connection, std::string response, bool close) {
    {
        std::lock_guard lock(m_lock);
        m_outgoing.push_back({connection, std::move(response), close});
    }
    wake();
}

// The flag is set under the lock so that a waiter in next_request cannot test it, miss the change
// and then sleep through the notification. The wake brings run out of poll to see it too.
void PageListener::stop() {
    {
        std::lock_guard lock(m_lock);
        m_stopped = true;
    }
    m_ready.notify_all();
    wake();
}

// Adds one to the eventfd's counter. The result can be ignored: a write refused because the
// counter is full means that it is readable already.
void PageListener::wake() {
    std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake_fd, &one, sizeof one);
}

// The connection table is local to this thread and needs no lock; only m_requests, m_outgoing and
// m_stopped are shared. Each pass polls, takes over finished answers, reads and sends, drops
// expired connections, and accepts new ones last, so expired ones have already made room.
void PageListener::run() {
    enum class State { Waiting, Queued, Writing };
    struct Connection {
        int fd = -1;
        State state = State::Waiting;
        std::string in;
        std::string out;
        std::size_t sent = 0;
        bool close_after = false;
        Clock::time_point waiting_since;
        Clock::time_point deadline;
    };
    std::unordered_map<std::uint64_t, Connection> connections;
    // Ids count up and are never reused, unlike descriptors, so a late answer cannot reach a newer
    // connection that got the same descriptor.
    std::uint64_t next_id = 1;

    // Erasing the entry leaves any reference to that Connection dangling, so callers move on at
    // once after closing.
    auto close_connection = [&](std::uint64_t id) {
        auto found = connections.find(id);
        if (found == connections.end()) return;
        ::close(found->second.fd);
        connections.erase(found);
    };
    // The deadline is set once per wait and not moved when bytes arrive; that is what stops a
    // client that sends slowly from holding on.
    auto start_waiting = [&](Connection& c, Clock::time_point now) {
        c.state = State::Waiting;
        c.waiting_since = now;
        c.deadline = now + m_limits.request;
    };
    // Queues the request whose head `c.in` now holds whole, if it does; a head over the limit is
    // queued as not well formed, so that it gets its answer and the connection closes.
    auto take_request = [&](std::uint64_t id, Connection& c) {
        auto request = take_request_head(c.in, m_limits.head_bytes);
        if (!request) return;
        request->connection = id;
        // A queued connection is neither polled nor read, so it has one request in work at a time
        // and its answers keep the order of its requests.
        c.state = State::Queued;
        {
            std::lock_guard lock(m_lock);
            m_requests.push_back(std::move(*request));
        }
        m_ready.notify_one();
    };

    std::vector<pollfd> polled;
    std::vector<std::uint64_t> polled_ids;
    char buffer[4096];
    while (true) {
        auto now = Clock::now();
        polled.assign({pollfd{m_wake_fd, POLLIN, 0}, pollfd{m_listen_fd, POLLIN, 0}});
        // Entries 0 and 1 are the wake and listening sockets; their id 0 belongs to no connection,
        // since ids start at 1. The two vectors must grow together, as they are matched by index.
        polled_ids.assign({0, 0});
        std::optional<Clock::time_point> soonest;
        for (auto& [id, c] : connections) {
            if (c.state == State::Queued) continue;
            polled.push_back(pollfd{c.fd, static_cast<short>(c.state == State::Waiting ? POLLIN : POLLOUT), 0});
            polled_ids.push_back(id);
            if (!soonest || c.deadline < *soonest) soonest = c.deadline;
        }
        int timeout = -1;
        if (soonest) {
            // Rounded up, so that 1.2 ms left waits 2 ms instead of waking early and polling
            // again. A deadline already past gives 0, because a negative timeout would wait
            // without end.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(*soonest - now).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0 && errno != EINTR) break;
        now = Clock::now();

        std::uint64_t wakes = 0;
        // The counter is reset before m_outgoing is emptied. An answer added after the swap then
        // leaves the eventfd readable and the next poll returns at once; in the other order its
        // wake could be lost.
        [[maybe_unused]] auto drained = ::read(m_wake_fd, &wakes, sizeof wakes);
        std::vector<Outgoing> outgoing;
        {
            std::lock_guard lock(m_lock);
            if (m_stopped) break;
            outgoing.swap(m_outgoing);
        }
        for (auto& answer : outgoing) {
            auto found = connections.find(answer.connection);
            // The client may have been dropped meanwhile; its answer is then discarded.
            if (found == connections.end()) continue;
            Connection& c = found->second;
            c.out = std::move(answer.bytes);
            c.sent = 0;
            c.close_after = answer.close;
            c.state = State::Writing;
            c.deadline = now + m_limits.write;
        }

        for (std::size_t i = 2; i < polled.size(); ++i) {
            auto found = connections.find(polled_ids[i]);
            // A hang-up or socket error also sets revents; the recv or send below then reports it
            // and the connection is closed.
            if (found == connections.end() || polled[i].revents == 0) continue;
            std::uint64_t id = found->first;
            Connection& c = found->second;
            if (c.state == State::Waiting) {
                ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    close_connection(id);
                    continue;
                }
                if (n > 0) c.in.append(buffer, static_cast<std::size_t>(n));
                take_request(id, c);
            } else if (c.state == State::Writing) {
                // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a
                // SIGPIPE, which would by default end the process.
                ssize_t n = ::send(c.fd, c.out.data() + c.sent, c.out.size() - c.sent, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EINTR) {
                    close_connection(id);
                    continue;
                }
                if (n > 0) c.sent += static_cast<std::size_t>(n);
                // The socket took only part of the answer; the rest goes out when it is writable
                // again, under the same deadline.
                if (c.sent < c.out.size()) continue;
                if (c.close_after) {
                    close_connection(id);
                    continue;
                }
                c.out.clear();
                start_waiting(c, now);
                take_request(id, c);  // a request sent behind the last one
            }
        }

        // Deadlines: a request head that did not come whole in time, an answer not taken.
        std::vector<std::uint64_t> expired;
        for (auto& [id, c] : connections) {
            // The ids are collected first because erasing inside the loop would invalidate its
            // iterator. Queued connections still carry the deadline of their finished wait, so
            // they are left out.
            if (c.state != State::Queued && c.deadline <= now) expired.push_back(id);
        }
        for (auto id : expired) close_connection(id);

        if (polled[1].revents != 0) {
            while (true) {
                int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0) {
                    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) break;
                    // Out of descriptors or memory: a passing state; the waiting connections go first.
                    if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) break;
                    // Any other failure to accept ends serving for good.
                    std::lock_guard lock(m_lock);
                    m_stopped = true;
                    break;
                }
                // A limit of 0 is treated as 1, so that one connection can still be served.
                if (connections.size() >= std::max<std::size_t>(1, m_limits.connections)) {
                    // Full: the connection that has waited longest for its request makes room.
                    std::optional<std::uint64_t> longest;
                    for (auto& [id, c] : connections) {
                        if (c.state != State::Waiting) continue;
                        if (!longest || c.waiting_since < connections[*longest].waiting_since) longest = id;
                    }
                    // All connections are queued or being answered. Those are not cut off, so the
                    // newcomer is closed instead.
                    if (!longest) {
                        ::close(fd);
                        continue;
                    }
                    close_connection(*longest);
                }
                Connection c;
                c.fd = fd;
                start_waiting(c, now);
                connections.emplace(next_id++, std::move(c));
            }
            bool stopped = false;
            {
                std::lock_guard lock(m_lock);
                stopped = m_stopped;
            }
            if (stopped) break;
        }
    }
    for (auto& [id, c] : connections) ::close(c.fd);
    {
        std::lock_guard lock(m_lock);
        // Also set when a failed poll ended the loop, so that the page thread does not wait for
        // requests that can no longer come.
        m_stopped = true;
    }
    m_ready.notify_all();
}

}  // namespace eluvora::video_player
