// The notes' commands: notes, drafts, notebooks and note windows.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> notes_routes();

}  // namespace eluvora::commands
