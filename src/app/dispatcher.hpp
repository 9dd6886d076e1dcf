// The command dispatcher: matches an invocation's name exactly against the routed commands,
// runs a main-thread command at once and every other command as one task on the worker
// pool, and answers each call exactly once (task answers are posted back to the main thread).
#pragma once

#include "commands/command.hpp"
#include "host/hooks.hpp"
#include "runtime/worker_pool.hpp"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace eluvora::app {

class Dispatcher {
public:
    // A name routed twice is a broken build: fail-fast.
    Dispatcher(commands::AppHandle& app, std::vector<commands::Route> routes, runtime::WorkerPool& pool);

    // Called on the main thread. False when the name is not routed (nothing runs, the reply is
    // not used); true when the call was answered or its task started.
    bool dispatch(commands::Invocation invocation, host::Reply reply);

    const commands::Route* find(std::string_view name) const;

private:
    commands::AppHandle& m_app;
    std::vector<commands::Route> m_routes;
    std::unordered_map<std::string_view, std::size_t> m_by_name;
    runtime::WorkerPool& m_pool;
};

}  // namespace eluvora::app
