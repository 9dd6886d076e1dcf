// Where the program's own files live: the content host's base and fallback URLs (a settings
// text of the build, read once), the application resource base under which hosted objects
// are addressed by object key (read afresh at every use), and the checks built on them.
// Every routine has a form that takes its settings, so tests can name hosts of their own.
#pragma once

#include "downloads/url.hpp"
#include "support/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::downloads {

struct ContentHosting {
    // "baseUrl": an https origin, no path, no trailing "/"; or, for a build that carries its
    // content host, a file: URL naming the carried folder (no trailing "/").
    std::string base_url;
    std::string fallback_url;  // "fallbackUrl": an https origin on another host
};

// The built-in settings texts (JSON objects), made from the build settings.
std::string content_hosting_text();
std::string app_resource_base_text();

// Reads a content-hosting settings text: "baseUrl" and "fallbackUrl" required strings,
// other members ignored, a repeated one refused.
Result<ContentHosting> read_content_hosting(std::string_view text);
// The built-in settings, read once per process; an unreadable text stops the program
// ("Content hosting configuration must be valid").
const ContentHosting& load_content_hosting();

// True only for an https URL without user name, password, port other than 443, query or
// fragment (an empty "?" or "#" counts), whose domain is that of the base or the fallback
// URL. Text the URL parser had to repair first is never trusted, nor is an IP address.
// When the base is a file: URL (the carried folder), a file: URL is trusted only inside that
// folder: no host, query or fragment, and every segment below the folder made of ASCII
// letters, digits, "-", "." and "_" and neither "." nor ".." (so no percent-encoded escape
// either). No other file: URL is ever trusted, and the fallback is always https.
bool is_trusted_content_url(const Url& url, const ContentHosting& hosting);
bool is_trusted_content_url(std::string_view url, const ContentHosting& hosting);

// The path of a trusted content URL as the content host serves it ("/bibles/kjv/v1/bible.zip"):
// an https URL's own path, or a file: URL's path below the carried folder. None for a URL
// that is not trusted.
std::optional<std::string> content_path(const Url& url, const ContentHosting& hosting);

// The carried folder's path segments when the base is a file: URL; none otherwise.
std::optional<std::vector<std::string>> carried_folder_segments(const ContentHosting& hosting);

// The application resource base URL from its settings text, its path ending in "/"; none
// when the text does not read, is not https, has no host, or carries a user name, password,
// query or fragment. A file: base is taken only inside the carried folder of `hosting` (the
// build's own when none is given).
std::optional<Url> app_resource_base_url(std::string_view settings_text);
std::optional<Url> app_resource_base_url(std::string_view settings_text, const ContentHosting& hosting);

// The download URL of a hosted object: the resource base followed by the object key.
// "Invalid resource object key." for a key that is empty, over 299 bytes, or has an empty,
// "." or ".." segment or a character other than ASCII letters, digits, "-", "." and "_";
// "Resource hosting is not configured yet." when there is no resource base.
Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text);
Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text,
                                        const ContentHosting& hosting);

}  // namespace eluvora::downloads
