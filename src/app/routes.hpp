// The shell's own commands, and the table of every routed command. The application is the only
// place that gathers the subsystems' route lists: each subsystem names its own routes and knows
// nothing of the others'.
#pragma once

#include "commands/command.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace eluvora::commands {

// Start-up, the phone-only answers, the video page commands, store_manages_updates and
// cancel_download.
std::vector<Route> shell_routes();

// Every routed command.
std::vector<Route> all_routes();

// The commands a page may send a large file to through an upload, each with the most bytes
// its upload takes: the size the command itself accepts, so the host stops a larger body
// before it is written out.
std::map<std::string, std::uint64_t> upload_limits();

}  // namespace eluvora::commands
