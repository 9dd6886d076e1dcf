// The notes backup: every note of the library in one file, and the restore that adds back the
// notes a library lacks.
#pragma once

#include "backup/records.hpp"
#include "support/result.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace eluvora::backup {

constexpr std::size_t MAX_NOTES_BACKUP_NOTES = 2000;
constexpr std::size_t MAX_NOTES_BACKUP_BYTES = 25'000'000;
constexpr std::string_view NOTES_BACKUP_INVALID = "This file is not a valid notes backup.";

// The backup's compact text: every note, most recently changed first, with its passage named
// by abbreviation and language and its notebook by name. Changes nothing.
Result<std::string> get_notes_backup(const std::string& library_path);

struct NotesRestoreSummary {
    std::uint64_t added = 0;
    std::uint64_t skipped = 0;
    // {"added", "skipped"}.
    std::string serialize() const;
};

// Adds, in one transaction, every note of the backup text that the library does not hold
// (same link key, or for a note without one the same stored columns); all or nothing.
Result<NotesRestoreSummary> restore_notes(const std::string& library_path, std::string_view contents);

}  // namespace eluvora::backup
