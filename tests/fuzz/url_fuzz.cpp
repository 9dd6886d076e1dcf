// The URL parser every catalog address and redirect Location goes through. The input is an
// address, or, after a line feed, a reference and the base it is resolved against. Beside the
// sanitizers it checks that what parses serialises to text that parses again to the same URL
// (the serialisation is what curl is handed, so a second reading must not move it), and that a
// URL with a host is of the same origin as itself and as its second reading (one without a host
// has an opaque origin, the same as no other).
#include "fuzz_input.hpp"
#include "downloads/url.hpp"

using namespace eluvora;

namespace {

void check_round_trip(const downloads::Url& url) {
    const std::string text = url.serialize();
    const auto again = downloads::parse_url(text);
    if (!again) fuzz::property_failed("the serialisation does not parse", text);
    if (again->serialize() != text) fuzz::property_failed("the serialisation moves when read again", text + " -> " + again->serialize());
    // A user-info part counts as a repair wherever it stands (trust checks refuse it); nothing
    // else the serialisation writes needs one.
    if (again->repaired != url.has_credentials()) fuzz::property_failed("the serialisation's repairs differ", text);
    // A URL without a host has an opaque origin, of the same origin as nothing: no download
    // check may take two such URLs for one site.
    if (url.host.has_value() != again->host.has_value()) fuzz::property_failed("the second reading gains or loses its host", text);
    if (url.host) {
        if (!downloads::same_origin(url, url)) fuzz::property_failed("a URL is not of its own origin", text);
        if (!downloads::same_origin(url, *again)) fuzz::property_failed("the second reading has another origin", text);
    } else if (downloads::same_origin(url, url)) {
        fuzz::property_failed("a URL without a host is taken for an origin", text);
    }
    if (url.host != again->host || url.port != again->port || url.path_text() != again->path_text() ||
        url.query != again->query || url.fragment != again->fragment)
        fuzz::property_failed("the second reading has other parts", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096) return 0;
    const std::string_view input = fuzz::text_of(data, size);
    const auto split = input.find('\n');
    if (split == std::string_view::npos) {
        if (auto url = downloads::parse_url(input)) check_round_trip(*url);
        return 0;
    }
    const auto base = downloads::parse_url(input.substr(split + 1));
    if (!base) return 0;
    check_round_trip(*base);
    if (auto url = downloads::parse_url(input.substr(0, split), &*base)) check_round_trip(*url);
    return 0;
}
