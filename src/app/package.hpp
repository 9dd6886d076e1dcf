// Whether the running program belongs to a system package store, which then owns its updates.
#pragma once

namespace eluvora::app {

// Linux builds carry no package identity: always false.
bool store_manages_updates();

}  // namespace eluvora::app
