// The library's commands: chapters, reading positions and history, highlights, search.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> library_routes();
// The two search commands, listed by library_routes().
std::vector<Route> search_routes();

}  // namespace eluvora::commands
