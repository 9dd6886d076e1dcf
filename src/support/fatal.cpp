// Fail-fast termination for unexpected internal failures.
#include "support/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace eluvora {

void fail_fast(std::string_view report) {
    // write(2) rather than stdio: the report must reach stderr even if stdio is in a bad state.
    std::string_view prefix = "eluvora: fatal: ";
    (void)!::write(STDERR_FILENO, prefix.data(), prefix.size());
    (void)!::write(STDERR_FILENO, report.data(), report.size());
    (void)!::write(STDERR_FILENO, "\n", 1);
    std::abort();
}

}  // namespace eluvora
