// The note commands: list, save, delete, and give a passage to a note that has none. Each
// opens its own connection on its task; the changing ones run the note-window guard first,
// so a refused call reads and writes nothing.
#pragma once

#include "storage/records.hpp"
#include "notes/note.hpp"
#include "notes/note_windows.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eluvora::notes {

// Every note, most recently updated first.
Result<std::vector<Note>> get_notes(const std::string& library_path);

// store_note in one transaction; on any failure nothing of the call remains.
Result<Note> save_note(const std::string& library_path, const CallingWindow& caller, const SaveNoteRequest& request);

// Deletes the note, its drafts and its search entry; an unknown id is no error.
Status delete_note(const std::string& library_path, const CallingWindow& caller, std::int64_t id);

// Gives a passage to a note that has none, and the same passage to its drafts, in one
// transaction; on failure neither the note nor a draft changes.
Result<Note> link_note_passage(const std::string& library_path, const CallingWindow& caller, std::int64_t id,
                               const library::ReadingPosition& position, const std::vector<std::string>& verses);

}  // namespace eluvora::notes
