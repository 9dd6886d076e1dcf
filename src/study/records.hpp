// The records of the Strong's study package as the installer reads them and as the library
// stores them: compact JSON with the keys in declaration order, the form the passage study
// reads back unchanged.
#pragma once

#include "support/json.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eluvora::study {

struct StrongEntry {
    std::string number, lemma, transliteration, pronunciation, definition, usage;
    // The emphasis a package gives beside the texts ({"definition": stretches, "usage":
    // stretches}, support/emphasis.hpp), compact; kept out of the stored record, whose form is
    // fixed, in a table of its own. `unfit_emphasis`: the package gave one that does not fit.
    std::optional<std::string> emphasis;
    bool unfit_emphasis = false;
    static Result<StrongEntry> deserialize(const json::Value& value);
    // An entry from its stored text: the same answer, or the same error, as parsing the text and
    // deserializing it. The compact form the installer stores is read straight into the fields.
    static Result<StrongEntry> read_stored(std::string_view text);
    // The stored record: the six keys, never the emphasis.
    void serialize(json::Writer& out) const;
    // The record as the passage study replies it: the six keys, then "emphasis" when there is
    // some.
    void serialize_with_emphasis(json::Writer& out) const;
};

struct TaggedVerse {
    std::string book_code;  // "bookCode"
    std::uint32_t chapter = 0;
    std::string verse;  // a verse label as text
    std::string text;
    std::vector<std::string> numbers;
    static Result<TaggedVerse> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct Reference {
    std::string book_code;
    std::uint32_t chapter = 0;
    std::string verse;
    static Result<Reference> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

struct CrossReference {
    Reference source, start, end;
    std::int64_t votes = 0;
    static Result<CrossReference> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

// One record's compact text.
template <typename T>
std::string record_text(const T& record) {
    json::Writer out;
    record.serialize(out);
    return out.take();
}

}  // namespace eluvora::study
