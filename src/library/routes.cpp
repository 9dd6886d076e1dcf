// The commands of this subsystem, as the dispatcher routes them. Every data command runs as
// one task on the worker pool; its body reads the arguments, then opens its own connection.
#include "library/routes.hpp"
#include "library/highlights.hpp"
#include "library/reading.hpp"
#include "support/json_list.hpp"
#include "storage/records.hpp"

namespace eluvora::commands {

namespace {

using library::ReadingPosition;

}  // namespace

// Builds the table that ties each command name to a function turning a CommandContext into answer
// text. Each body reads its arguments before calling the library, so a bad argument ends the
// command before the database is opened. Commands that change data answer null, and only after the
// library call has succeeded; those that only read carry Access::Reads. The search routes are
// added at the end.
std::vector<Route> library_routes() {
    std::vector<Route> routes = {
        {"get_chapter", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             return library::get_chapter_text(context.library_path(), position);
         },
         Access::Reads},
        {"save_reading_position", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // This is read before the position, so if both arguments are bad, the failure
             // reported is the one for recordHistory.
             auto record_history = TRY(context.optional("recordHistory", json::read_bool));
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             // Without a recordHistory value the visit is recorded; a caller must send false to
             // save the position alone.
             TRY(library::save_reading_position(context.library_path(), position, record_history.value_or(true)));
             return null_answer();
         }},
        {"get_reading_history", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return json::list_text(TRY(library::get_reading_history(context.library_path())));
         },
         Access::Reads},
        {"clear_reading_history", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             TRY(library::clear_reading_history(context.library_path()));
             return null_answer();
         }},
        {"get_highlights", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The library already answers with JSON text here, so it is passed on without another
             // serialization.
             return library::get_highlights_text(context.library_path());
         },
         Access::Reads},
        {"set_highlight", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             auto verse = TRY(context.required("verse", json::read_string));
             // A colour that is not given stays nullopt, which set_highlight takes as the order to
             // clear the verse.
             auto color = TRY(context.optional("color", json::read_string));
             TRY(library::set_highlight(context.library_path(), position, verse, color));
             return null_answer();
         }},
        {"set_highlights", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto position = TRY(context.required("position", ReadingPosition::deserialize));
             // The lambda gives read_list its element reader, since required expects a reader that
             // takes just the value.
             auto verses = TRY(context.required("verses", [](const json::Value& value) {
                 return json::read_list<std::string>(value, json::read_string);
             }));
             auto color = TRY(context.optional("color", json::read_string));
             // The number of verses is not checked in this body; set_highlights holds the limit of
             // 1 to 200 and gives the message for it.
             TRY(library::set_highlights(context.library_path(), position, verses, color));
             return null_answer();
         }},
    };
    // The returned vector lives until the loop ends, and the non-const reference lets each route
    // be moved out of it, not copied.
    for (auto& route : search_routes()) routes.push_back(std::move(route));
    return routes;
}

}  // namespace eluvora::commands
