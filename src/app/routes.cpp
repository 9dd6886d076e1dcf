// The shell's commands as the dispatcher routes them (start-up, the phone-only answers, the
// video page commands, store_manages_updates and cancel_download), and the table of all routes.
#include "app/routes.hpp"
#include "app/package.hpp"
#include "app/phone_only.hpp"
#include "app/startup.hpp"
#include "backup/notes_backup.hpp"
#include "backup/routes.hpp"
#include "backup/study_export.hpp"
#include "commentaries/import.hpp"
#include "documents/validation.hpp"
#include "exports/export_kinds.hpp"
#include "media/media_files.hpp"
#include "translations/install.hpp"
#include "translations/json_bible.hpp"
#include "catalogs/routes.hpp"
#include "commentaries/routes.hpp"
#include "documents/routes.hpp"
#include "exports/routes.hpp"
#include "library/routes.hpp"
#include "media/routes.hpp"
#include "notes/routes.hpp"
#include "personal/routes.hpp"
#include "study/routes.hpp"
#include "translations/routes.hpp"
#include "updates/routes.hpp"
#include "downloads/download_slot.hpp"
#include "media/video_player_server.hpp"

namespace eluvora::commands {

namespace {

// An identity reader: it lets required() fetch an argument of any JSON shape, leaving its contents
// to the command that receives it.
Result<json::Value> read_any(const json::Value& value) { return value; }

// Handlers return JSON text rather than plain values, so a string result has to be written as a
// JSON string before it is returned; the bare text would not parse on the page's side.
std::string string_answer(const std::string& text) {
    std::string out;
    json::write_string(out, text);
    return out;
}

}  // namespace

// Each handler captures nothing and reaches its state through the context, so the table can be
// built before the host exists. The MainThread entries run inside dispatch and have replied by the
// time it returns, which means a slow body here would hold up the event loop. The Task entries run
// on the worker pool instead.
std::vector<Route> shell_routes() {
    using namespace app;
    using startup::StartupStage;
    return {
        {"get_startup_state", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             // The start-up state is created in run before the dispatcher, so it is present
             // whenever a command arrives.
             return startup::serialize(startup::get_startup_state(*context.app().startup));
         }},
        {"set_startup_stage", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             // TRY leaves the handler with the error when the argument is missing or unreadable,
             // so the stage is changed only after it has been read successfully. The handlers
             // below follow the same order: read every argument first, then act.
             auto stage = TRY(context.required("stage", startup::read_startup_stage));
             // This dereference relies on run storing the host's windows before it starts the
             // event loop. The window label passed along is that of the calling window, not an
             // argument the page supplies in its args.
             return null_answer(startup::set_startup_stage(*context.app().windows, *context.app().startup, context.window_label(), stage));
         }},
        {"finish_startup", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             bool failed = TRY(context.required("failed", json::read_bool));
             return null_answer(startup::finish_startup(*context.app().windows, *context.app().startup, context.window_label(), failed));
         }},
        {"preview_startup_screen", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             return null_answer(startup::preview_startup_screen(*context.app().windows, *context.app().startup, context.window_label()));
         }},
        {"open_app_from_splash", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             return null_answer(startup::open_app_from_splash(*context.app().windows, *context.app().startup, context.window_label()));
         }},
        {"cancel_startup", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             return null_answer(startup::cancel_startup(*context.app().windows, *context.app().startup, context.window_label()));
         }},

        {"get_android_accessibility", Runs::Task,
         [](CommandContext&) -> Result<std::string> { return serialize(get_android_accessibility()); }},
        {"set_android_system_bars", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The desktop answer ignores both values, yet they are still read, so a call with a
             // wrong argument fails here instead of passing unnoticed.
             auto color = TRY(context.required("color", json::read_string));
             bool dark = TRY(context.required("dark", json::read_bool));
             return null_answer(set_android_system_bars(color, dark));
         }},
        {"set_android_reader_fullscreen", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             bool enabled = TRY(context.required("enabled", json::read_bool));
             return null_answer(set_android_reader_fullscreen(enabled));
         }},
        {"hide_android_keyboard", Runs::Task,
         [](CommandContext&) -> Result<std::string> { return null_answer(hide_android_keyboard()); }},
        {"pick_android_documents", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             bool multiple = TRY(context.required("multiple", json::read_bool));
             auto mime = TRY(context.required("mime", json::read_string));
             // Unlike the two arguments before it, this one may be left out; the command then
             // receives an empty optional, which stays distinct from an explicit false.
             auto study_backup = TRY(context.optional("studyBackup", json::read_bool));
             return null_answer(pick_android_documents(multiple, mime, study_backup));
         }},
        {"android_content_action", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto action = TRY(context.required("action", json::read_string));
             // The nested "args" value is one argument of the command, separate from the outer
             // object that holds it together with "action".
             auto args = TRY(context.required("args", read_any));
             return null_answer(android_content_action(action, args));
         }},
        {"android_audio", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto args = TRY(context.required("args", read_any));
             return null_answer(android_audio(args));
         }},
        {"android_reminder", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto args = TRY(context.required("args", read_any));
             return null_answer(android_reminder(args));
         }},

        {"get_video_player_origin", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             // TRY unwraps the origin first, so a server error is returned as the command's error
             // and never quoted as if it were an address.
             return string_answer(TRY(video_player::get_video_player_origin(*context.app().video_player)));
         }},
        {"get_corvane_video_player_url", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_string));
             return string_answer(
                 TRY(video_player::get_corvane_video_player_url(*context.app().video_player, context.window_label(), id)));
         }},
        {"set_video_player_catalog", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             // The lambda fixes the element reader, giving required() the one-parameter reader it
             // expects; each entry of the list is read with read_string.
             auto ids = TRY(context.required("ids", [](const json::Value& v) {
                 return json::read_list<std::string>(v, json::read_string);
             }));
             return null_answer(video_player::set_video_player_catalog(*context.app().video_player, context.window_label(), ids));
         }},
        {"store_manages_updates", Runs::MainThread,
         [](CommandContext&) -> Result<std::string> {
             // The words true and false are already valid JSON, so this answer must not go through
             // string_answer, which would turn the boolean into a quoted string.
             return std::string(store_manages_updates() ? "true" : "false");
         }},

        {"cancel_download", Runs::MainThread,
         [](CommandContext& context) -> Result<std::string> {
             // The page names the download by its operation id, and the argument key is spelled in
             // camel case as the page sends it.
             auto id = TRY(context.required("operationId", json::read_string));
             return null_answer(scripture::downloads::cancel_download(*context.app().downloads, id));
         }},
    };
}

