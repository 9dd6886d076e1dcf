// The backup commands: the study backup export, restore and preview, and the notes backup
// export and restore.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> backup_routes();

}  // namespace eluvora::commands
