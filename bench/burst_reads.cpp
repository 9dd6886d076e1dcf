// Quick reads beside a burst of writes, through the real dispatcher, route table and worker pool
// (answers delivered on a headless main thread, as the host delivers them).
//
// On a library of the built-in KJV, for each side in turns:
//   idle     quick reads one after another with nothing else running;
//   burst    1,000 writes sent at once (highlights of every verse of Psalm 119 and days of
//            progress, alternately), then quick reads one after another until the last write
//            has answered.
// The quick reads cycle through get_chapter (John 3), get_highlights and search_study ("love",
// scope "bible"). Two route tables take turns: the program's own ("lanes": reads in their own
// lane of the pool) and the same routes with every read marked as a write ("one lane", as the
// pool ran every task before). Prints the median, 95th percentile and slowest read of each.
// Target: beside the burst, the slowest read within 100 ms.
//
//   cmake --build build --target bench_burst_reads && ./build/bench_burst_reads [turns] [writes]
#include "app/dispatcher.hpp"
#include "app/routes.hpp"
#include "bench_library.hpp"
#include "bench_support.hpp"
#include "host/headless.hpp"
#include "host/hooks.hpp"
#include "runtime/worker_pool.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace eluvora;

namespace {

struct Side {
    const char* name;
    std::vector<commands::Route> routes;
};

// One dispatcher over `routes`, its own pool and a main thread that delivers every answer.
class Caller {
public:
    Caller(std::vector<commands::Route> routes, const std::string& path)
        : m_pool(64), m_dispatcher(m_app, std::move(routes), m_pool) {
        m_app.library_path = path;
        m_app.windows = &m_windows;
        m_main = std::thread([this] {
            while (!m_stop.load()) {
                m_windows.wait_for_work(std::chrono::milliseconds(2));
                m_windows.run_pending();
            }
            m_windows.run_pending();
        });
    }
    ~Caller() {
        m_pool.wait_idle();
        m_stop.store(true);
        m_main.join();
    }

    void start(const std::string& name, const std::string& args, host::Reply reply) {
        auto parsed = host::parse_command_arguments(args);
        if (!parsed.ok()) std::fprintf(stderr, "bad arguments: %s\n", parsed.error().c_str()), std::exit(1);
        commands::Invocation invocation{name, std::move(parsed).value(), "main", {}};
        if (!m_dispatcher.dispatch(std::move(invocation), std::move(reply)))
            std::fprintf(stderr, "no route %s\n", name.c_str()), std::exit(1);
    }

    // One call to its answer, in milliseconds.
    double timed(const std::string& name, const std::string& args) {
        auto done = std::make_shared<std::promise<bool>>();
        auto future = done->get_future();
        const auto start_at = bench::Clock::now();
        start(name, args, [done](Result<std::string> answer) { done->set_value(answer.ok()); });
        if (!future.get()) std::fprintf(stderr, "%s failed\n", name.c_str()), std::exit(1);
        return bench::elapsed_since(start_at);
    }

private:
    commands::AppHandle m_app;
    host::HeadlessWindows m_windows;
    runtime::WorkerPool m_pool;
    app::Dispatcher m_dispatcher;
    std::thread m_main;
    std::atomic<bool> m_stop{false};
};

const std::vector<std::pair<std::string, std::string>> READS = {
    {"get_chapter", "{\"position\":{\"translationId\":%T,\"bookCode\":\"JHN\",\"chapter\":3}}"},
    {"get_highlights", "{}"},
    {"search_study", "{\"query\":\"love\",\"options\":{\"scope\":\"bible\"}}"},
};

std::string with_translation(std::string text, std::int64_t translation) {
    const auto at = text.find("%T");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(translation));
    return text;
}

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

struct Times {
    std::vector<double> idle, burst;
    std::vector<double> burst_seconds;
};

