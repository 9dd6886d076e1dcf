// Exports the interface builds itself (backups, notes, sermons, pictures) are checked by the
// kind their name gives before they reach the disk, then written with write_unique_file.
//
// | name                | kind      | contents          | largest contents text         |
// |---------------------|-----------|-------------------|-------------------------------|
// | *.png *.jpg *.jpeg  | image     | Base64, signature | 16,777,216 bytes              |
// | *.gif *.webp *.avif |           | checked           |                               |
// | *.md *.txt          | text      | written unchanged | 25,000,000 bytes              |
// | *.json              | text      | written unchanged | 150,000,000 bytes             |
// | *.docx              | Word      | Base64 of a ZIP   | 25,000,000 (16,000,000 check) |
// | *.pdf               | PDF       | Base64, framed    | 25,000,000 bytes              |
#pragma once

#include "support/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace eluvora::exports {

// The refusal of an export whose name or contents do not fit its kind.
inline constexpr const char* EXPORT_INVALID = "This export filename or size is invalid.";

// The most bytes any kind's contents text may have (a study backup); an upload for save_export
// is issued for at most this many.
constexpr std::size_t MAX_EXPORT_CONTENTS_BYTES = 150'000'000;

// A name that is its own last path component: no "/", "\", ":" or NUL, and not "." or "..".
bool is_bare_file_name(std::string_view name);

// The decoded Word document, or "This Word document could not be saved." unless the text is
// Base64 (at most 16,000,000 bytes) of a ZIP whose directory names both "word/document.xml"
// and "[Content_Types].xml".
Result<std::string> decode_word_export(std::string_view contents);

// The decoded PDF, or "This PDF document could not be saved." unless it begins with "%PDF-"
// and, trailing ASCII white space aside, ends with "%%EOF".
Result<std::string> decode_pdf_export(std::string_view contents);

// A study backup the program writes itself around the interface's envelope (see
// backup::make_study_backup_file): the name must be a document name ending in ".json"; the
// data is exported only once it is, and the file is written as one export of that name.
Result<std::string> write_study_backup(const std::string& folder, std::string_view name, const std::string& library_path,
                                       std::string_view envelope, std::string_view outline);

// Checks name and contents by kind (nothing touches the disk before every check passed), then
// writes the file into `folder` under a free name and answers its path.
Result<std::string> write_export(const std::string& folder, std::string_view name, std::string_view contents);

}  // namespace eluvora::exports
