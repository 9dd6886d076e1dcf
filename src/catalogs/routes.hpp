// The Bible catalogs' commands: get_bible_catalog and get_public_content_catalog.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> catalogs_routes();

}  // namespace eluvora::commands
