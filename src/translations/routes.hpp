// The translations' commands: the library listing with its first-use install, the imports,
// the catalog download and the removal of a Bible.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> translations_routes();

}  // namespace eluvora::commands
