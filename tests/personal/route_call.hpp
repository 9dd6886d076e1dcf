// Calls a command the way a page does: the argument object parsed as the host parses it (a
// repeated key keeps its later value), handed to the dispatcher with the program's whole
// route table, run as its task on the worker pool, and answered on the (headless) main
// thread. Safe to call from several test threads at once.
#pragma once

#include "app/command.hpp"
#include "app/dispatcher.hpp"
#include "host/headless.hpp"
#include "runtime/worker_pool.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

namespace eluvora::testing {

inline Result<std::string> call_route(app::AppHandle& app, const std::string& name, const std::string& args_json) {
    static host::HeadlessWindows windows;
    static runtime::WorkerPool pool;
    app.windows = &windows;
    app::Dispatcher dispatcher(app, app::all_routes(), pool);

    auto parsed = json::parse(args_json, json::Repeats::LastWins);
    if (!parsed.ok()) return fail("bad test arguments: " + parsed.error());
    auto answer = std::make_shared<std::promise<Result<std::string>>>();
    auto future = answer->get_future();
    app::Invocation invocation;
    invocation.name = name;
    invocation.args = std::move(parsed).value();
    invocation.window_label = "main";
    if (!dispatcher.dispatch(std::move(invocation), [answer](Result<std::string> reply) { answer->set_value(std::move(reply)); })) {
        ADD_FAILURE() << "no route " << name;
        return fail("not routed");
    }
    // Another caller's thread may run this answer from the shared main-thread queue.
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        windows.wait_for_work(std::chrono::milliseconds(5));
        windows.run_pending();
    }
    return future.get();
}

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder() {
        auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0;; ++attempt) {
            m_path = base / ("eluvora-test-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + "-" +
                             std::to_string(std::rand()));
            if (std::filesystem::create_directory(m_path)) break;
        }
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

}  // namespace eluvora::testing
