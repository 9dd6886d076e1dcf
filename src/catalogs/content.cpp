// URLs are parsed with libcurl's URL API; host names are compared after ASCII lower-casing and
// a written default port (443) counts as none, as the URL standard's serialisation does.
#include "catalogs/content.hpp"

#include "build_settings.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"
#include "support/ascii.hpp"

#include <curl/curl.h>

#include <memory>

namespace eluvora::scripture {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// The parts of an absolute URL that these checks look at.
struct UrlParts {
    std::string scheme;
    std::string host;
    std::optional<std::string> port;
    bool has_user = false;
    bool has_password = false;
    bool has_query = false;
    bool has_fragment = false;
    std::string path;
};

std::optional<std::string> part(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out = text;
    curl_free(text);
    return out;
}

UrlHandle parse_handle(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return nullptr;
    UrlHandle url(curl_url());
    if (!url) return nullptr;
    const std::string copy(text);
    if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return nullptr;
    return url;
}

std::optional<UrlParts> parse_url(std::string_view text) {
    UrlHandle url = parse_handle(text);
    if (!url) return std::nullopt;
    UrlParts parts;
    parts.scheme = ascii::to_lower(part(url.get(), CURLUPART_SCHEME).value_or(""));
    parts.host = ascii::to_lower(part(url.get(), CURLUPART_HOST).value_or(""));
    parts.port = part(url.get(), CURLUPART_PORT);
    if (parts.scheme == "https" && parts.port == "443") parts.port.reset();
    auto user = part(url.get(), CURLUPART_USER);
    parts.has_user = user && !user->empty();
    parts.has_password = part(url.get(), CURLUPART_PASSWORD).has_value();
    parts.has_query = part(url.get(), CURLUPART_QUERY).has_value();
    parts.has_fragment = part(url.get(), CURLUPART_FRAGMENT).has_value();
    parts.path = part(url.get(), CURLUPART_PATH).value_or("");
    return parts;
}

bool valid_object_key(std::string_view key) {
    if (key.empty() || key.size() > 299) return false;
    std::size_t start = 0;
    while (true) {
        std::size_t end = key.find('/', start);
        if (end == std::string_view::npos) end = key.size();
        const std::string_view segment = key.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (char c : segment) {
            const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                 c == '-' || c == '.' || c == '_';
            if (!allowed) return false;
        }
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

std::string app_resource_base_text() {
    return "{\"baseUrl\":" + json_string(std::string(build_settings::CONTENT_BASE_URL) + "/app/") + "}";
}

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
    static const ContentHosting hosting = [] {
        auto read = read_content_hosting(content_hosting_text());
        if (!read.ok()) fail_fast("Content hosting configuration must be valid");
        return std::move(read).value();
    }();
    return hosting;
}

bool is_trusted_content_url(std::string_view url, const ContentHosting& hosting) {
    auto parts = parse_url(url);
    if (!parts) return false;
    if (parts->scheme != "https") return false;
    if (parts->has_user || parts->has_password) return false;
    if (parts->port) return false;
    if (parts->has_query || parts->has_fragment) return false;
    for (const std::string* setting : {&hosting.base_url, &hosting.fallback_url}) {
        auto trusted = parse_url(*setting);
        if (trusted && !trusted->host.empty() && trusted->host == parts->host) return true;
    }
    return false;
}

bool is_trusted_content_url(std::string_view url) { return is_trusted_content_url(url, load_content_hosting()); }

std::optional<std::string> app_resource_base_url(std::string_view settings_text) {
    auto value = json::parse(settings_text, json::Repeats::LastWins);
    if (!value.ok() || !value->is_object()) return std::nullopt;
    const json::Value* base = value->find("baseUrl");
    if (!base || !base->is_string()) return std::nullopt;
    UrlHandle url = parse_handle(base->text);
    if (!url) return std::nullopt;
    auto parts = parse_url(base->text);
    if (!parts || parts->scheme != "https" || parts->host.empty() || parts->has_user || parts->has_password ||
        parts->has_query || parts->has_fragment)
        return std::nullopt;
    if (parts->path.empty() || parts->path.back() != '/') {
        const std::string path = parts->path + "/";
        if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) return std::nullopt;
    }
    auto text = part(url.get(), CURLUPART_URL);
    if (!text) return std::nullopt;
    return text;
}

std::optional<std::string> app_resource_base_url() { return app_resource_base_url(app_resource_base_text()); }

Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text) {
    if (!valid_object_key(object_key)) return fail("Invalid resource object key.");
    auto base = app_resource_base_url(settings_text);
    if (!base) return fail("Resource hosting is not configured yet.");
    UrlHandle url = parse_handle(*base);
    if (!url) return fail("Resource hosting is not configured yet.");
    // Setting a relative reference on a URL handle resolves it against that URL.
    const std::string key(object_key);
    if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, key.c_str(), 0); code != CURLUE_OK)
        return fail(curl_url_strerror(code));
    auto text = part(url.get(), CURLUPART_URL);
    if (!text) return fail("Resource hosting is not configured yet.");
    return std::move(*text);
}

Result<std::string> hosted_resource_url(std::string_view object_key) {
    return hosted_resource_url(object_key, app_resource_base_text());
}

}  // namespace eluvora::scripture
