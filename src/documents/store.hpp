// The study-document library in `study_resources`: the import and the three library commands.
// Every call opens its own connection (creating the library's folder first) and holds nothing
// between calls; `resource_search` follows every insert and delete through its triggers.
#pragma once

#include "documents/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eluvora::documents {

inline constexpr std::string_view RESOURCE_GONE = "This resource is no longer in your library.";

// Every stored document, newest import first (one import's files last file first), without
// text and document.
Result<std::vector<StudyResource>> list_study_resources(sqlite::Database& db);

// Checks the list (1 to 20 files, at most 150,000,000 bytes as compact JSON) and every file,
// then stores them in one transaction with one shared created_at, skipping a file identical to
// a stored one (a PDF: same name and base64 data). Answers the whole list afterwards. Takes
// the files, so that a large PDF's data can be let go of once its stored form is written.
Result<std::vector<StudyResource>> import_study_resources(const std::string& library_path,
                                                          std::vector<TextResourceInput> files);

Result<std::vector<StudyResource>> get_study_resources(const std::string& library_path);

// One document with its text and, for PDF and EPUB, its document; RESOURCE_GONE when absent.
Result<StudyResource> get_study_resource(const std::string& library_path, std::int64_t id);

// Deletes the row if it is there.
Status delete_study_resource(const std::string& library_path, std::int64_t id);

}  // namespace eluvora::documents
