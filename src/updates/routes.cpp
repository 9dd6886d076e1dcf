// The commands of this subsystem, as the dispatcher routes them. Each call runs as its own
// blocking task; the prepared update's lock is held only to read or replace its record.
#include "app/command.hpp"
#include "updates/commands.hpp"

namespace eluvora::app {

namespace {

const updates::UpdateEnvironment& environment() {
    static const updates::UpdateEnvironment env = updates::UpdateEnvironment::program();
    return env;
}

}  // namespace

std::vector<Route> updates_routes() {
    return {
        {"check_app_update", Runs::Task,
         [](CommandContext&) -> Result<std::string> { return updates::check_app_update(environment()); }},
        {"download_app_update", Runs::Task,
         [](CommandContext& c) -> Result<std::string> {
             auto name = TRY(c.required("name", json::read_string));
             auto progress = TRY(c.channel("onProgress"));
             TRY(updates::download_app_update(environment(), *c.app().prepared_update, name, progress.get()));
             return std::string("null");
         }},
        {"open_app_update", Runs::Task,
         [](CommandContext& c) -> Result<std::string> {
             auto name = TRY(c.required("name", json::read_string));
             return updates::open_app_update(environment(), *c.app().prepared_update, name);
         }},
    };
}

}  // namespace eluvora::app
