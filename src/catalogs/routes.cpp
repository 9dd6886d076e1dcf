// The commands of the Bible catalogs, as the dispatcher routes them.
#include "catalogs/routes.hpp"
#include "catalogs/bible_catalog.hpp"
#include "catalogs/public_catalog.hpp"

namespace eluvora::commands {

std::vector<Route> catalogs_routes() {
    return {
        {"get_public_content_catalog", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return catalogs::get_public_content_catalog(context.library_path());
         }},
        {"get_bible_catalog", Runs::Task,
         [](CommandContext& context) -> Result<std::string> { return catalogs::get_bible_catalog(context.library_path()); }},
    };
}

}  // namespace eluvora::commands
