// Process assembly (placeholder until the desktop host lands).
#include "app/run.hpp"

#include <cstdio>

namespace eluvora::app {

int run(int, char**) {
    std::fputs("eluvora: the desktop host is not built yet\n", stderr);
    return 1;
}

}  // namespace eluvora::app
