// The export commands as the dispatcher routes them: save_export (the given text, an upload, or
// a study backup written here around the interface's envelope) and save_verse_card (the
// Downloads folder, looked up on every call), save_recovery_export (the "recovery" folder of the
// data folder) and get_storage_usage. Each runs as one task on the worker pool.
#include "exports/routes.hpp"
#include "exports/downloads_folder.hpp"
#include "exports/export_kinds.hpp"
#include "exports/storage_usage.hpp"
#include "exports/verse_card.hpp"
#include "commands/upload_arguments.hpp"
#include "support/unicode.hpp"

#include <filesystem>

namespace eluvora::commands {
namespace {

// The reply is JSON text: a path byte that is not UTF-8 becomes U+FFFD.
std::string path_answer(const std::string& path) {
    std::string text;
    unicode::for_each_scalar(path, [&](char32_t c, std::string_view) { unicode::append_utf8(text, c); });
    std::string out;
    json::write_string(out, text);
    return out;
}

// The export's contents: the "contents" text, or the bytes of the upload named by "upload" in its
// place, kept exactly (a large backup then never travels as a quoted string through the channel).
Result<std::string> export_contents(CommandContext& context) {
    const json::Value* upload = context.arg("upload");
    if (!upload || upload->is_null()) return context.required("contents", json::read_string);
    if (context.arg("contents")) return context.argument_error("contents", "give the text or an upload, not both");
    if (!upload->is_string()) return context.argument_error("upload", "an upload is named by its token");
    const host::UploadedFile file = TRY(take_upload(context, upload->text));
    auto parts = TRY(upload_parts(file, {file.size()}, exports::EXPORT_INVALID));
    return std::move(parts.front());
}

std::string data_folder_of(const AppHandle& app) {
    if (!app.data_dir.empty()) return app.data_dir;
    return std::filesystem::path(app.library_path).parent_path().string();
}

}  // namespace

std::vector<Route> exports_routes() {
    return {
        {"save_export", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             // A study backup made here around the interface's envelope: its data never
             // travels to the page and back.
             if (const json::Value* envelope = context.arg("studyBackup"); envelope && !envelope->is_null()) {
                 if (context.arg("contents") || context.arg("upload"))
                     return context.argument_error("studyBackup", "give the text, an upload or a study backup, not two");
                 auto text = TRY(context.required("studyBackup", json::read_string));
                 auto outline = TRY(context.required("outline", json::read_string));
                 auto folder = exports::current_downloads_dir();
                 if (!folder) return fail("unknown path");
                 return path_answer(TRY(exports::write_study_backup(*folder, name, context.library_path(), text, outline)));
             }
             auto contents = TRY(export_contents(context));
             auto folder = exports::current_downloads_dir();
             if (!folder) return fail("unknown path");
             return path_answer(TRY(exports::write_export(*folder, name, contents)));
         }},
        {"save_verse_card", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             auto data = TRY(context.required("data", json::read_string));
             // An oversized picture is refused before the Downloads folder is even looked up.
             if (data.size() > exports::VERSE_CARD_DATA_LIMIT) return fail("This verse card is too large.");
             auto folder = exports::current_downloads_dir();
             if (!folder) return fail("unknown path");
             return path_answer(TRY(exports::save_verse_card(*folder, name, data)));
         }},
        {"save_recovery_export", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto name = TRY(context.required("name", json::read_string));
             auto contents = TRY(context.required("contents", json::read_string));
             std::string data_folder = data_folder_of(context.app());
             if (data_folder.empty()) return fail("The application data folder could not be resolved.");
             std::string folder = (std::filesystem::path(data_folder) / "recovery").string();
             return path_answer(TRY(exports::write_export(folder, name, contents)));
         }},
        {"get_storage_usage", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return TRY(exports::get_storage_usage(context.library_path())).serialize();
         }},
    };
}

}  // namespace eluvora::commands
