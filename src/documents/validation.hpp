// The one check of a study document, shared by the import and the study restore, and the size
// measure of an import.
//
// validate_resource_document answers the first failing rule with one of these sentences,
// which callers pass on unchanged:
//   "This resource name or text is too large."        blank name, name over 200 characters,
//                                                     text over 5,000,000 bytes (PDF 12,000,000)
//   "Choose text, Markdown, PDF or EPUB resources."    no document, extension not txt/md/markdown
//   "This document has an invalid format or chapter list."
//   "The resource search text does not match its document."
//   "This EPUB has unsupported page data."
//   "This PDF has no page data."
//   "This PDF exceeds 100 MB."
//   "This PDF data is invalid."
//   "This PDF data is invalid or exceeds 100 MB."
// A PDF's base64 is checked in one pass that keeps only its first 1,024 decoded bytes.
#pragma once

#include "documents/records.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::documents {

inline constexpr std::size_t MAX_IMPORT_FILES = 20;
inline constexpr std::uint64_t MAX_IMPORT_BYTES = 150'000'000;
inline constexpr std::uint64_t MAX_PDF_BYTES = 100'000'000;
inline constexpr std::uint64_t MAX_PDF_BASE64_CHARACTERS = 133'333'336;
// The decoded bytes the PDF signature is looked for in.
inline constexpr std::size_t PDF_HEAD_BYTES = 1024;

inline constexpr std::string_view IMPORT_TOO_LARGE =
    "Choose up to 20 resources, totaling at most 150 MB after document conversion.";

Status validate_resource_document(std::string_view name, std::string_view text,
                                  const std::optional<ResourceDocument>& document);

// A PDF's data given as the file it is the base64 of: the file's size and its first bytes
// (at least 1,024 of them, or the whole file when shorter).
struct PdfFileData {
    std::uint64_t size = 0;
    std::string head;
};

// The check of a document whose PDF data is that file's base64: the same sentences in the same
// order as for the document holding that text. The document itself carries no data (its
// `data` is ignored).
Status validate_resource_document(std::string_view name, std::string_view text,
                                  const std::optional<ResourceDocument>& document, const PdfFileData& file);

// The length of the padded base64 text of `bytes` bytes.
constexpr std::uint64_t base64_characters(std::uint64_t bytes) { return (bytes + 2) / 3 * 4; }

// The length in bytes of the files written as a compact JSON array of {"name","text",
// "document"} objects (document in its stored form, or null), counted without writing it and
// stopping at the first byte past `limit`: the answer is then limit + 1.
// A document without data whose entry in `file_sizes` holds a size counts as carrying the
// base64 of a file of that size.
std::uint64_t import_size_measure(const std::vector<TextResourceInput>& files,
                                  std::uint64_t limit = MAX_IMPORT_BYTES,
                                  const std::vector<std::optional<std::uint64_t>>& file_sizes = {});

// The number of bytes strict standard base64 decodes to, keeping the first `keep` decoded
// bytes in `head` (when given); nullopt when the text is not strict base64 ("=" padding
// required, no white space, unused bits of the last character zero).
std::optional<std::uint64_t> strict_base64_decoded_size(std::string_view text, std::size_t keep = 0,
                                                        std::string* head = nullptr);

}  // namespace eluvora::documents
