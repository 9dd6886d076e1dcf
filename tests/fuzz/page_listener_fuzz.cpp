// The loopback video page listener's request reading (take_request_head): the bytes a client
// sends, taken as the listener takes them. Properties: bytes that arrive in small pieces give
// the same requests as bytes that arrive at once, up to the first request that is not well
// formed (its answer closes the connection); and a well-formed request, written again as a
// head, reads back as the same request.
#include "fuzz_input.hpp"
#include "media/page_listener.hpp"

#include <string>
#include <vector>

using namespace eluvora;
using video_player::ListenerRequest;

namespace {

constexpr std::size_t head_bytes = video_player::ServingLimits{}.head_bytes;

// Every request the listener would queue for these bytes, arriving `piece` bytes at a time
// (0: all at once), until one is not well formed.
std::vector<ListenerRequest> requests_of(std::string_view bytes, std::size_t piece) {
    std::vector<ListenerRequest> requests;
    std::string in;
    std::size_t at = 0;
    do {
        std::size_t count = piece == 0 ? bytes.size() : std::min(piece, bytes.size() - at);
        in.append(bytes.substr(at, count));
        at += count;
        while (auto request = video_player::take_request_head(in, head_bytes)) {
            requests.push_back(std::move(*request));
            if (!requests.back().well_formed) return requests;
        }
    } while (at < bytes.size());
    return requests;
}

bool same(const ListenerRequest& a, const ListenerRequest& b) {
    return a.well_formed == b.well_formed && a.method == b.method && a.target == b.target &&
           a.headers == b.headers && a.keep_alive == b.keep_alive;
}

std::string head_of(const ListenerRequest& request, std::string_view version) {
    std::string head = request.method + " " + request.target + " " + std::string(version) + "\r\n";
    for (const auto& [name, value] : request.headers) head += name + ": " + value + "\r\n";
    return head + "\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = fuzz::text_of(data, size);
    const auto whole = requests_of(bytes, 0);
    const auto pieces = requests_of(bytes, 1 + size % 61);
    if (whole.size() != pieces.size())
        fuzz::property_failed("pieces give as many requests as the whole", bytes);
    for (std::size_t i = 0; i < whole.size(); ++i) {
        if (!same(whole[i], pieces[i])) fuzz::property_failed("pieces give the requests of the whole", bytes);
    }
    for (const auto& request : whole) {
        if (!request.well_formed) continue;
        // Written again as HTTP/1.1 or HTTP/1.0 (whichever keeps its keep-alive reading), the
        // request reads back alike.
        for (std::string_view version : {"HTTP/1.1", "HTTP/1.0"}) {
            std::string again = head_of(request, version);
            if (again.size() > head_bytes) break;
            auto read = video_player::take_request_head(again, head_bytes);
            if (!read || !read->well_formed || read->method != request.method || read->target != request.target ||
                read->headers != request.headers || !again.empty())
                fuzz::property_failed("a request written again reads back", bytes);
            if (read->keep_alive == request.keep_alive) break;
        }
    }
    return 0;
}
