// The study backup restore: the file is read and checked whole before anything is written,
// then merged in one transaction that is committed only when every step succeeded and the
// call is not a preview. A restore adds and never deletes.
#pragma once

#include "backup/records.hpp"
#include "backup/summary.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace eluvora::backup {

constexpr std::string_view STUDY_BACKUP_INVALID = "Choose a valid Eluvora study backup.";

// The study backup file as the restore reads it; other members (the interface's settings,
// last activity and workspaces) are skipped.
struct Archive {
    std::string format;
    std::uint32_t version = 0;
    std::string backup_id;
    StudyBackupData data;
};

// Reads the whole file: an object with the four members (or an array of them in order), only
// white space after it. Any fault: "Choose a valid Eluvora study backup.".
Result<Archive> read_archive(std::string_view contents);

// Every check that needs only the file: format and version, the version gates, saved items,
// daily progress, counts, keys and notebook names.
Status check_archive(const Archive& archive);
// check_archive, then the notebook names: every check a restore makes before it opens its
// transaction.
Status check_restorable(const Archive& archive);

enum class RestoreEnd { Commit, Preview };

// The shared core of restore_study and preview_study_restore. The connection must have no
// transaction open.
Result<StudyRestoreSummary> restore_study_backup(sqlite::Database& db, std::string_view contents, RestoreEnd end);

// The commands: open the library, run the core, close it.
Result<StudyRestoreSummary> restore_study(const std::string& library_path, std::string_view contents);
Result<StudyRestoreSummary> preview_study_restore(const std::string& library_path, std::string_view contents);

}  // namespace eluvora::backup
