// Timing helpers shared by the benchmarks: the steady clock, the time since a start, and the
// sorted times of repeated runs with their median.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>
#include <ratio>
#include <vector>

namespace eluvora::bench {

using Clock = std::chrono::steady_clock;

// The time since `start` in `Unit` (std::milli: milliseconds, std::micro, std::ratio<1>: seconds).
template <typename Unit = std::milli>
double elapsed_since(Clock::time_point start) {
    return std::chrono::duration<double, Unit>(Clock::now() - start).count();
}

// The times of `runs` calls of `work(run)` in `Unit`, shortest first.
template <typename Unit = std::milli>
std::vector<double> sorted_times(int runs, const std::function<void(int)>& work) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(runs));
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        work(run);
        times.push_back(elapsed_since<Unit>(start));
    }
    std::sort(times.begin(), times.end());
    return times;
}

// The times of `runs` turns of each of several works, taken in turns within one loop (the
// first work, the second, …, then again), so that a machine that slows down or warms up
// midway weighs on every side alike. Each work's times come back shortest first.
template <typename Unit = std::milli>
std::vector<std::vector<double>> sorted_times_in_turns(int runs, const std::vector<std::function<void()>>& works) {
    std::vector<std::vector<double>> times(works.size());
    for (auto& list : times) list.reserve(static_cast<std::size_t>(runs));
    for (int run = 0; run < runs; ++run) {
        for (std::size_t k = 0; k < works.size(); ++k) {
            const auto start = Clock::now();
            works[k]();
            times[k].push_back(elapsed_since<Unit>(start));
        }
    }
    for (auto& list : times) std::sort(list.begin(), list.end());
    return times;
}

// The middle of some times (the upper middle of an even count).
inline double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The median time of `runs` calls of `work`, in milliseconds.
inline double median_ms(int runs, const std::function<void()>& work) {
    return median(sorted_times(runs, [&](int) { work(); }));
}

// A whole file's bytes (empty when it cannot be read).
inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A "/proc/self/status" field in KiB ("VmRSS:", "VmHWM:"), 0 when absent.
inline std::uint64_t status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(std::strlen(field)));
    return 0;
}

// Starts the peak resident size (VmHWM) again from the current size.
inline void reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

}  // namespace eluvora::bench
