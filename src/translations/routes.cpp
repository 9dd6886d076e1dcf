// The commands of this subsystem, as the dispatcher routes them.
#include "translations/routes.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/install.hpp"
#include "translations/json_bible.hpp"

namespace eluvora::commands {

std::vector<Route> translations_routes() {
    return {
        {"get_library", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return TRY(library::get_library(context.library_path())).serialize();
         }},
        {"import_json_bible", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto metadata = TRY(context.required("metadata", scripture::read_translation_metadata));
             auto contents = TRY(context.required("contents", json::read_string));
             return std::to_string(TRY(scripture::import_json_bible(context.library_path(), metadata, contents)));
         }},
        {"import_usx", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto request = TRY(context.required("request", scripture::read_import_request));
             return std::to_string(TRY(scripture::import_usx(context.library_path(), request)));
         }},
    };
}

}  // namespace eluvora::commands
