// Calls commands the way a page does: the argument object parsed as the host parses it (a
// repeated key keeps its later value, no positions), handed to the real dispatcher over a
// route table, a task command run on the worker pool, and every answer delivered on the
// (headless) main thread. One helper for every test that goes through a route.
#pragma once

#include "app/dispatcher.hpp"
#include "app/routes.hpp"
#include "commands/command.hpp"
#include "host/headless.hpp"
#include "host/hooks.hpp"
#include "runtime/worker_pool.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::testing {

// One answer of a started call: how many times the dispatcher answered, and the answer's
// JSON text or "error: <sentence>".
struct RouteAnswer {
    int calls = 0;
    std::string text;
};

// A dispatcher over `routes` with its own worker pool, serving app().library_path. Answers
// come back through a headless main thread of its own, or through the test's own windows
// when it passes them (a stand-in that runs posted work at once). Calls may come from
// several test threads at once.
class RouteCaller {
public:
    explicit RouteCaller(std::vector<commands::Route> routes = commands::all_routes(), std::size_t workers = 64,
                         host::Windows* windows = nullptr)
        : m_pool(workers), m_dispatcher(m_app, std::move(routes), m_pool) {
        m_app.windows = windows ? windows : &m_windows;
        m_own_main_thread = !windows;
    }
    ~RouteCaller() { m_pool.wait_idle(); }

    commands::AppHandle& app() { return m_app; }
    runtime::WorkerPool& pool() { return m_pool; }
    // The route by its name, or null when none is routed under it.
    const commands::Route* route(std::string_view name) const { return m_dispatcher.find(name); }

    // Runs one command to its answer.
    Result<std::string> call(const std::string& name, const std::string& args_json = "{}",
                             const std::string& label = "main") {
        auto parsed = host::parse_command_arguments(args_json);
        if (!parsed.ok()) return fail("bad test arguments: " + parsed.error());
        auto answer = std::make_shared<std::promise<Result<std::string>>>();
        auto future = answer->get_future();
        commands::Invocation invocation{name, std::move(parsed).value(), label, {}};
        if (!m_dispatcher.dispatch(std::move(invocation),
                                   [answer](Result<std::string> reply) { answer->set_value(std::move(reply)); })) {
            ADD_FAILURE() << "no route " << name;
            return fail("not routed");
        }
        // Another caller's thread may run this answer from the shared main-thread queue.
        while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            if (!m_own_main_thread) {
                future.wait();
                break;
            }
            m_windows.wait_for_work(std::chrono::milliseconds(5));
            m_windows.run_pending();
        }
        return future.get();
    }

    // Starts one command without waiting: `answer` is filled when the main thread delivers it.
    void start(const std::string& name, const std::string& args_json, RouteAnswer& answer,
               const std::string& label = "main") {
        auto parsed = host::parse_command_arguments(args_json);
        ASSERT_TRUE(parsed.ok()) << "bad test arguments: " << parsed.error();
        commands::Invocation invocation{name, std::move(parsed).value(), label, {}};
        ASSERT_TRUE(m_dispatcher.dispatch(std::move(invocation), [&answer](Result<std::string> result) {
            ++answer.calls;
            answer.text = result.ok() ? result.value() : "error: " + result.error();
        })) << "no route " << name;
    }

    // Runs the main thread until every answer came (or the time is up); each must have come
    // exactly once.
    void settle(const std::vector<RouteAnswer*>& answers, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        auto done = [&] {
            for (auto* answer : answers)
                if (answer->calls == 0) return false;
            return true;
        };
        if (!m_own_main_thread) m_pool.wait_idle();
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            m_windows.wait_for_work(std::chrono::milliseconds(10));
            m_windows.run_pending();
        }
        for (auto* answer : answers) EXPECT_EQ(answer->calls, 1);
    }

private:
    host::HeadlessWindows m_windows;
    bool m_own_main_thread = true;
    commands::AppHandle m_app;
    runtime::WorkerPool m_pool;
    app::Dispatcher m_dispatcher;
};

// The answer's JSON text, or "error: <sentence>".
inline std::string answer_text(const Result<std::string>& result) {
    return result.ok() ? *result : "error: " + result.error();
}

// One call through a caller made for it, on the whole route table: for tests that call a
// command now and then on a library of their own.
inline Result<std::string> call_route(commands::AppHandle& app, const std::string& name, const std::string& args_json) {
    RouteCaller caller;
    host::Windows* windows = caller.app().windows;
    caller.app() = app;
    caller.app().windows = windows;
    return caller.call(name, args_json);
}

}  // namespace eluvora::testing
