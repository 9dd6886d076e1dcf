// The study-document commands: the import and the library's list, open and delete.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> documents_routes();

}  // namespace eluvora::commands
