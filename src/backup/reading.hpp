// The reading data of a study backup: its check (shared by the export and the restore), its
// collection from the library and its merge into a library.
#pragma once

#include "backup/records.hpp"
#include "backup/summary.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstddef>
#include <cstdint>

namespace eluvora::backup {

constexpr std::size_t MAX_BACKUP_HIGHLIGHTS = 100000;
constexpr std::size_t MAX_BACKUP_HISTORY = 100000;
constexpr std::size_t MAX_BACKUP_POSITIONS = 5000;
constexpr std::size_t MAX_BACKUP_LISTENING = 10000;
// The largest time a backup may carry: the last integer a double holds exactly.
constexpr std::int64_t MAX_BACKUP_TIME = 9007199254740991;

// Counts, then each list's records (dates, labels, colours, repeats, listening values).
// Reads nothing from the library.
Status validate_reading_backup(const ReadingBackup& reading);

// The library's reading data, checked as a restore would check it.
Result<ReadingBackup> collect_reading_backup(sqlite::Database& db);

// Merges checked reading data inside the caller's transaction: local records win, except
// that history keeps the later visit. Fills the summary's reading counters and listeningIds.
Status restore_reading_backup(sqlite::Database& db, const ReadingBackup& reading, StudyRestoreSummary& summary);

}  // namespace eluvora::backup
