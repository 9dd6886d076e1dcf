// The backup commands (none routed yet).
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> backup_routes();

}  // namespace eluvora::commands
