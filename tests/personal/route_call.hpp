// Calls a routed command by name the way the dispatcher does: the argument object parsed as
// the host parses it (a repeated key keeps its later value), the route's body run directly.
// The routes are looked up in the personal and media route lists, which the dispatcher's
// table holds as they are.
#pragma once

#include "app/command.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace eluvora::app {
std::vector<Route> media_routes();
}

namespace eluvora::testing {

inline Result<std::string> call_route(app::AppHandle& app, const std::string& name, const std::string& args_json) {
    static const std::vector<app::Route> routes = [] {
        auto list = app::personal_routes();
        for (auto& route : app::media_routes()) list.push_back(std::move(route));
        return list;
    }();
    for (const auto& route : routes) {
        if (route.name != name) continue;
        app::Invocation invocation;
        invocation.name = name;
        invocation.args = json::parse(args_json, json::Repeats::LastWins).value();
        invocation.window_label = "main";
        app::CommandContext context(invocation, app);
        return route.body(context);
    }
    ADD_FAILURE() << "no route " << name;
    return fail("no route");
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
