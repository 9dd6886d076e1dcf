// Fail-fast termination: an unexpected internal failure (a broken built-in text, a broken
// invariant) writes one report to stderr and ends the process at once, with no clean-up.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace eluvora {

[[noreturn]] void fail_fast(std::string_view report);

// Unwraps a Result that can only fail when the program itself is broken.
template <typename R>
auto expect_ok(R&& result, std::string_view report) {
    if (!result.ok()) {
        std::string text(report);
        text += ": ";
        text += result.error();
        fail_fast(text);
    }
    return std::forward<R>(result).value();
}

}  // namespace eluvora
