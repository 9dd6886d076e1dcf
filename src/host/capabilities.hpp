// What each window's page may ask of the host itself (never the application's commands,
// which every window may invoke): the fixed table from host command to the window labels
// allowed to call it, and the scopes of the link opener and the asset scheme.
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

// Percent-decoding; nullopt for a broken escape or an encoded NUL.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace eluvora::host
