// Time in milliseconds since 1970-01-01 00:00:00 UTC, behind a clock that tests can replace.
#pragma once

#include "support/result.hpp"

#include <cstdint>
#include <functional>
#include <string_view>

namespace eluvora {

using Milliseconds = std::int64_t;

// The current time. Tests install a fixed or stepping clock with set_clock_for_testing.
Milliseconds now_ms();

// The one sentence for a clock that reads before 1970: no stamp can be taken from it.
inline constexpr std::string_view CLOCK_BEFORE_1970 = "second time provided was later than self";

// The current time for a stamp that is stored or compared; a clock that reads before 1970
// fails with CLOCK_BEFORE_1970.
Result<Milliseconds> current_time_millis();

// Replaces the clock process-wide; pass an empty function to restore the system clock.
void set_clock_for_testing(std::function<Milliseconds()> clock);

}  // namespace eluvora
