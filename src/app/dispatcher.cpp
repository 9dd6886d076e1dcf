// Exact name matching and the two ways a command runs.
#include "app/dispatcher.hpp"

#include "support/fatal.hpp"

#include <memory>

namespace eluvora::app {

Dispatcher::Dispatcher(commands::AppHandle& app, std::vector<commands::Route> routes, runtime::WorkerPool& pool)
    : m_app(app), m_routes(std::move(routes)), m_pool(pool) {
    // The map stores positions in m_routes, which does not change after this loop, so the pointers
    // find returns stay good for the dispatcher's lifetime.
    for (std::size_t i = 0; i < m_routes.size(); ++i) {
        if (!m_by_name.emplace(m_routes[i].name, i).second) {
            fail_fast("command " + std::string(m_routes[i].name) + " is routed twice");
        }
    }
}

const commands::Route* Dispatcher::find(std::string_view name) const {
    auto it = m_by_name.find(name);
    return it == m_by_name.end() ? nullptr : &m_routes[it->second];
}

bool Dispatcher::dispatch(commands::Invocation invocation, host::Reply reply) {
    const commands::Route* route = find(invocation.name);
    if (!route) return false;
    if (route->runs == commands::Runs::MainThread) {
        commands::CommandContext context(invocation, m_app);
        reply(route->body(context));
        return true;
    }
    // The task owns the invocation; its answer goes back to the main thread.
    auto owned = std::make_shared<commands::Invocation>(std::move(invocation));
    // The task keeps this and route as plain pointers, so the dispatcher must outlive every task
    // it starts. The context refers to the invocation, which the shared pointer keeps alive while
    // the body runs.
    m_pool.spawn([this, route, owned, reply = std::move(reply)]() mutable {
        commands::CommandContext context(*owned, m_app);
        auto answer = std::make_shared<Result<std::string>>(route->body(context));
        host::Windows* windows = m_app.windows;
        if (!windows) fail_fast("command task finished without a host to answer through");
        // The body has finished on the worker by now; only the reply call, with the answer moved
        // into it, runs on the main thread.
        windows->post_to_main([reply = std::move(reply), answer]() mutable { reply(std::move(*answer)); });
    }, route->access == commands::Access::Reads ? runtime::Lane::Reads : runtime::Lane::Shared);
    return true;
}

}  // namespace eluvora::app
