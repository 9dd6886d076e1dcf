// The commands of this subsystem, as the dispatcher routes them. Each call runs as its own
// blocking task; the prepared update's lock is held only to read or replace its record.
#include "updates/routes.hpp"
#include "updates/commands.hpp"

namespace eluvora::commands {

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
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             auto progress = TRY(context.channel("onProgress"));
             TRY(updates::download_app_update(environment(), *context.app().prepared_update, name, progress.get()));
             return null_answer();
         }},
        {"open_app_update", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             return updates::open_app_update(environment(), *context.app().prepared_update, name);
         }},
    };
}

}  // namespace eluvora::commands
