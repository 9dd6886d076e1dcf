// The media library's commands.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> media_routes();

}  // namespace eluvora::commands
