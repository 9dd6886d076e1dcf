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
// the application's pages ("eluvora://localhost/…"), the empty documents "about:blank" and
// "about:srcdoc" (which take their parent's origin), and addresses on one of `frame_origins`
// (scheme, host and port, as "http://127.0.0.1:43127"): the video page server's origin and the
// player origin its pages embed. Everything else (other web addresses, data:, blob:, file:) is
// refused before any request is sent.
bool navigation_allowed(std::string_view uri, const std::vector<std::string>& frame_origins);

// The origin the application's pages send with their cross-origin requests.
inline constexpr std::string_view PAGE_ORIGIN = "eluvora://localhost";

// Whether an asset request came from one of the application's pages, by the one sign of its
// requester that a page cannot choose: the Origin header WebKit writes on a cross-origin
// request ("null" for a data: or sandboxed frame, the frame's own origin for a web page).
// A request without it (an image or media element without a crossorigin attribute) could come
// from any frame and is refused.
bool asset_requester_allowed(const char* origin_header);

// Percent-decoding; nullopt for a broken escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace eluvora::host
