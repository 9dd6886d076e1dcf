// The update commands (none routed yet).
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> updates_routes();

}  // namespace eluvora::commands
