// The commands of the study package and editions, as the dispatcher routes them.
#include "study/routes.hpp"

#include "downloads/download_slot.hpp"
#include "study/download.hpp"
#include "study/passage.hpp"
#include "support/json_list.hpp"

namespace eluvora::commands {

// Each route pairs a command name with a handler that reads its arguments in turn, calls into the
// study code and returns the answer as JSON text. Only get_passage_study states Access::Reads; the
// other two leave that member at its default.
std::vector<Route> study_routes() {
    return {
        {"get_passage_study", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto book_code = TRY(context.required("bookCode", json::read_string));
             // read_u32 takes an integer literal from 0 to 4294967295, so 3.0 is refused here.
             // Whether the book has such a chapter is not checked in this handler.
             auto chapter = TRY(context.required("chapter", json::read_u32));
             auto verse = TRY(context.required("verse", json::read_string));
             return TRY(study::get_passage_study(context.library_path(), book_code, chapter, verse)).serialize();
         },
         Access::Reads},
        {"get_step_lexicon", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto number = TRY(context.required("number", json::read_string));
             return json::list_text(TRY(study::get_step_lexicon(context.library_path(), number)));
         }},
        {"download_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto resource_id = TRY(context.optional("resourceId", json::read_string));
             auto operation_id = TRY(context.required("operationId", json::read_string));
             // The handler holds the channel for the whole download, because the download gets
             // only what channel.get() returns.
             auto channel = TRY(context.channel("onProgress"));
             // Must come before the next line, which dereferences downloads.
             if (!context.app().downloads) return fail("Download state is unavailable.");
             auto operation = TRY(scripture::downloads::begin_download_operation(*context.app().downloads, operation_id));
             return null_answer(study::download_study_resources(context.library_path(), resource_id, operation,
                                                                channel.get(), study::StudySources::program()));
         }},
    };
}

}  // namespace eluvora::commands
