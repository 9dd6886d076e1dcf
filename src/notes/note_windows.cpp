// Note windows through the host's window layer, and the guard of the note commands.
#include "notes/note_windows.hpp"

#include "storage/database.hpp"
#include "notes/note.hpp"

namespace eluvora::notes {

// Ties a note to its window through the label alone: id 7 gives "note-editor-7", and asking the
// host for that label tells whether the note is open. Opening reads the title from the library
// first, then brings an existing window forward or creates one. The guard builds the same label
// and compares it with the caller's, so every path must use this one spelling.
std::string note_window_label(std::int64_t id) { return "note-editor-" + std::to_string(id); }

Result<bool> focus_note_editor_window(host::Windows& windows, std::int64_t id) {
    const std::string label = note_window_label(id);
    if (!windows.exists(label)) return false;
    TRY(windows.show(label));
    TRY(windows.focus(label));
    return true;
}

Status ensure_note_not_open_elsewhere(const CallingWindow& caller, std::optional<std::int64_t> id) {
    if (!id) return ok();
    const std::string label = note_window_label(*id);
    // Compared before the host is asked: the note's own window exists while it saves, so the test
    // below would refuse it.
    if (label == caller.label) return ok();
    if (caller.windows.exists(label)) return fail("This note is open in another window.");
    return ok();
}

Status open_note_window(host::Windows& windows, const std::string& library_path, std::int64_t id) {
    if (id <= 0) return fail("This note is unavailable.");
    std::string title;
    {
        auto db = TRY(library::open_library_for_command(library_path));
        auto note = TRY(load_note(db, id));
        if (!note) return fail("This note is unavailable.");
        title = std::move(note->title);
    }  // the connection is closed before any window work
    // A window that was found keeps its present title and size; the config below serves creation
    // only.
    if (TRY(focus_note_editor_window(windows, id))) return ok();
    host::WindowConfig config;
    config.label = note_window_label(id);
    config.page = "index.html";
    config.title = title.empty() ? "Eluvora \u00B7 Note" : title;
    config.width = 980;
    config.height = 780;
    config.min_width = 480;
    config.min_height = 420;
    return windows.create(config);
}

Result<bool> focus_note_window(host::Windows& windows, std::int64_t id) { return focus_note_editor_window(windows, id); }

Status show_note_source(host::Windows& windows, const json::Value& source) {
    const std::string main = "main";
    if (!windows.exists(main)) return fail("The main Eluvora window is closed.");
    TRY(windows.show(main));
    TRY(windows.focus(main));
    // Sent last, so a failed show or focus returns before the event goes out.
    windows.emit_to(main, "open-note-source", json::write(source, json::KeyOrder::AsStored));
    return ok();
}

}  // namespace eluvora::notes
