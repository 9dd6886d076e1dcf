// The process clock: the system's real-time clock unless a test replaced it.
#include "support/clock.hpp"

#include <chrono>
#include <mutex>

namespace eluvora {
namespace {
std::mutex g_clock_mutex;
std::function<Milliseconds()> g_clock;
}  // namespace

Milliseconds now_ms() {
    {
        std::lock_guard lock(g_clock_mutex);
        if (g_clock) return g_clock();
    }
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Result<Milliseconds> current_time_millis() {
    Milliseconds now = now_ms();
    if (now < 0) return fail(std::string(CLOCK_BEFORE_1970));
    return now;
}

void set_clock_for_testing(std::function<Milliseconds()> clock) {
    std::lock_guard lock(g_clock_mutex);
    g_clock = std::move(clock);
}

}  // namespace eluvora
