// Time in milliseconds since 1970-01-01 00:00:00 UTC, behind a clock that tests can replace.
#pragma once

#include <cstdint>
#include <functional>

namespace eluvora {

using Milliseconds = std::int64_t;

// The current time. Tests install a fixed or stepping clock with set_clock_for_testing.
Milliseconds now_ms();

// Replaces the clock process-wide; pass an empty function to restore the system clock.
void set_clock_for_testing(std::function<Milliseconds()> clock);

}  // namespace eluvora
