// The personal library's commands: saved items and daily progress.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> personal_routes();

}  // namespace eluvora::commands
