#include "documents/records.hpp"

namespace eluvora::documents {
namespace {

using json::Fields;
using json::RecordShape;
using json::Value;
using json::Writer;

const RecordShape SECTION_SHAPE{"ResourceSection", {"title", "text"}};
const RecordShape DOCUMENT_SHAPE{"ResourceDocument", {"format", "sections", "data"}};
const RecordShape INPUT_SHAPE{"TextResourceInput", {"name", "text", "document"}, json::UnknownKeys::Skip, 1};

Result<ResourceSection> read_section(const Value& value) {
    auto fields = TRY(Fields::read(value, SECTION_SHAPE));
    ResourceSection section;
    section.title = TRY(json::required_field(fields, "title", json::read_string));
    section.text = TRY(json::required_field(fields, "text", json::read_string));
    return section;
}

Result<ResourceSection> take_section(Value& value) {
    auto fields = TRY(Fields::read(value, SECTION_SHAPE));
    ResourceSection section;
    section.title = TRY(json::required_field(fields, "title", json::read_string));
    section.text = TRY(json::take_string(*TRY(fields.require("text", value))));
    return section;
}

}  // namespace

Result<std::vector<ResourceSection>> read_resource_sections(const Value& value) {
    return json::read_list<ResourceSection>(value, read_section);
}

Result<ResourceDocument> read_resource_document(const Value& value) {
    auto fields = TRY(Fields::read(value, DOCUMENT_SHAPE));
    ResourceDocument document;
    document.format = TRY(json::required_field(fields, "format", json::read_string));
    document.sections = TRY(json::required_field(fields, "sections", read_resource_sections));
    document.data = TRY(json::read_optional<std::string>(fields.get("data"), json::read_string));
    return document;
}

Result<ResourceDocument> take_resource_document(Value& value) {
    auto fields = TRY(Fields::read(value, DOCUMENT_SHAPE));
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

void write_stored_document(Writer& out, const ResourceDocument& document) {
    out.begin_object();
    out.key("format").string(document.format);
    out.key("sections").begin_array();
    for (const ResourceSection& section : document.sections) {
        out.begin_object();
        out.key("title").string(section.title);
        out.key("text").string(section.text);
        out.end_object();
    }
    out.end_array();
    out.key("data").optional_string(document.data);
    out.end_object();
}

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

Result<TextResourceInput> TextResourceInput::deserialize(const Value& value) {
    auto fields = TRY(Fields::read(value, INPUT_SHAPE));
    TextResourceInput input;
    input.name = TRY(json::required_field(fields, "name", json::read_string));
    input.text = TRY(json::required_field(fields, "text", json::read_string));
    input.document = TRY(json::read_optional<ResourceDocument>(fields.get("document"), read_resource_document));
    return input;
}

void StudyResource::serialize(Writer& out) const {
    out.begin_object();
    out.key("id").number(id);
    out.key("name").string(name);
    out.key("createdAt").number(created_at);
    if (text) out.key("text").string(*text);
    out.key("format").string(format);
    if (document) write_document_field(out, document);
    out.end_object();
}

}  // namespace eluvora::documents
