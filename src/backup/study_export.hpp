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

// What the interface needs of the data to write the rest of a backup file around it: the
// version the data asks for (7 with a sermon manuscript, 6 with a commentary range, 4 with
// commentary sources, 3 with removed-Bible study data, else 2) and the keys of the
// translations, resources, notes and drafts its workspace layouts may refer to:
// {"version":N,"translations":[…],"resources":[…],"notes":[…],"drafts":[…]}.
std::string study_backup_outline(const StudyBackupData& data);
Result<std::string> get_study_backup_outline(const std::string& library_path);

// A study backup file made by the program around the envelope the interface wrote: `envelope`
// is the file's object without "data" (format, version, backupId first, then the interface's
// own members), `outline` the outline it was written against. The data is exported in one read
// transaction as for get_study_backup, in the form the interface's own writer gave it
// (json::Form::ECMAScript), and placed after backupId; head + data + tail is the file.
struct StudyBackupFile {
    std::string head;
    std::string data;
    std::string tail;
    std::size_t size() const { return head.size() + data.size() + tail.size(); }
};
// The library changed between the outline and the file: its data no longer matches the
// workspaces written against the outline.
constexpr std::string_view STUDY_BACKUP_CHANGED = "Your study changed while the backup was being made. Back up again.";
// Failures: `invalid` for an envelope that is not the interface's (not an object with those
// first three members of that form, a version below the data's, or a "data" member), the
// sentence above, the export's own failures, the restore screen's data rules with its sentences
// and then those of the restore's checks (check_backup_before_writing: a backup that
// could not be restored is not written), and "Choose a study backup under 150 MB." for a
// file over 150,000,000 bytes.
Result<StudyBackupFile> make_study_backup_file(const std::string& library_path, std::string_view envelope,
                                               std::string_view outline, std::string_view invalid);

// One removed-Bible element per stored row: {abbreviation, catalogId, data, language}.
Result<std::vector<json::Value>> collect_removed_bible_study(sqlite::Database& db);

// Every commentary source with its passages and their content checksum.
Result<std::vector<BackupCommentary>> collect_backup_commentaries(sqlite::Database& db);

}  // namespace eluvora::backup
