// The search commands' routes, listed by the library's routes.
#pragma once

#include "app/command.hpp"

#include <vector>

namespace eluvora::library {

std::vector<app::Route> search_routes();

}  // namespace eluvora::library
