// The commands of this subsystem, as the dispatcher routes them.
#include "backup/routes.hpp"

#include "backup/notes_backup.hpp"
#include "backup/study_export.hpp"
#include "backup/study_restore.hpp"
#include "commands/upload_arguments.hpp"

namespace eluvora::commands {

// Builds the routing table for the five backup commands. The two exports return the text they are
// given, while the restores and the preview take "contents" through text_or_upload and serialize
// the result. Each handler works on the library at the context's path and keeps no state between
// calls.
std::vector<Route> backup_routes() {
    return {
        {"get_study_backup", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // {outline: true}: only what the interface needs to write a backup file's other
             // members (save_export then writes the file with the data).
             if (TRY(context.optional("outline", json::read_bool)).value_or(false))
                 return backup::get_study_backup_outline(context.library_path());
             // Reached when "outline" is absent or false; the answer is then the whole data text.
             return backup::get_study_backup(context.library_path());
         }},
        {"get_notes_backup", Runs::Task,
         [](CommandContext& context) -> Result<std::string> { return backup::get_notes_backup(context.library_path()); }},
        {"restore_notes", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto contents = TRY(text_or_upload(context, "contents", backup::NOTES_BACKUP_INVALID));
             // TRY unwraps the result first, so a failed restore leaves as the handler's error and
             // is never serialized as an answer.
             return TRY(backup::restore_notes(context.library_path(), contents)).serialize();
         }},
        {"restore_study", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto contents = TRY(text_or_upload(context, "contents", backup::STUDY_BACKUP_INVALID));
             return TRY(backup::restore_study(context.library_path(), contents)).serialize();
         }},
        {"preview_study_restore", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // Takes the same argument and the same error text as restore_study, so one file can
             // be passed to both commands.
             auto contents = TRY(text_or_upload(context, "contents", backup::STUDY_BACKUP_INVALID));
             return TRY(backup::preview_study_restore(context.library_path(), contents)).serialize();
         }},
    };
}

}  // namespace eluvora::commands
