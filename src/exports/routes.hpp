// The export commands: save_export, save_recovery_export and get_storage_usage.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> exports_routes();

}  // namespace eluvora::commands
