/*
 * Converts the study records between JSON and their structs. Each deserialize reads its fields
 * through a RecordShape and stops at the first error, and each serialize writes those same keys in
 * the same order. Stored Strong's entries have a quicker way in: a small scanner tries the compact
 * form first and hands anything else to the general parser, so it never reports an error of its
 * own. An entry's emphasis is kept apart from its six fields and written only on request.
 */
#include "study/records.hpp"

#include "support/emphasis.hpp"
#include "support/unicode.hpp"

#include <array>
#include <optional>

namespace eluvora::study {

namespace {

Result<std::string> text_field(const json::Fields& fields, std::string_view name) {
    return json::required_field(fields, name, json::read_string);
}

// The compact form: one object of the six fields, each a string, each named once, no white
// space and nothing after it. Anything else (other escapes, repeats, unknown keys, other
// types) gives nullopt, and the general reader then gives the answer or the error.
std::optional<std::string> compact_string(std::string_view text, std::size_t& at) {
    // Expects the position on the opening quote and leaves it just past the closing one. After
    // nullopt the position means nothing, since the caller gives up the whole compact read.
    if (at >= text.size() || text[at] != '"') return std::nullopt;
    ++at;
    std::string out;
    for (;;) {
        // Plain ASCII is copied a run at a time; the run ends at a quote, a backslash, a control
        // character or a byte outside ASCII, each handled below.
        std::size_t run = at;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++run;
        }
        out.append(text.data() + at, run - at);
        at = run;
        // The text ended before the closing quote.
        if (at >= text.size()) return std::nullopt;
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == '"') {
            ++at;
            return out;
        }
        // JSON allows no bare control character inside a string, so the general parser is left to
        // answer.
        if (c < 0x20) return std::nullopt;
        if (c >= 0x80) {
            char32_t scalar;
            // Decoded just to check the sequence and learn its length; the bytes are copied
            // unchanged. A length of zero means it is not valid UTF-8.
            const std::size_t length = unicode::decode_utf8(text, at, scalar);
            if (length == 0) return std::nullopt;
            out.append(text.data() + at, length);
            at += length;
            continue;
        }
        // Only a backslash can be left here. The first step moves to the character after it, and
        // the switch then moves past that one.
        if (++at >= text.size()) return std::nullopt;
        switch (text[at++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        default: return std::nullopt;  // \u and anything unknown
        }
    }
}

// The keys may come in any order. Each turn of the loop takes one key and its value, and a partly
// filled entry is dropped when anything fails.
std::optional<StrongEntry> read_compact_entry(std::string_view text) {
    StrongEntry entry;
    // The pointers lead into the local entry, so a value lands in its field as soon as it is read.
    const std::array<std::pair<std::string_view, std::string*>, 6> fields{{
        {"number", &entry.number},
        {"lemma", &entry.lemma},
        {"transliteration", &entry.transliteration},
        {"pronunciation", &entry.pronunciation},
        {"definition", &entry.definition},
        {"usage", &entry.usage},
    }};
    std::array<bool, 6> seen{};
    std::size_t at = 0;
    if (text.empty() || text[0] != '{') return std::nullopt;
    ++at;
    // Six turns that each need a known key not seen before can end only with all six fields
    // filled, so no separate check for a missing one is needed.
    for (std::size_t count = 0; count < fields.size(); ++count) {
        if (count > 0) {
            if (at >= text.size() || text[at] != ',') return std::nullopt;
            ++at;
        }
        const auto key = compact_string(text, at);
        if (!key) return std::nullopt;
        std::size_t index = 0;
        while (index < fields.size() && fields[index].first != *key) ++index;
        // An entry that carries "emphasis" leaves here as an unknown key and gets its emphasis
        // through deserialize.
        if (index == fields.size() || seen[index]) return std::nullopt;
        seen[index] = true;
        if (at >= text.size() || text[at] != ':') return std::nullopt;
        ++at;
        auto value = compact_string(text, at);
        if (!value) return std::nullopt;
        *fields[index].second = std::move(*value);
    }
    // The brace must be the last byte. The length is compared first, which also keeps the index in
    // bounds when the text has already ended.
    if (at + 1 != text.size() || text[at] != '}') return std::nullopt;
    return entry;
}

}  // namespace

// The fallback starts again from the beginning of the text, so nothing from a broken-off compact
// read reaches the result.
Result<StrongEntry> StrongEntry::read_stored(std::string_view text) {
    if (auto entry = read_compact_entry(text)) return std::move(*entry);
    auto value = TRY(json::parse(text));
    return deserialize(value);
}

