// The study backup export: everything the user made in the library, read in one read
// transaction so that the backup is one consistent state while the user keeps writing.
#pragma once

#include "backup/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstddef>
#include <string>

namespace eluvora::backup {

constexpr std::size_t MAX_BACKUP_NOTES = 2000;
constexpr std::size_t MAX_BACKUP_DRAFTS = 2000;
constexpr std::size_t MAX_BACKUP_RESOURCES = 100;
constexpr std::size_t MAX_BACKUP_COMMENTARIES = 100;
constexpr std::size_t MAX_STUDY_BACKUP_BYTES = 150'000'000;

// The whole record, built on the caller's open connection inside its transaction.
Result<StudyBackupData> collect_study_backup(sqlite::Database& db);

// The record's compact text, the same text the size limit was measured on. Changes nothing.
Result<std::string> get_study_backup(const std::string& library_path);

// One removed-Bible element per stored row: {abbreviation, catalogId, data, language}.
Result<std::vector<json::Value>> collect_removed_bible_study(sqlite::Database& db);

// Every commentary source with its passages and their content checksum.
Result<std::vector<BackupCommentary>> collect_backup_commentaries(sqlite::Database& db);

}  // namespace eluvora::backup
