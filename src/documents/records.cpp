#include "documents/records.hpp"

#include "support/json_record.hpp"

namespace eluvora::documents {
namespace {

using json::Fields;
using json::Output;
using json::Presence;
using json::Value;
using json::Writer;

const auto SECTION = json::record("ResourceSection", json::field("title", &ResourceSection::title),
                                  json::field("text", &ResourceSection::text));

void write_sections(Writer& out, const std::vector<ResourceSection>& sections) {
    out.begin_array();
    for (const ResourceSection& section : sections) SECTION.write(out, section);
    out.end_array();
}

// The stored form: "data" always written, null when absent.
const auto DOCUMENT = json::record("ResourceDocument", json::field("format", &ResourceDocument::format),
                                   json::field("sections", &ResourceDocument::sections, Presence::Required,
                                               Output::Always, read_resource_sections, write_sections),
                                   json::field("data", &ResourceDocument::data));

Result<std::optional<ResourceDocument>> read_optional_document(const Value& value) {
    if (value.is_null()) return std::optional<ResourceDocument>{};
    return std::optional<ResourceDocument>(TRY(read_resource_document(value)));
}

void write_present_document(Writer& out, const std::optional<ResourceDocument>& document) {
    DOCUMENT.write(out, *document);
}

// Two or three values in the array form: the document may be left off.
const auto INPUT = json::record("TextResourceInput", json::UnknownKeys::Skip, 1,
                                json::field("name", &TextResourceInput::name),
                                json::field("text", &TextResourceInput::text),
                                json::field("document", &TextResourceInput::document, Presence::MayBeAbsent,
                                            Output::Always, read_optional_document));

// As the interface reads it: no "text" or "document" member when there is none.
const auto STUDY_RESOURCE = json::record(
    "StudyResource", json::field("id", &StudyResource::id), json::field("name", &StudyResource::name),
    json::field("createdAt", &StudyResource::created_at),
    json::field("text", &StudyResource::text, Presence::MayBeAbsent, Output::WhenSet),
    json::field("format", &StudyResource::format),
    json::field("document", &StudyResource::document, Presence::MayBeAbsent, Output::WhenSet, read_optional_document,
                write_present_document));

Result<ResourceSection> read_section(const Value& value) { return SECTION.read(value); }

// The readers that take their strings out of a value given up (a large PDF's data and texts are
// moved, not copied) read the same fields by the tables' shapes.
Result<ResourceSection> take_section(Value& value) {
    auto fields = TRY(Fields::read(value, SECTION.shape()));
    ResourceSection section;
    section.title = TRY(json::required_field(fields, "title", json::read_string));
    section.text = TRY(json::take_string(*TRY(fields.require("text", value))));
    return section;
}

}  // namespace

Result<std::vector<ResourceSection>> read_resource_sections(const Value& value) {
    return json::read_list<ResourceSection>(value, read_section);
}

Result<ResourceDocument> read_resource_document(const Value& value) { return DOCUMENT.read(value); }

Result<ResourceDocument> take_resource_document(Value& value) {
    auto fields = TRY(Fields::read(value, DOCUMENT.shape()));
    ResourceDocument document;
    document.format = TRY(json::required_field(fields, "format", json::read_string));
    Value& sections = *TRY(fields.require("sections", value));
    if (!sections.is_array()) return json::invalid_type(sections, "a sequence");
    document.sections.reserve(sections.items.size());
    for (Value& section : sections.items) document.sections.push_back(TRY(take_section(section)));
    if (Value* data = fields.get("data", value); data && !data->is_null()) document.data = TRY(json::take_string(*data));
    return document;
}

Result<ResourceDocument> parse_resource_document(std::string_view text) {
    auto value = TRY(json::parse(text));
    return read_resource_document(value);
}

void write_stored_document(Writer& out, const ResourceDocument& document) { DOCUMENT.write(out, document); }

std::string stored_document_text(const ResourceDocument& document) {
    // Reserved once, exactly when nothing needs escaping (as in base64 data), so that a large
    // PDF's text is written once rather than copied each time it outgrows its buffer.
    std::size_t size = 64 + document.format.size() + (document.data ? document.data->size() : 0);
    for (const ResourceSection& section : document.sections) size += 24 + section.title.size() + section.text.size();
    Writer out;
    out.text().reserve(size);
    write_stored_document(out, document);
    return out.take();
}

void write_document_field(Writer& out, const std::optional<ResourceDocument>& document) {
    out.key("document");
    if (document) {
        write_stored_document(out, *document);
    } else {
        out.null();
    }
}

Result<TextResourceInput> TextResourceInput::deserialize(const Value& value) { return INPUT.read(value); }

void StudyResource::serialize(Writer& out) const { STUDY_RESOURCE.write(out, *this); }

}  // namespace eluvora::documents
