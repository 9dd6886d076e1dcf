// The rules the restore screen applies to a study backup's data before it sends the file to the
// native preview, held against the record a backup is written from, so that the program never
// writes a backup the screen would refuse to restore. Each refusal is the screen's own sentence.
#pragma once

#include "backup/records.hpp"
#include "backup/study_restore.hpp"
#include "support/result.hpp"

#include <cstdint>

namespace eluvora::backup {

// The screen's data rules over `data` as the export writes it, in the order the screen checks
// them (the first refusal is the one the screen would show): the version gates for commentary
// sources and removed-Bible data, the commentary sources with their passages and quotations,
// the list limits, the Bible metadata, the reading data (each record's Bible among the file's
// translations, its book code, times, highlight colours, repeats, listening records), the daily
// progress limit, the removed-Bible records, the saved-item limits and the sermon manuscript
// gate. Texts are measured as the screen measures them (UTF-16 code units, blank as its trim
// leaves nothing). Reads nothing from the library. The record is the export's, its commentary
// passages in `passages` (the restore's streaming reader leaves them in the file's text).
Status check_backup_file_rules(const StudyBackupData& data, std::uint32_t version);

// Every check a backup's record passes before it is written, once the export's own checks
// (its collectors', the reading data's among them, and its counts) have passed: the screen's
// rules above, then every check the native restore makes before its transaction
// (check_restorable), so that neither side of a restore refuses the file.
Status check_backup_before_writing(const Archive& archive);

}  // namespace eluvora::backup
