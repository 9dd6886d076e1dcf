// The commentary commands as the dispatcher routes them.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> commentaries_routes();

}  // namespace eluvora::commands
