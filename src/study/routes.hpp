// The study package and editions' commands: passage study, lexicon lookup and the study
// resource download.
#pragma once

#include "commands/command.hpp"

#include <vector>

namespace eluvora::commands {

std::vector<Route> study_routes();

}  // namespace eluvora::commands
