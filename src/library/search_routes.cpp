// Routes of the two search commands.
#include "app/command.hpp"
#include "library/search.hpp"
#include "library/search_routes.hpp"

namespace eluvora::library {

namespace {
Result<SearchOptions> read_options(const app::CommandContext& context) {
    auto options = TRY(context.optional("options", SearchOptions::deserialize));
    return options.value_or(SearchOptions{});
}
}  // namespace

std::vector<app::Route> search_routes() {
    return {
        {"search_bible", app::Runs::Task,
         [](app::CommandContext& context) -> Result<std::string> {
             auto query = TRY(context.required("query", json::read_string));
             auto options = TRY(read_options(context));
             return to_json(TRY(search_bible(context.library_path(), query, options)));
         }},
        {"search_study", app::Runs::Task,
         [](app::CommandContext& context) -> Result<std::string> {
             auto query = TRY(context.required("query", json::read_string));
             auto options = TRY(read_options(context));
             return to_json(TRY(search_study(context.library_path(), query, options)));
         }},
    };
}

}  // namespace eluvora::library
