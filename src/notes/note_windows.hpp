// Note windows: a note can be edited in a top-level window of its own, labelled
// "note-editor-{id}". The host's windows, looked up by label, are the only record of which
// notes are open; nothing here keeps a list. The guard stops every other window from changing
// a note while its window exists. Closing such a window is reported to "main" by the shell's
// window-event hook ("note-window-closed").
#pragma once

#include "host/windows.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace eluvora::notes {

// The window a command was invoked from, as the host reported it (never from the arguments).
struct CallingWindow {
    host::Windows& windows;
    const std::string& label;
};

std::string note_window_label(std::int64_t id);

// Shows and focuses the note's window when it exists: true; false when there is none.
// A failed show or focus gives the host's text (a show that worked stays done).
Result<bool> focus_note_editor_window(host::Windows& windows, std::int64_t id);

// Passes when there is no id, when the caller is the note's own window, or when the note has
// no window; otherwise "This note is open in another window.".
Status ensure_note_not_open_elsewhere(const CallingWindow& caller, std::optional<std::int64_t> id);

// Brings the note's window forward, or creates it (980 × 780, at least 480 × 420, titled with
// the note's title or "Eluvora · Note"). "This note is unavailable." for an id of zero or
// less or one that no note has.
Status open_note_window(host::Windows& windows, const std::string& library_path, std::int64_t id);

// The reply of focus_note_window: whether the note's window existed (and now has the focus).
Result<bool> focus_note_window(host::Windows& windows, std::int64_t id);

// Shows and focuses "main" and sends it "open-note-source" with `source` unchanged.
Status show_note_source(host::Windows& windows, const json::Value& source);

}  // namespace eluvora::notes
