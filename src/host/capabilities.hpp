// What each window's page may ask of the host itself (never the application's commands,
// which every window may invoke): the fixed table from host command to the window labels
// allowed to call it, the scopes of the link opener and the asset scheme, and what a window's
// frames may load.
#pragma once

#include "support/result.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::host {

// The host commands the page bridge sends, by name.
//   window.close  window.destroy  window.minimize  window.toggle_maximize
//   window.set_fullscreen {fullscreen}  window.is_maximized  window.is_fullscreen
//   window.inner_size  window.start_dragging  window.intercept_close {enabled}
//   event.emit {event, payload}  event.emit_to {target, event, payload}
//   opener.open_url {url}  opener.open_path {path}  opener.reveal_item {path}
std::vector<std::string_view> host_command_names();

bool host_command_allowed(std::string_view command, std::string_view label);

// The host's refusal: "<command> not allowed on window <label>".
std::string host_command_refusal(std::string_view command, std::string_view label);

// The opener's URL scope: "http://*", "https://*", "mailto:*", "tel:*" (scheme in any case).
bool opener_url_allowed(std::string_view url);

// The opener's path scope, "$DOWNLOAD/*": an existing entry directly inside the Downloads
// folder after resolving "..", symbolic links and the like. Answers the resolved path.
Result<std::string> opener_path_allowed(const std::string& path, const std::string& downloads_dir);

// The asset scheme's scope, "$APPDATA/media/**": the URL path (percent-encoded absolute file
// path, as convertFileSrc writes it) resolved to an existing regular file below
// "<data_dir>/media". Answers the resolved path.
Result<std::string> resolve_asset_path(std::string_view url_path, const std::string& data_dir);

// Whether a frame of a window, the top one included, may navigate to the address. Allowed are
// the application's pages ("eluvora://localhost/…") and addresses on one of `frame_origins`
// (scheme, host and port, as "http://127.0.0.1:43127"): the video page server's origin and the
// player origin its pages embed. Everything else (other web addresses, data:, blob:, file:,
// "about:blank", "about:srcdoc") is refused before any request is sent.
bool navigation_allowed(std::string_view uri, const std::vector<std::string>& frame_origins);

// The origin the application's pages send with their cross-origin requests.
inline constexpr std::string_view PAGE_ORIGIN = "eluvora://localhost";

// The origins besides their own that the pages reach, each a scheme, host and port when it is
// not the scheme's own ("https://upload.wikimedia.org", "http://127.0.0.1:43127").
struct PageOrigins {
    std::vector<std::string> connect;  // fetched: the photo search and its photos, the Corvane API and images
    std::vector<std::string> images;   // shown by image elements: the photo search's pictures
    std::vector<std::string> media;    // played by the media element: streamed Bible audio
    std::vector<std::string> frames;   // framed: the video page server, on its port
};

// The origin of an https address ("https://commons.wikimedia.org/w/api.php" gives
// "https://commons.wikimedia.org"); nothing for any other address, one with a user name or
// password, or a host or port that is not plain letters, digits, "." and "-".
std::optional<std::string> https_origin(std::string_view url);

// The origins this build's interface reaches, from its build settings, with the video page
// server's origin when it runs.
PageOrigins program_page_origins(std::optional<std::string> video_origin);

// The Content-Security-Policy every response of the page scheme carries (an HTML page's with
// its inline scripts, see below). The pages load their own files ('self', uploads included),
// the user's media through the asset scheme, what they make themselves (blob: and data:, the
// PDF and recognition workers with their WebAssembly) and the outside origins they are given,
// each by name; frames hold their own pages and the given frame origins. Nothing else is
// reached: not another https host, nor another local listener. Plugins, a changed base address
// and form submissions are refused outright. An origin that is not a plain scheme, host and
// port is left out.
std::string page_content_policy(const PageOrigins& origins);

// The policy for an HTML page: its script sources also name the SHA-256 digest of each inline
// script the page holds (a <script> element without "src"), so those and no others run.
std::string page_content_policy(std::string_view html, const PageOrigins& origins);

// Whether an asset request came from one of the application's pages, by the one sign of its
// requester that a page cannot choose: the Origin header WebKit writes on a cross-origin
// request ("null" for a data: or sandboxed frame, the frame's own origin for a web page).
// A request without it (an image or media element without a crossorigin attribute) could come
// from any frame and is refused.
bool asset_requester_allowed(const char* origin_header);

// Percent-decoding; nullopt for a broken escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace eluvora::host
