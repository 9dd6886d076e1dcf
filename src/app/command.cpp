// Argument reading shared by every command, and the table of all routes.
#include "app/command.hpp"

namespace eluvora::app {

// The pointer leads into the invocation's own arguments, so use it only while that invocation
// lives. Arguments that are not an object give nullptr, just as an absent key does.
const json::Value* CommandContext::arg(std::string_view key) const {
    if (!m_invocation.args.is_object()) return nullptr;
    return m_invocation.args.find(key);
}

Error CommandContext::argument_error(std::string_view key, const std::string& reason) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + name() + "`: " + reason);
}

Result<std::shared_ptr<host::Channel>> CommandContext::channel(std::string_view key) const {
    const json::Value* value = arg(key);
    if (!value) return argument_error(key, "command " + name() + " missing required key " + std::string(key));
    // A factory carried by the invocation wins over the application's; the call fails only when
    // the chosen one is empty.
    const auto& factory = m_invocation.make_channel ? m_invocation.make_channel : m_app.make_channel;
    if (!factory) return argument_error(key, "channels are not available");
    auto made = factory(*value);
    if (!made) return argument_error(key, "invalid channel value");
    return made;
}

std::vector<Route> all_routes() {
    std::vector<Route> routes;
    for (auto list : {shell_routes(), library_routes(), scripture_routes(), catalogs_routes(), notes_routes(), personal_routes(),
                      exports_routes(), backup_routes(), updates_routes()}) {
        // The loop variable is a copy, since the elements of a braced list are const, so its
        // routes can be moved out.
        for (auto& route : list) routes.push_back(std::move(route));
    }
    return routes;
}

}  // namespace eluvora::app
