// The link opener's file side, for native callers: hands a file to the system's default
// handler through GIO, or asks the file manager to show it in its folder. The page-facing
// opener commands check their path scope first and then come here.
#pragma once

#include "support/result.hpp"

#include <string>

namespace eluvora::host {

// Opens a URI with the system's default handler; the failure is GIO's message.
Status open_uri(const std::string& uri);
// Opens a local file with its default handler.
Status open_path(const std::string& path);
// Shows the file selected in the file manager; without one, opens its folder.
Status reveal_item_in_dir(const std::string& path);

}  // namespace eluvora::host
