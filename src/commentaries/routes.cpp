// The commentary commands. Each runs as one blocking task with its own connection; the
// download claims the one download slot first and frees it when its task ends.
#include "commentaries/routes.hpp"

#include "commentaries/books.hpp"
#include "commentaries/download.hpp"
#include "commentaries/import.hpp"
#include "commentaries/queries.hpp"
#include "commands/upload_arguments.hpp"

namespace eluvora::commands {

namespace {

// Binds each commentary command name to a handler that reads its arguments, calls the commentary
// functions and writes the answer as JSON text. TRY returns at the first failure, so arguments are
// reported in the order they are read and nothing is called with a missing one. The handlers keep
// no state of their own; the library path and the shared download state come from the context.
Result<std::string> optional_id_answer(const std::optional<std::int64_t>& id) {
    // Finding nothing is a success answered with null, which the caller can tell apart from a
    // failure.
    if (!id) return null_answer();
    return std::to_string(*id);
}

}  // namespace

std::vector<Route> commentaries_routes() {
    return {
        {"get_commentary_sources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // Without a book the query marks every source as covering, so the same command serves
             // the plain list and the list for a book.
             auto book = TRY(context.optional("bookCode", json::read_string));
             auto sources = TRY(commentaries::get_commentary_sources(context.library_path(), book));
             json::Writer out;
             out.begin_array();
             for (const auto& source : sources) source.serialize(out);
             out.end_array();
             return out.take();
         }},
        {"get_passage_commentaries", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto book = TRY(context.required("bookCode", json::read_string));
             auto chapter = TRY(context.required("chapter", json::read_u32));
             auto verse = TRY(context.required("verse", json::read_u32));
             auto found = TRY(commentaries::get_passage_commentaries(context.library_path(), book, chapter, verse));
             json::Writer out;
             found.serialize(out);
             return out.take();
         }},
        {"import_passage_commentaries", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             auto contents = TRY(text_or_upload(context, "contents", "Invalid commentary JSON: the file is not UTF-8 text."));
             // The import yields only a status, so success is answered with null whether the
             // source was added or was already there.
             return null_answer(commentaries::import_passage_commentaries(context.library_path(), name, contents));
         }},
        {"download_passage_commentary", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The download state is held by pointer and is dereferenced just below, so its
             // absence has to end the command here.
             if (!context.app().downloads) return fail("The download state is unavailable.");
             auto operation_id = TRY(context.required("operationId", json::read_string));
             // The slot is claimed before the remaining arguments are read. If one of those fails,
             // the early return destroys the local operation along with the handler's other
             // locals.
             auto operation =
                 TRY(scripture::downloads::begin_download_operation(*context.app().downloads, operation_id));
             auto catalog_id = TRY(context.required("catalogId", json::read_string));
             auto progress = TRY(context.channel("onProgress"));
             // The operation moves into the download, which holds it from here on. The progress
             // channel is only lent as a raw pointer; the local keeps it alive until the call
             // returns.
             auto id = TRY(commentaries::download_passage_commentary(context.library_path(), std::move(operation),
                                                                     catalog_id, progress.get()));
             return std::to_string(id);
         }},
        {"remove_passage_commentaries", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             return null_answer(commentaries::remove_passage_commentaries(context.library_path(), id));
         }},
        {"get_downloaded_commentary_books", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // This id is read as a string, unlike the 64-bit integer that
             // remove_passage_commentaries takes.
             auto id = TRY(context.optional("id", json::read_string));
             auto found = TRY(commentaries::get_downloaded_commentary_books(context.library_path(), id));
             json::Writer out;
             out.begin_object();
             // The answer is one object with book codes as keys and numbers as values, and {} when
             // nothing is found.
             for (const auto& [book, resource] : found) out.key(book).number(resource);
             out.end_object();
             return out.take();
         }},
        {"find_cited_pdf", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto title = TRY(context.required("title", json::read_string));
             auto sha256 = TRY(context.required("sha256", json::read_string));
             // TRY unwraps the result first, so a lookup failure stays a failure and only an empty
             // id becomes null.
             return optional_id_answer(TRY(commentaries::find_cited_pdf(context.library_path(), title, sha256)));
         }},
    };
}

}  // namespace eluvora::commands
