// The commands of this subsystem, as the dispatcher routes them. Every one runs as a task on
// the worker pool: the body reads its arguments, runs the note-window guard where the command
// has one (the caller's label comes from the host), then opens its own connection.
#include "notes/routes.hpp"
#include "notes/commands.hpp"
#include "notes/drafts.hpp"
#include "notes/note_windows.hpp"
#include "notes/notebooks.hpp"
#include "support/fatal.hpp"

namespace eluvora::commands {

namespace {

using notes::CallingWindow;

// Maps command names to the note operations and turns their results into JSON reply text. Each
// handler reads its arguments from the context by name, calls one operation with the library path,
// and serializes what comes back or answers null. TRY leaves the handler at the first failure, so
// a bad argument ends the command before the library is opened. Commands that touch windows get
// the host's windows through this check, which stops the program when there are none.
host::Windows& windows_of(CommandContext& context) {
    if (!context.app().windows) fail_fast("The note commands need the host's windows");
    return *context.app().windows;
}

// CallingWindow holds references instead of copies, so it is built anew for each call and must not
// be kept beyond the context. The label comes from the host's context, not from the command's
// arguments, so a page cannot name another window as the caller.
CallingWindow caller_of(CommandContext& context) { return {windows_of(context), context.window_label()}; }

// Accepts JSON of any shape. It exists because the context reads an argument through a reader
// function, even when the value is only passed on.
Result<json::Value> any_value(const json::Value& value) { return value; }

// Fixes the element type and element reader of the general list reader, which gives a plain
// function that can be handed to the context as an argument reader.
Result<std::vector<std::string>> string_list(const json::Value& value) {
    return json::read_list<std::string>(value, json::read_string);
}

Result<std::vector<std::int64_t>> id_list(const json::Value& value) {
    return json::read_list<std::int64_t>(value, json::read_i64);
}

}  // namespace

// Builds the whole table anew on each call. Access::Reads marks the three listing commands; the
// other entries leave the access at its default, including those that only work with windows.
std::vector<Route> notes_routes() {
    return {
        {"get_notes", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return notes::serialize_notes(TRY(notes::get_notes(context.library_path())));
         },
         Access::Reads},
        {"save_note", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The request goes through the same deserialize as stored request text, so both
             // accept the same keys and forms.
             auto request = TRY(context.required("request", notes::SaveNoteRequest::deserialize));
             return TRY(notes::save_note(context.library_path(), caller_of(context), request)).serialize();
         }},
        {"delete_note", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             TRY(notes::delete_note(context.library_path(), caller_of(context), id));
             return null_answer();
         }},
        {"link_note_passage", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             auto position = TRY(context.required("position", library::ReadingPosition::deserialize));
             auto verses = TRY(context.required("verses", string_list));
             // The verses arrive here as plain strings; whether they are labels of the given
             // chapter is not checked at this level.
             return TRY(notes::link_note_passage(context.library_path(), caller_of(context), id, position, verses))
                 .serialize();
         }},
        {"open_note_window", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             // The caller is not passed on, since opening a window changes no note and needs no
             // guard.
             TRY(notes::open_note_window(windows_of(context), context.library_path(), id));
             return null_answer();
         }},
        {"focus_note_window", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             // Both answers are successes: "false" says that the note has no window, while a
             // failed show or focus leaves through TRY as an error. The text is already valid
             // JSON, so no writer is needed.
             return std::string(TRY(notes::focus_note_window(windows_of(context), id)) ? "true" : "false");
         }},
        {"show_note_source", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The source is not examined here; it travels on to the main window as it was given.
             auto source = TRY(context.required("source", any_value));
             TRY(notes::show_note_source(windows_of(context), source));
             return null_answer();
         }},
        {"get_note_drafts", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return notes::serialize_drafts(TRY(notes::get_note_drafts(context.library_path())));
         },
         Access::Reads},
        {"autosave_note", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto key = TRY(context.required("key", json::read_string));
             auto request = TRY(context.required("request", notes::SaveNoteRequest::deserialize));
             // The request is moved because this is its last use, which spares a copy of the whole
             // note document.
             return TRY(notes::autosave_note(context.library_path(), caller_of(context), key, std::move(request)))
                 .serialize();
         }},
        {"delete_note_draft", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto key = TRY(context.required("key", json::read_string));
             TRY(notes::delete_note_draft(context.library_path(), key));
             return null_answer();
         }},
        {"get_notebooks", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return notes::serialize_notebooks(TRY(notes::get_notebooks(context.library_path())));
         },
         Access::Reads},
        {"save_notebook", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             // The optional id chooses the operation: absent creates a notebook, present renames
             // that one.
             auto id = TRY(context.optional("id", json::read_i64));
             auto name = TRY(context.required("name", json::read_string));
             return TRY(notes::save_notebook(context.library_path(), id, name)).serialize();
         }},
        {"delete_notebook", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             TRY(notes::delete_notebook(context.library_path(), id));
             return null_answer();
         }},
        {"move_notes_to_notebook", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto ids = TRY(context.required("ids", id_list));
             // Leaving notebookId out is a real choice, not an error: the notes become Unfiled.
             // With ids 4, 2, 4 the reply holds note 2 and then note 4.
             auto notebook_id = TRY(context.optional("notebookId", json::read_i64));
             return notes::serialize_notes(TRY(notes::move_notes_to_notebook(context.library_path(), ids, notebook_id)));
         }},
    };
}

}  // namespace eluvora::commands
