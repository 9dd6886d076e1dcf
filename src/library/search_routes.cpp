// Routes of the two search commands.
#include "library/routes.hpp"
#include "library/search.hpp"

namespace eluvora::commands {

namespace {

using library::SearchOptions;

// Both search commands run the same way: read the query, read the options, search the library at
// the context's path, and serialize the result. A failure at one step returns at once and skips
// the rest. A request without "options" gets a default SearchOptions: all scopes, offset 0, no
// translation or book filter.
Result<SearchOptions> read_options(const CommandContext& context) {
    auto options = TRY(context.optional("options", SearchOptions::deserialize));
    return options.value_or(SearchOptions{});
}
}  // namespace

std::vector<Route> search_routes() {
    return {
        {"search_bible", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The query is read before the options, so its error is the one reported when both
             // are bad.
             auto query = TRY(context.required("query", json::read_string));
             auto options = TRY(read_options(context));
             return serialize(TRY(search_bible(context.library_path(), query, options)));
         },
         Access::Reads},
        {"search_study", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto query = TRY(context.required("query", json::read_string));
             auto options = TRY(read_options(context));
             return serialize(TRY(search_study(context.library_path(), query, options)));
         },
         Access::Reads},
    };
}

}  // namespace eluvora::commands
