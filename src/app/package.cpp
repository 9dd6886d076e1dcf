// Package identity on Linux: none; updates are the application's own.
#include "app/package.hpp"

namespace eluvora::app {

bool store_manages_updates() { return false; }

}  // namespace eluvora::app
