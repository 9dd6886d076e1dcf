// The study-document library in `study_resources`: the import and the three library commands.
// Every call opens its own connection (creating the library's folder first) and holds nothing
// between calls; `resource_search` follows every insert and delete through its triggers.
#pragma once

#include "documents/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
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

// A PDF's bytes waiting in a file (an upload) for a document sent without its data.
struct PdfFile {
    std::string path;
    std::uint64_t size = 0;
};

// The same import with the data of some PDFs in files: when `pdf_files[k]` is set, file k's
// data is that file's base64. The rows, answers and sentences are exactly those of the import
// with the data sent as text; the base64 is written into its row a block at a time as the file
// is read, so neither the file nor its base64 is ever held whole. A file that cannot be read
// to its end fails the import, which then stores nothing.
Result<std::vector<StudyResource>> import_study_resources(const std::string& library_path,
                                                          std::vector<TextResourceInput> files,
                                                          const std::vector<std::optional<PdfFile>>& pdf_files);

Result<std::vector<StudyResource>> get_study_resources(const std::string& library_path);

// One document with its text and, for PDF and EPUB, its document; RESOURCE_GONE when absent.
Result<StudyResource> get_study_resource(const std::string& library_path, std::int64_t id);

// Deletes the row if it is there.
Status delete_study_resource(const std::string& library_path, std::int64_t id);

}  // namespace eluvora::documents
