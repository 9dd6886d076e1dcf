// The run routine: assembles the host, its managed states and hooks, and runs the event loop.
#pragma once

#include "commands/command.hpp"
#include "support/result.hpp"

#include <string_view>

namespace eluvora::app {

int run(int argc, char** argv);

// The prepared library the program carries (cmake/prepared_library.cmake), Brotli-compressed;
// run registers it before any command can start a library.
std::string_view carried_prepared_library();

// The setup hook: registers "<data folder>/library.sqlite" as the library path (once; a second
// call keeps the first value). Nothing is opened or created.
Status setup_library_path(commands::AppHandle& app);

}  // namespace eluvora::app
