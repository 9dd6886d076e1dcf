// The save request's reader and writer. Both the stored-text reader and the command argument
// reader go through deserialize, so they accept exactly the same keys and forms.
#include "notes/save_note_request.hpp"

#include <array>

namespace eluvora::notes {

namespace {

// Reads a save request from a JSON object or from an array of values in field order, and writes it
// back as an object. Both input forms first fill one table of pointers indexed by field, so a
// single block of code then converts the values whichever form came in. The document is put into
// canonical form on reading and written with sorted keys. Text must be parsed with repeated keys
// kept, or the duplicate check has nothing to find.
constexpr std::string_view RECORD_NAME = "struct SaveNoteRequest";
constexpr std::size_t FIELD_COUNT = 7;
constexpr std::size_t LEAST_ARRAY_LENGTH = 5;  // "tags" and "notebookId" may be left off the end
// The order is a rule: an index here is cast to the key enum and back, and it is also the
// element's place in the array form. "title" is index 3 in all three uses.
constexpr std::array<std::string_view, FIELD_COUNT> keys = {"id", "position", "verses", "title", "content", "tags", "notebookId"};

Result<std::vector<std::string>> read_strings(const json::Value& value) {
    return json::read_list<std::string>(value, json::read_string);
}

}  // namespace

SaveNoteRequestKey match_save_note_request_key(std::string_view key) {
    for (std::size_t k = 0; k < keys.size(); ++k)
        if (keys[k] == key) return static_cast<SaveNoteRequestKey>(k);
    return SaveNoteRequestKey::other;
}

Result<SaveNoteRequest> SaveNoteRequest::deserialize(const json::Value& value) {
    // The value of each field by its index, or null when absent.
    std::array<const json::Value*, FIELD_COUNT> field{};
    if (value.is_object()) {
        for (const auto& [key, member] : value.members) {
            auto which = match_save_note_request_key(key);
            // Unknown keys are skipped, so extra members do not make a request fail.
            if (which == SaveNoteRequestKey::other) continue;
            auto& slot = field[static_cast<std::size_t>(which)];
            // A filled slot means the key came before, even if its value was JSON null, since the
            // slot holds the member's address.
            if (slot) return json::error_at(member, "duplicate field `" + key + "`");
            slot = &member;
        }
        for (auto required : {SaveNoteRequestKey::verses, SaveNoteRequestKey::title, SaveNoteRequestKey::content}) {
            std::size_t k = static_cast<std::size_t>(required);
            if (!field[k]) return json::error_at(value, "missing field `" + std::string(keys[k]) + "`");
        }
    } else if (value.is_array()) {
        std::size_t given = value.items.size();
        // Lengths 5 to 7 pass. With 5 elements, tags and notebookId stay null pointers and count
        // as absent; 4 or 8 elements are refused.
        if (given < LEAST_ARRAY_LENGTH) {
            return json::invalid_length(value, given, std::string(RECORD_NAME) + " with 7 elements");
        }
        if (given > FIELD_COUNT) {
            // A non-zero end line means the value still carries its text positions, so the error
            // can point at the eighth element; otherwise only the length is reported.
            if (value.end.line != 0) return json::error_at(value.items[FIELD_COUNT], "trailing characters");
            return json::invalid_length(value, given, "fewer elements in array");
        }
        for (std::size_t k = 0; k < given; ++k) field[k] = &value.items[k];
    } else {
        return json::invalid_type(value, RECORD_NAME);
    }

    auto at = [&](SaveNoteRequestKey key) { return field[static_cast<std::size_t>(key)]; };
    SaveNoteRequest request;
    request.id = TRY(json::read_optional<std::int64_t>(at(SaveNoteRequestKey::id), json::read_i64));
    request.position = TRY(json::read_optional<library::ReadingPosition>(at(SaveNoteRequestKey::position),
                                                                         library::ReadingPosition::deserialize));
    // This pointer cannot be null, nor can those for title and content: the object branch demanded
    // all three, and the shortest array fills indexes 0 to 4.
    request.verses = TRY(read_strings(*at(SaveNoteRequestKey::verses)));
    request.title = TRY(json::read_string(*at(SaveNoteRequestKey::title)));
    request.content = *at(SaveNoteRequestKey::content);
    // Works on the request's own copy, so the caller's value keeps its member order and positions.
    json::make_canonical(request.content);
    json::forget_positions(request.content);
    // Absent tags leave the list empty. An explicit null is present, so it goes to the list
    // reader, unlike a null id, which goes through read_optional.
    if (const json::Value* tags = at(SaveNoteRequestKey::tags)) request.tags = TRY(read_strings(*tags));
    request.notebook_id = TRY(json::read_optional<std::int64_t>(at(SaveNoteRequestKey::notebookId), json::read_i64));
    return request;
}

Result<SaveNoteRequest> parse_save_note_request(std::string_view text) {
    // Repeats are kept so that deserialize sees a second "title" and refuses it, instead of one
    // silently winning.
    auto value = TRY(json::parse(text, json::Repeats::Keep));
    return SaveNoteRequest::deserialize(value);
}

void write_position_field(json::Writer& w, const std::optional<library::ReadingPosition>& position) {
    w.key("position");
    if (position) position->serialize(w);
    else w.null();
}

// Writes all seven keys in a fixed order, with null for an absent id, position or notebook, so the
// text reads back through deserialize.
void SaveNoteRequest::serialize(json::Writer& w) const {
    auto optional_integer = [&](const std::optional<std::int64_t>& n) {
        if (n) w.number(*n);
        else w.null();
    };
    auto strings = [&](const std::vector<std::string>& list) {
        w.begin_array();
        for (const std::string& s : list) w.string(s);
        w.end_array();
    };
    w.begin_object().key("id");
    optional_integer(id);
    write_position_field(w, position);
    w.key("verses");
    strings(verses);
    w.key("title").string(title);
    // Sorted members make the text independent of the order in which the document's keys arrived.
    w.key("content").value(content, json::KeyOrder::Sorted);
    w.key("tags");
    strings(tags);
    w.key("notebookId");
    optional_integer(notebook_id);
    w.end_object();
}

std::string SaveNoteRequest::serialize() const {
    json::Writer w;
    serialize(w);
    return w.take();
}

}  // namespace eluvora::notes