// The order of the lists does not affect lookup, because the dispatcher finds routes by name and
// stops the program if two lists carry the same one. A new subsystem's commands stay unknown to
// the dispatcher until its list is added here.
std::vector<Route> all_routes() {
    std::vector<Route> routes;
    for (auto list : {shell_routes(), library_routes(), translations_routes(), catalogs_routes(), media_routes(), notes_routes(),
                      study_routes(), personal_routes(), documents_routes(), exports_routes(), commentaries_routes(), backup_routes(), updates_routes()}) {
        // Moving is possible because list is this loop's own copy of the braced element.
        for (auto& route : list) routes.push_back(std::move(route));
    }
    return routes;
}

// The keys are plain strings that nothing here checks against the route table, so renaming a
// command means changing its key too. Each limit is the constant of the subsystem that handles the
// command, so raising it there raises the upload bound with it. restore_study and
// preview_study_restore share one limit, so a backup small enough to preview is also small enough
// to upload for the restore.
std::map<std::string, std::uint64_t> upload_limits() {
    return {
        {"import_study_resources", documents::MAX_PDF_BYTES},
        {"import_media_file", scripture::MAX_MEDIA_BYTES},
        {"restore_notes", backup::MAX_NOTES_BACKUP_BYTES},
        {"restore_study", backup::MAX_STUDY_BACKUP_BYTES},
        {"preview_study_restore", backup::MAX_STUDY_BACKUP_BYTES},
        {"import_usx", scripture::MAX_USX_REQUEST_UPLOAD_BYTES},
        {"import_json_bible", scripture::MAX_JSON_BIBLE_BYTES},
        {"import_passage_commentaries", commentaries::MAX_COMMENTARY_FILE_BYTES},
        {"save_export", exports::MAX_EXPORT_CONTENTS_BYTES},
    };
}

}  // namespace eluvora::commands
