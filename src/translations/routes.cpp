// The commands of this subsystem, as the dispatcher routes them.
#include "translations/routes.hpp"
#include "catalogs/bible_catalog.hpp"
#include "commands/upload_arguments.hpp"
#include "translations/builtin_bibles.hpp"
#include "translations/catalog_install.hpp"
#include "translations/install.hpp"
#include "translations/json_bible.hpp"
#include "translations/remove_bible.hpp"

namespace eluvora::commands {

namespace {

Result<scripture::downloads::DownloadManager*> download_manager(CommandContext& context) {
    if (!context.app().downloads) return fail("Download state is unavailable.");
    return context.app().downloads;
}

constexpr std::string_view USX_NOT_TEXT = "The USX import request is not UTF-8 text.";

// One book of the page's form of import_usx: its name and the length in bytes of its text.
struct UsxPart {
    std::string name;
    std::uint64_t bytes = 0;
};

Result<UsxPart> read_usx_part(const json::Value& value) {
    if (!value.is_object()) return fail("a book is an object with its name and length");
    const json::Value* name = value.find("name");
    const json::Value* bytes = value.find("bytes");
    if (!name || !bytes) return fail("a book has a name and a length in bytes");
    return UsxPart{TRY(json::read_string(*name)), TRY(json::read_u64(*bytes))};
}

// The page's form: the metadata and each book's name and length under "files", the books' texts
// back to back in the upload, so that no book is written into JSON text and read out again.
Result<scripture::ImportRequest> read_usx_books(CommandContext& context, const json::Value& upload) {
    if (context.arg("request")) return context.argument_error("request", "give the request or the books, not both");
    if (!upload.is_string()) return context.argument_error("upload", "an upload is named by its token");
    scripture::ImportRequest request;
    request.metadata = TRY(context.required("metadata", scripture::read_translation_metadata));
    auto parts = TRY(context.required("files", [](const json::Value& v) { return json::read_list<UsxPart>(v, read_usx_part); }));
    std::vector<std::uint64_t> lengths;
    for (const UsxPart& part : parts) lengths.push_back(part.bytes);
    const host::UploadedFile file = TRY(take_upload(context, upload.text));
    auto texts = TRY(upload_parts(file, lengths, USX_NOT_TEXT));
    for (std::size_t k = 0; k < parts.size(); ++k) request.files.push_back({std::move(parts[k].name), std::move(texts[k])});
    return request;
}

// The request of import_usx: inline under "request"; its JSON text sent through an upload
// ("upload" in place of "request"), read by the same reader and refused with the same argument
// errors; or the page's form of read_usx_books.
Result<scripture::ImportRequest> read_usx_request(CommandContext& context) {
    const json::Value* upload = context.arg("upload");
    if (!upload || upload->is_null()) return context.required("request", scripture::read_import_request);
    if (context.arg("files")) return read_usx_books(context, *upload);
    const std::string text = TRY(text_or_upload(context, "request", USX_NOT_TEXT));
    auto parsed = json::parse(text);
    if (!parsed.ok()) return context.argument_error("request", parsed.error());
    auto request = scripture::read_import_request(*parsed);
    if (!request.ok()) return context.argument_error("request", request.error());
    return request;
}

}  // namespace

std::vector<Route> translations_routes() {
    return {
        {"get_library", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return TRY(library::get_library(context.library_path())).serialize();
         }},
        {"import_json_bible", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto metadata = TRY(context.required("metadata", scripture::read_translation_metadata));
             auto contents = TRY(text_or_upload(context, "contents", "Invalid Bible JSON: the file is not UTF-8 text."));
             return std::to_string(TRY(scripture::import_json_bible(context.library_path(), metadata, contents)));
         }},
        {"download_catalog_bible", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto catalog_id = TRY(context.required("catalogId", json::read_string));
             auto operation_id = TRY(context.required("operationId", json::read_string));
             auto progress = TRY(context.channel("onProgress"));
             auto* manager = TRY(download_manager(context));
             auto id = TRY(scripture::download_catalog_bible(context.library_path(), *manager, catalogs::bible_catalog(),
                                                             catalog_id, operation_id, progress.get(),
                                                             scripture::EditionSources::program()));
             return std::to_string(id);
         }},
        {"remove_bible", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("translationId", json::read_i64));
             auto* manager = TRY(download_manager(context));
             return null_answer(scripture::remove_bible(context.library_path(), *manager, id));
         }},
        {"import_usx", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto request = TRY(read_usx_request(context));
             return std::to_string(TRY(scripture::import_usx(context.library_path(), request)));
         }},
    };
}

}  // namespace eluvora::commands
