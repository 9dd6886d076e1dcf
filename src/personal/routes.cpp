// The commands of this subsystem, as the dispatcher routes them.
#include "personal/routes.hpp"
#include "personal/store.hpp"

namespace eluvora::commands {
namespace {

using personal::DailyProgress;
using personal::PersonalItem;

}  // namespace

// Each handler reads its arguments, calls one store function on the library path and turns the
// outcome into JSON text. TRY leaves the handler at the first error, so nothing is stored when an
// argument cannot be read. The two listing commands are marked Access::Reads; the three that
// change rows keep the default.
std::vector<Route> personal_routes() {
    return {
        {"get_personal_library", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto library = TRY(personal::get_personal_library(context.library_path()));
             json::Writer out;
             library.serialize(out);
             return out.take();
         },
         Access::Reads},
        {"save_personal_item", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The lambda picks the overload for an already parsed value; deserialize also has one
             // for text, so its bare name would be ambiguous.
             auto entry = TRY(context.required("entry", [](const json::Value& v) { return PersonalItem::deserialize(v); }));
             return null_answer(personal::save_personal_item(context.library_path(), entry));
         }},
        {"delete_personal_item", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // Taken as plain text and not checked here: delete_personal_item refuses an unknown
             // kind with its own sentence.
             auto kind = TRY(context.required("kind", json::read_string));
             auto id = TRY(context.required("id", json::read_string));
             return null_answer(personal::delete_personal_item(context.library_path(), kind, id));
         }},
        {"save_daily_progress", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto progress =
                 TRY(context.required("progress", [](const json::Value& v) { return DailyProgress::deserialize(v); }));
             // The date and the prayer step's range are checked in store_daily_progress.
             return null_answer(personal::save_daily_progress(context.library_path(), progress));
         }},
        {"get_daily_progress", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto days = TRY(personal::get_daily_progress(context.library_path()));
             json::Writer out;
             // With no days stored, the answer is an empty array.
             out.begin_array();
             for (const DailyProgress& day : days) day.serialize(out);
             out.end_array();
             return out.take();
         },
         Access::Reads},
    };
}

}  // namespace eluvora::commands
