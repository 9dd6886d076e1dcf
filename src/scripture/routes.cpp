// The commands of this subsystem, as the dispatcher routes them.
#include "app/command.hpp"
#include "scripture/install.hpp"
#include "scripture/json_bible.hpp"

namespace eluvora::app {

// Builds the route list for this group of commands: the media routes first, then the JSON and USX
// imports. Each import handler reads its required arguments before it starts the import, and TRY
// returns early if one fails; the number the import yields goes back as decimal text.
std::vector<Route> media_routes();  // src/scripture/media_routes.cpp

std::vector<Route> scripture_routes() {
    std::vector<Route> routes;
    // Elements of an initializer list are const, so list is a copy, and the routes can be moved
    // out of it.
    for (auto list : {media_routes()}) {
        for (auto& route : list) routes.push_back(std::move(route));
    }
    routes.push_back({"import_json_bible", Runs::Task, [](CommandContext& context) -> Result<std::string> {
                          auto metadata = TRY(context.required("metadata", scripture::read_translation_metadata));
                          auto contents = TRY(context.required("contents", json::read_string));
                          return std::to_string(TRY(scripture::import_json_bible(context.library_path(), metadata, contents)));
                      }});
    routes.push_back({"import_usx", Runs::Task, [](CommandContext& context) -> Result<std::string> {
                          auto request = TRY(context.required("request", scripture::read_import_request));
                          return std::to_string(TRY(scripture::import_usx(context.library_path(), request)));
                      }});
    return routes;
}

}  // namespace eluvora::app
