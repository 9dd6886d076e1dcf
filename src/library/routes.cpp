// The commands of this subsystem, as the dispatcher routes them. Every data command runs as
// one task on the worker pool; its body reads the arguments, then opens its own connection.
#include "library/routes.hpp"
#include "library/highlights.hpp"
#include "library/reading.hpp"
#include "storage/records.hpp"

namespace eluvora::commands {

namespace {

using library::ReadingPosition;

template <typename T>
std::string json_list(const std::vector<T>& entries) {
    json::Writer out;
    out.begin_array();
    for (const T& entry : entries) entry.write(out);
    out.end_array();
    return out.take();
}

}  // namespace

std::vector<Route> library_routes() {
    std::vector<Route> routes = {
        {"get_chapter", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             auto chapter = TRY(library::get_chapter(context.library_path(), position));
             return chapter.serialize();
         }},
        {"save_reading_position", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto record_history = TRY(context.optional("recordHistory", json::read_bool));
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             TRY(library::save_reading_position(context.library_path(), position, record_history.value_or(true)));
             return std::string("null");
         }},
        {"get_reading_history", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return json_list(TRY(library::get_reading_history(context.library_path())));
         }},
        {"clear_reading_history", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             TRY(library::clear_reading_history(context.library_path()));
             return std::string("null");
         }},
        {"get_highlights", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return json_list(TRY(library::get_highlights(context.library_path())));
         }},
        {"set_highlight", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             auto verse = TRY(context.required("verse", json::read_string));
             auto color = TRY(context.optional("color", json::read_string));
             TRY(library::set_highlight(context.library_path(), position, verse, color));
             return std::string("null");
         }},
        {"set_highlights", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             auto verses = TRY(context.required("verses", [](const json::Value& value) {
                 return json::read_list<std::string>(value, json::read_string);
             }));
             auto color = TRY(context.optional("color", json::read_string));
             TRY(library::set_highlights(context.library_path(), position, verses, color));
             return std::string("null");
         }},
    };
    for (auto& route : search_routes()) routes.push_back(std::move(route));
    return routes;
}

}  // namespace eluvora::commands
