// Where the program's own files live: the content host's base and fallback URLs (a settings
// text of the build, read once), the application resource base under which hosted objects
// are addressed by object key (read afresh at every use), and the checks built on them.
// Every routine has a form that takes its settings, so tests can use their own hosts.
#pragma once

#include "downloads/content_hosting.hpp"
#include "support/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace eluvora::scripture {

// The settings and checks live with the download engine, which relies on them.
using ::eluvora::downloads::ContentHosting;
using ::eluvora::downloads::app_resource_base_text;
using ::eluvora::downloads::content_hosting_text;
using ::eluvora::downloads::load_content_hosting;
using ::eluvora::downloads::read_content_hosting;
using ::eluvora::downloads::is_trusted_content_url;
bool is_trusted_content_url(std::string_view url);

// The application resource base URL from its settings text, its path ending in "/"; none
// when the text does not read, is not https, has no host, or carries a user name, password,
// query or fragment.
std::optional<std::string> app_resource_base_url(std::string_view settings_text);
std::optional<std::string> app_resource_base_url();

// The download URL of a hosted object: the resource base followed by the object key.
// "Invalid resource object key." for a key that is empty, over 299 bytes, or has an empty,
// "." or ".." segment or a character other than ASCII letters, digits, "-", "." and "_";
// "Resource hosting is not configured yet." when there is no resource base.
Result<std::string> hosted_resource_url(std::string_view object_key, std::string_view settings_text);
Result<std::string> hosted_resource_url(std::string_view object_key);

}  // namespace eluvora::scripture
