// The content-hosting settings and the trust checks on them, on the WHATWG URL parser: host
// names are compared after the parser's normalisation (lower case, IDNA), and a written
// default port (443) counts as none.
#include "downloads/content_hosting.hpp"

#include "build_settings.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

namespace eluvora::downloads {

namespace {

// Decides which URLs belong to the program's content and builds the addresses of hosted objects. A
// file: URL is compared segment by segment with the folder the base setting names, an https URL by
// its host with both settings. hosted_resource_url checks the key, takes the resource base from
// its settings text and resolves the key against it. The built-in hosting settings are parsed once
// and kept, while the resource base text is parsed at every call.
bool valid_segment(std::string_view segment) {
    if (segment.empty() || segment == "." || segment == "..") return false;
    for (char c : segment) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                             c == '.' || c == '_';
        if (!allowed) return false;
    }
    return true;
}

bool plain_file_url(const Url& url) {
    return url.scheme == "file" && !url.repaired && (!url.host || url.host->empty()) && !url.has_credentials() &&
           !url.port && !url.query && !url.fragment && !url.opaque_path;
}

// The segments of `url` below the carried folder, or none when it does not lie inside it.
std::optional<std::vector<std::string>> below_carried_folder(const Url& url, const ContentHosting& hosting) {
    if (!plain_file_url(url)) return std::nullopt;
    auto folder = carried_folder_segments(hosting);
    // The folder itself does not count as inside: at least one segment must follow it. With the
    // folder /opt/content, /opt/content/a.zip leaves one segment, a.zip.
    if (!folder || url.path.size() <= folder->size()) return std::nullopt;
    for (std::size_t i = 0; i < folder->size(); ++i)
        if (url.path[i] != (*folder)[i]) return std::nullopt;
    std::vector<std::string> below(url.path.begin() + static_cast<std::ptrdiff_t>(folder->size()), url.path.end());
    // Only the segments below the folder must be plain; those of the folder just have to match, so
    // its own name may hold other characters. A trailing "/" leaves an empty last segment and is
    // refused here.
    for (const std::string& segment : below)
        if (!valid_segment(segment)) return std::nullopt;
    return below;
}

bool valid_object_key(std::string_view key) {
    if (key.empty() || key.size() > 299) return false;
    std::size_t start = 0;
    // Each round checks one segment, and the last ends at the end of the key. For "a/" the second
    // round starts at the key's end and finds an empty segment, so the key is refused.
    while (true) {
        std::size_t end = key.find('/', start);
        if (end == std::string_view::npos) end = key.size();
        if (!valid_segment(key.substr(start, end - start))) return false;
        if (end == key.size()) return true;
        start = end + 1;
    }
}

std::string json_string(std::string_view text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

}  // namespace

std::string content_hosting_text() {
    return "{\"baseUrl\":" + json_string(build_settings::CONTENT_BASE_URL) +
           ",\"fallbackUrl\":" + json_string(build_settings::CONTENT_FALLBACK_URL) + "}";
}

// "/app/" is appended as it stands, so a base setting that ended in "/" would give a doubled
// slash.
std::string app_resource_base_text() {
    return "{\"baseUrl\":" + json_string(std::string(build_settings::CONTENT_BASE_URL) + "/app/") + "}";
}

// Checks only that both members are present and are strings. Neither is parsed as a URL here, so
// one that does not parse passes and later simply matches nothing in the trust checks.
Result<ContentHosting> read_content_hosting(std::string_view text) {
    static const json::RecordShape shape{"ContentHosting", {"baseUrl", "fallbackUrl"}};
    auto value = TRY(json::parse(text));
    if (!value.is_object()) return json::invalid_type(value, "struct ContentHosting");
    auto fields = TRY(json::Fields::read(value, shape));
    ContentHosting hosting;
    hosting.base_url = TRY(json::required_field(fields, "baseUrl", json::read_string));
    hosting.fallback_url = TRY(json::required_field(fields, "fallbackUrl", json::read_string));
    return hosting;
}

const ContentHosting& load_content_hosting() {
    // The language runs this initialiser once even when several threads arrive together, and later
    // calls return the same object.
    static const ContentHosting hosting = [] {
        auto read = read_content_hosting(content_hosting_text());
        if (!read.ok()) fail_fast("Content hosting configuration must be valid");
        return std::move(read).value();
    }();
    return hosting;
}

std::optional<std::vector<std::string>> carried_folder_segments(const ContentHosting& hosting) {
    auto base = parse_url(hosting.base_url);
    if (!base || !plain_file_url(*base)) return std::nullopt;
    std::vector<std::string> segments = base->path;
    if (!segments.empty() && segments.back().empty()) segments.pop_back();  // a written trailing "/"
    for (const std::string& segment : segments)
        if (segment.empty()) return std::nullopt;
    return segments;
}

std::optional<std::string> content_path(const Url& url, const ContentHosting& hosting) {
    if (url.scheme == "file") {
        auto below = below_carried_folder(url, hosting);
        if (!below) return std::nullopt;
        std::string path;
        // Segments are stored without slashes, so each gets one in front: bibles and a.zip become
        // "/bibles/a.zip".
        for (const std::string& segment : *below) path += "/" + segment;
        return path;
    }
    if (!is_trusted_content_url(url, hosting)) return std::nullopt;
    return url.path_text();
}

bool is_trusted_content_url(const Url& url, const ContentHosting& hosting) {
    if (url.scheme == "file") return below_carried_folder(url, hosting).has_value();
    if (url.repaired) return false;
    if (url.scheme != "https") return false;
    if (url.has_credentials()) return false;
    if (url.port) return false;  // 443 was dropped by parsing
    if (url.query || url.fragment) return false;
    if (url.host_kind != HostKind::Domain) return false;
    // Either host is enough. A setting that does not parse, or whose host is not a domain, is
    // passed over and the other can still match.
    for (const std::string* setting : {&hosting.base_url, &hosting.fallback_url}) {
        auto trusted = parse_url(*setting);
        if (trusted && trusted->host_kind == HostKind::Domain && trusted->host == url.host) return true;
    }
    return false;
}

bool is_trusted_content_url(std::string_view url, const ContentHosting& hosting) {
    auto parsed = parse_url(url);
    return parsed && is_trusted_content_url(*parsed, hosting);
}

std::optional<Url> app_resource_base_url(std::string_view settings_text) {
    return app_resource_base_url(settings_text, load_content_hosting());
}

std::optional<Url> app_resource_base_url(std::string_view settings_text, const ContentHosting& hosting) {
    auto value = json::parse(settings_text, json::Repeats::LastWins);
    if (!value.ok() || !value->is_object()) return std::nullopt;
    const json::Value* base = value->find("baseUrl");
    if (!base || !base->is_string()) return std::nullopt;
    auto url = parse_url(base->text);
    if (url && url->scheme == "file") {
        // Only a folder inside the carried content folder, ending in "/".
        Url probe = *url;
        // The trust check refuses an empty last segment, which is just what a trailing "/" leaves,
        // so a copy with "x" in its place is checked instead. The carried folder itself therefore
        // passes when written with its "/", but not without it, as nothing then lies below it.
        if (!probe.path.empty() && probe.path.back().empty()) probe.path.back() = "x";
        if (!is_trusted_content_url(probe, hosting)) return std::nullopt;
        // Resolving a relative reference replaces the last path segment. The empty one added here
        // is what gets replaced; without it the folder's own name would be lost.
        if (url->path.empty() || !url->path.back().empty()) url->path.emplace_back();
        return url;
    }
    // An https base is not compared with the hosts in hosting, and it may name a port, unlike a
    // URL that is_trusted_content_url accepts.
    if (!url || url->scheme != "https" || !url->host || url->host->empty() || url->has_credentials() || url->query ||
        url->fragment)
        return std::nullopt;
    if (url->path.empty() || !url->path.back().empty()) url->path.emplace_back();  // the path ends in "/"
    return url;
}

Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text) {
    return hosted_resource_url(object_key, settings_text, load_content_hosting());
}

Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text,
                                        const ContentHosting& hosting) {
    // This must come before resolving: a key that passes has no ":", no leading "/" and no ".."
    // segment, so it cannot switch scheme or host or climb out of the base path.
    if (!valid_object_key(object_key)) return fail("Invalid resource object key.");
    auto base = app_resource_base_url(settings_text, hosting);
    if (!base) return fail("Resource hosting is not configured yet.");
    // A base path of "/app/" with the key "a/b.zip" gives "/app/a/b.zip".
    auto resolved = parse_url(object_key, &*base);
    if (!resolved) return fail("Invalid URL: the object key does not resolve against the resource base.");
    return resolved->serialize();
}

}  // namespace eluvora::downloads