void one_turn(const Side& side, const std::string& path, std::int64_t kjv, int writes, int turn, Times& times) {
    Caller caller(side.routes, path);
    for (int i = 0; i < 30; ++i) {
        const auto& [name, args] = READS[static_cast<std::size_t>(i) % READS.size()];
        times.idle.push_back(caller.timed(name, with_translation(args, kjv)));
    }
    std::atomic<int> left{writes};
    const auto burst_start = bench::Clock::now();
    for (int i = 0; i < writes; ++i) {
        std::string name, args;
        if (i % 2 == 0) {
            name = "set_highlights";
            args = "{\"position\":{\"translationId\":" + std::to_string(kjv) + ",\"bookCode\":\"PSA\",\"chapter\":119}," +
                   "\"verses\":[\"" + std::to_string(1 + (i / 2) % 176) + "\"],\"color\":\"" +
                   ((i / 2 + turn) % 2 ? "blue" : "green") + "\"}";
        } else {
            name = "save_daily_progress";
            const int day = 1 + (i / 2) % 28, month = 1 + (i / 56) % 12;
            char date[16];
            std::snprintf(date, sizeof date, "2024-%02d-%02d", month, day);
            args = std::string("{\"progress\":{\"date\":\"") + date + "\",\"devotionalCompleted\":" +
                   ((i + turn) % 4 ? "true" : "false") + ",\"prayerStep\":1,\"updatedAt\":" + std::to_string(i + 1) + "}}";
        }
        caller.start(name, args, [&left](Result<std::string> answer) {
            if (!answer.ok()) std::fprintf(stderr, "a write failed: %s\n", answer.error().c_str()), std::exit(1);
            --left;
        });
    }
    for (int i = 0; left.load() > 0; ++i) {
        const auto& [name, args] = READS[static_cast<std::size_t>(i) % READS.size()];
        times.burst.push_back(caller.timed(name, with_translation(args, kjv)));
    }
    times.burst_seconds.push_back(bench::elapsed_since<std::ratio<1>>(burst_start));
}

}  // namespace

int main(int argc, char** argv) {
    const int turns = argc > 1 ? std::atoi(argv[1]) : 5;
    const int writes = argc > 2 ? std::atoi(argv[2]) : 1000;
    const auto dir = std::filesystem::temp_directory_path() / ("eluvora-burst-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    const std::string path = (dir / "library.sqlite").string();
    bench::make_builtin_library(path, true);
    std::int64_t kjv = 0;
    {
        auto db = bench::must(library::open_library_database(path), "open");
        auto statement = bench::must(db.prepare("SELECT id FROM translations ORDER BY id LIMIT 1"), "prepare");
        if (!statement.step().value()) std::exit(1);
        kjv = statement.column_int64(0);
    }
    std::vector<Side> sides = {{"lanes", commands::all_routes()}, {"one lane", commands::all_routes()}};
    for (auto& route : sides[1].routes) route.access = commands::Access::Writes;
    std::vector<Times> times(sides.size());
    for (int turn = 0; turn < turns; ++turn)
        for (std::size_t s = 0; s < sides.size(); ++s) one_turn(sides[s], path, kjv, writes, turn, times[s]);

    std::printf("Quick reads beside a burst of %d writes, %d turns (ms; target: slowest beside the burst <= 100)\n", writes,
                turns);
    std::printf("%-10s %10s %10s %10s %10s %10s %10s %8s %12s\n", "side", "idle med", "idle p95", "idle max", "burst med",
                "burst p95", "burst max", "reads", "burst s med");
    for (std::size_t s = 0; s < sides.size(); ++s) {
        const Times& t = times[s];
        std::printf("%-10s %10.2f %10.2f %10.2f %10.2f %10.2f %10.2f %8zu %12.2f\n", sides[s].name, bench::median(t.idle),
                    percentile(t.idle, 0.95), percentile(t.idle, 1.0), bench::median(t.burst), percentile(t.burst, 0.95),
                    percentile(t.burst, 1.0), t.burst.size(), bench::median(t.burst_seconds));
    }
    std::filesystem::remove_all(dir);
}
