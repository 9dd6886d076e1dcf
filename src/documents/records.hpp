// The study-document records: a converted PDF or EPUB (`ResourceDocument` with its
// `ResourceSection` list), one file of an import (`TextResourceInput`) and the document as the
// interface sees it (`StudyResource`).
//
// The stored form of a document, kept in `study_resources.document` and written into every
// reply and backup, is one compact object {"format","sections","data"} in that order with
// "data" null when absent; other code reads it with SQLite's JSON functions at '$.format',
// '$.data' and '$.sections', so those keys stay at the top level. Readers accept a document as
// an object (keys in any order, "data" missing or null meaning none, unknown keys skipped, a
// repeated key refused) or as an array [format, sections, data]; a section as an object with
// "title" and "text" or as an array [title, text].
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::documents {

struct ResourceSection {
    std::string title;
    std::string text;

    bool operator==(const ResourceSection&) const = default;
};

struct ResourceDocument {
    std::string format;  // "pdf" or "epub" once validated
    std::vector<ResourceSection> sections;
    std::optional<std::string> data;  // PDF: the whole file in standard base64

    bool operator==(const ResourceDocument&) const = default;
};

struct TextResourceInput {
    std::string name;
    std::string text;
    std::optional<ResourceDocument> document;

    bool operator==(const TextResourceInput&) const = default;
    static Result<TextResourceInput> deserialize(const json::Value& value);
};

struct StudyResource {
    std::int64_t id = 0;
    std::string name;
    std::int64_t created_at = 0;
    std::optional<std::string> text;
    std::string format;  // "pdf", "epub" or "text"
    std::optional<ResourceDocument> document;

    bool operator==(const StudyResource&) const = default;
    void serialize(json::Writer& out) const;
};

// One JSON array of sections, in array order; the JSON reader's error otherwise.
Result<std::vector<ResourceSection>> read_resource_sections(const json::Value& value);

// One document in either accepted form.
Result<ResourceDocument> read_resource_document(const json::Value& value);
// The same from a value the caller gives up: the sections' texts and the data move out of it.
Result<ResourceDocument> take_resource_document(json::Value& value);

// A whole text holding one document; only space, tab, line feed and carriage return may
// follow the value.
Result<ResourceDocument> parse_resource_document(std::string_view text);

// The stored form as compact JSON text.
std::string stored_document_text(const ResourceDocument& document);
void write_stored_document(json::Writer& out, const ResourceDocument& document);

// The member "document" with the stored form, or null when there is none.
void write_document_field(json::Writer& out, const std::optional<ResourceDocument>& document);

}  // namespace eluvora::documents
