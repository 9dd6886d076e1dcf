// Routes of the media library commands.
#include "media/routes.hpp"
#include "media/media_commands.hpp"
#include "media/media_files.hpp"
#include "support/json_list.hpp"

namespace eluvora::commands {

std::vector<Route> media_routes() {
    using namespace scripture;
    return {
        {"get_media_library", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return json::list_text(TRY(get_media_library(context.library_path())));
         }},
        {"get_media_source", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             return serialize(TRY(get_media_source(context.library_path(), id)));
         }},
        {"import_media_file", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto input = TRY(context.required("input", [](const json::Value& v) { return MediaInput::deserialize(v); }));
             return TRY(import_media_file(context.library_path(), input)).serialize();
         }},
        {"save_media_position", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             auto position = TRY(context.required("position", json::read_f64));
             return null_answer(save_media_position(context.library_path(), id, position));
         }},
        {"delete_media_file", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             return null_answer(delete_media_file(context.library_path(), id));
         }},
    };
}

}  // namespace eluvora::commands