// The definition and usage are read before the emphasis because its stretches are checked against
// both.
Result<StrongEntry> StrongEntry::deserialize(const json::Value& value) {
    static const json::RecordShape shape{
        "StrongEntry", {"number", "lemma", "transliteration", "pronunciation", "definition", "usage"}};
    auto fields = TRY(json::Fields::read(value, shape));
    StrongEntry entry;
    entry.number = TRY(text_field(fields, "number"));
    entry.lemma = TRY(text_field(fields, "lemma"));
    entry.transliteration = TRY(text_field(fields, "transliteration"));
    entry.pronunciation = TRY(text_field(fields, "pronunciation"));
    entry.definition = TRY(text_field(fields, "definition"));
    entry.usage = TRY(text_field(fields, "usage"));
    // A key the record does not list, read only in the object form.
    if (const json::Value* emphasis = value.is_object() ? value.find("emphasis") : nullptr) {
        // Emphasis that does not fit is no error: the entry is still returned, with no emphasis
        // and unfit_emphasis set, so the caller can tell this from an entry that had none.
        if (emphasis::valid_emphasis(*emphasis, {{"definition", entry.definition}, {"usage", entry.usage}}))
            entry.emphasis = json::write(*emphasis);
        else
            entry.unfit_emphasis = true;
    }
    return entry;
}

namespace {

// Shared by both serializers so that their keys can't drift apart. The names must also match those
// in read_compact_entry and deserialize.
void write_entry_fields(json::Writer& out, const StrongEntry& entry) {
    out.key("number").string(entry.number);
    out.key("lemma").string(entry.lemma);
    out.key("transliteration").string(entry.transliteration);
    out.key("pronunciation").string(entry.pronunciation);
    out.key("definition").string(entry.definition);
    out.key("usage").string(entry.usage);
}

}  // namespace

// Leaves the emphasis out even when the entry has one, which keeps the output to the six keys the
// compact reader knows.
void StrongEntry::serialize(json::Writer& out) const {
    out.begin_object();
    write_entry_fields(out, *this);
    out.end_object();
}

void StrongEntry::serialize_with_emphasis(json::Writer& out) const {
    out.begin_object();
    write_entry_fields(out, *this);
    // Already JSON text, made by json::write, so it is written raw.
    if (emphasis) out.key("emphasis").raw(*emphasis);
    out.end_object();
}

// The chapter is a number but the verse is text. The list of numbers keeps its order and its
// repeats, which read_passage_study relies on.
Result<TaggedVerse> TaggedVerse::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"TaggedVerse", {"bookCode", "chapter", "verse", "text", "numbers"}};
    auto fields = TRY(json::Fields::read(value, shape));
    TaggedVerse verse;
    verse.book_code = TRY(text_field(fields, "bookCode"));
    verse.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    verse.verse = TRY(text_field(fields, "verse"));
    verse.text = TRY(text_field(fields, "text"));
    // The lambda wraps read_list because required_field takes a reader of one value, while
    // read_list also needs the reader for its items.
    verse.numbers = TRY(json::required_field(fields, "numbers", [](const json::Value& list) {
        return json::read_list<std::string>(list, json::read_string);
    }));
    return verse;
}

void TaggedVerse::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("bookCode").string(book_code);
    out.key("chapter").number(chapter);
    out.key("verse").string(verse);
    out.key("text").string(text);
    out.key("numbers").begin_array();
    for (const std::string& number : numbers) out.string(number);
    out.end_array();
    out.end_object();
}

Result<Reference> Reference::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"Reference", {"bookCode", "chapter", "verse"}};
    auto fields = TRY(json::Fields::read(value, shape));
    Reference reference;
    reference.book_code = TRY(text_field(fields, "bookCode"));
    reference.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    reference.verse = TRY(text_field(fields, "verse"));
    return reference;
}

void Reference::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("bookCode").string(book_code);
    out.key("chapter").number(chapter);
    out.key("verse").string(verse);
    out.end_object();
}

// Source, start and end are nested Reference objects, and an error in any of them fails the whole
// record. Votes are read as signed, so a count below zero is accepted.
Result<CrossReference> CrossReference::deserialize(const json::Value& value) {
    static const json::RecordShape shape{"CrossReference", {"source", "start", "end", "votes"}};
    auto fields = TRY(json::Fields::read(value, shape));
    CrossReference reference;
    reference.source = TRY(json::required_field(fields, "source", Reference::deserialize));
    reference.start = TRY(json::required_field(fields, "start", Reference::deserialize));
    reference.end = TRY(json::required_field(fields, "end", Reference::deserialize));
    reference.votes = TRY(json::required_field(fields, "votes", json::read_i64));
    return reference;
}

// Each nested serialize writes a complete object as the value of the key just before it, so a key
// and its call must stay together.
void CrossReference::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("source");
    source.serialize(out);
    out.key("start");
    start.serialize(out);
    out.key("end");
    end.serialize(out);
    out.key("votes").number(votes);
    out.end_object();
}

}  // namespace eluvora::study
