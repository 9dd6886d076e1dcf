// Routes of the media library commands.
#include "media/routes.hpp"
#include "media/media_commands.hpp"
#include "media/media_files.hpp"
#include "media/audio_commands.hpp"
#include "commands/upload_arguments.hpp"
#include "downloads/download_slot.hpp"
#include "support/json_list.hpp"

namespace eluvora::commands {
namespace {

// Builds the table that ties each media command name to a handler, which reads its arguments,
// calls the media library and returns the answer as text. TRY ends a handler at its first error,
// so the order of the lines decides what has already happened by then. The download handlers read
// their arguments, progress channel and folder first and begin the download operation last, so bad
// input starts none. Where the edition may be left out, the default audio edition is used.
Result<std::string> read_edition(CommandContext& context) {
    auto edition = TRY(context.optional("editionId", json::read_string));
    return edition ? *edition : std::string(scripture::DEFAULT_AUDIO_EDITION);
}

// Turns a missing download state into an error instead of dereferencing null. The operation comes
// back to the handler, which keeps it for the length of its download and passes on its cancel
// flag.
Result<scripture::downloads::DownloadOperation> begin_operation(CommandContext& context, const std::string& id) {
    if (!context.app().downloads) return fail("Download state is unavailable.");
    return scripture::downloads::begin_download_operation(*context.app().downloads, id);
}

}  // namespace

// Every entry has the same form: the command name, how it runs, and a handler without captures
// that gets all its state from the context it is called with.
std::vector<Route> media_routes() {
    using namespace scripture;
    return {
        {"get_media_library", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The library answers with a list, so it goes through json::list_text; handlers for a
             // single saved item call its own serialize.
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
             // Without an upload, the input alone describes what to import and no bytes pass
             // through this handler.
             if (!input.upload) return TRY(import_media_file(context.library_path(), input)).serialize();
             // The uploaded file stays a named local until the import has returned, and its whole
             // content is read into memory before the import starts.
             const host::UploadedFile file = TRY(take_upload(context, *input.upload));
             return TRY(import_media_bytes(context.library_path(), input, TRY(file.read()))).serialize();
         }},
        {"save_media_position", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             auto position = TRY(context.required("position", json::read_f64));
             // Saving a position yields only success or failure, so null_answer makes the
             // command's text from the status.
             return null_answer(save_media_position(context.library_path(), id, position));
         }},
        {"delete_media_file", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             return null_answer(delete_media_file(context.library_path(), id));
         }},
        {"get_audio_chapter", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             const auto edition = TRY(read_edition(context));
             // A missing refreshTimings counts as false further down, so timings are refreshed
             // only when the caller asks for it.
             const auto refresh = TRY(context.optional("refreshTimings", json::read_bool));
             const auto book = TRY(context.required("bookCode", json::read_string));
             const auto chapter = TRY(context.required("chapter", json::read_u32));
             // The folder is worked out from the library path; when that fails, the command ends
             // before get_audio_chapter is called.
             const auto folder = TRY(media_folder_for(context.library_path()));
             return serialize(TRY(get_audio_chapter(context.library_path(), folder, book, chapter, edition,
                                                    refresh.value_or(false), audio_network())));
         }},
        {"download_audio_chapter", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             const auto edition = TRY(read_edition(context));
             const auto book = TRY(context.required("bookCode", json::read_string));
             const auto chapter = TRY(context.required("chapter", json::read_u32));
             // The caller supplies the operation id, and the operation is begun under that same
             // id.
             const auto operation_id = TRY(context.required("operationId", json::read_string));
             const auto progress = TRY(context.channel("onProgress"));
             const auto folder = TRY(media_folder_for(context.library_path()));
             // Nothing that can fail on bad arguments comes after this line. The operation stays
             // in scope until the download has returned, so the cancel flag passed by reference
             // below remains usable throughout.
             const auto operation = TRY(begin_operation(context, operation_id));
             return TRY(download_audio_chapter(context.library_path(), folder, book, chapter, edition,
                                               *operation.cancel_flag(), progress.get(), audio_network()))
                 .serialize();
         }},
        {"download_audio_edition", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // Unlike the chapter commands, a whole edition has no default: leaving out editionId
             // is an error.
             const auto edition = TRY(context.required("editionId", json::read_string));
             const auto operation_id = TRY(context.required("operationId", json::read_string));
             const auto progress = TRY(context.channel("onProgress"));
             const auto folder = TRY(media_folder_for(context.library_path()));
             const auto operation = TRY(begin_operation(context, operation_id));
             const auto saved = TRY(download_audio_edition(context.library_path(), folder, edition,
                                                           *operation.cancel_flag(), progress.get(), audio_network()));
             // The answer is the bare number in decimal, which is valid JSON as it stands.
             return std::to_string(saved);
         }},
        {"download_wordproject_audio_book", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             const auto edition = TRY(context.required("editionId", json::read_string));
             const auto book = TRY(context.required("bookCode", json::read_string));
             // The translation may be left out; the empty optional is passed on as it is, and no
             // default is put in here.
             const auto translation = TRY(context.optional("translationId", json::read_i64));
             const auto operation_id = TRY(context.required("operationId", json::read_string));
             const auto progress = TRY(context.channel("onProgress"));
             // Only editions found in the current content catalog can be downloaded. The check
             // comes before the folder and the operation, so a refused edition leaves neither
             // behind. Its result is only tested, not kept beyond the condition.
             if (!find_hosted_edition(*catalogs::current_content_catalog(), edition))
                 return fail("Open this book on WordProject and import its recordings to listen offline.");
             const auto folder = TRY(media_folder_for(context.library_path()));
             const auto operation = TRY(begin_operation(context, operation_id));
             return json::list_text(TRY(download_wordproject_audio_book(context.library_path(), folder, edition, book,
                                                                        translation, *operation.cancel_flag(),
                                                                        progress.get(), audio_network())));
         }},
        {"get_android_audio_queue", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             const auto edition = TRY(context.required("editionId", json::read_string));
             const auto folder = TRY(media_folder_for(context.library_path()));
             // The result is passed on unchanged, errors included, so it needs neither TRY nor a
             // serialize call.
             return get_android_audio_queue(context.library_path(), folder, edition, audio_network());
         }},
    };
}

}  // namespace eluvora::commands
