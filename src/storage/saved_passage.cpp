// Reading and writing the six-field passage record.
#include "storage/saved_passage.hpp"

#include "storage/passage_field.hpp"

#include <array>

namespace eluvora::personal {
namespace {

using notes::PassageField;

const json::RecordShape PASSAGE_SHAPE{
    "SavedPassage", {"abbreviation", "language", "bookCode", "bookName", "chapter", "verses"}};

Result<std::vector<std::string>> read_verses(const json::Value& value) {
    return json::read_list<std::string>(value, json::read_string);
}

Status read_field(SavedPassage& passage, PassageField field, const json::Value& value) {
    switch (field) {
        case PassageField::abbreviation: passage.abbreviation = TRY(json::read_string(value)); break;
        case PassageField::language: passage.language = TRY(json::read_string(value)); break;
        case PassageField::bookCode: passage.book_code = TRY(json::read_string(value)); break;
        case PassageField::bookName: passage.book_name = TRY(json::read_string(value)); break;
        case PassageField::chapter: passage.chapter = TRY(json::read_u32(value)); break;
        case PassageField::verses: passage.verses = TRY(read_verses(value)); break;
        case PassageField::other: break;
    }
    return ok();
}

constexpr std::array<PassageField, 6> FIELD_ORDER{PassageField::abbreviation, PassageField::language,
                                                  PassageField::bookCode,     PassageField::bookName,
                                                  PassageField::chapter,      PassageField::verses};

}  // namespace

Result<SavedPassage> SavedPassage::deserialize(const json::Value& value) {
    SavedPassage passage;
    if (value.is_object()) {
        std::array<bool, 6> seen{};
        for (const auto& [key, member] : value.members) {
            const PassageField field = notes::match_passage_field(key);
            if (field == PassageField::other) continue;
            auto& was_seen = seen[static_cast<std::size_t>(field)];
            if (was_seen) return json::error_at(member, "duplicate field `" + key + "`");
            was_seen = true;
            TRY(read_field(passage, field, member));
        }
        for (std::size_t i = 0; i < FIELD_ORDER.size(); ++i) {
            if (!seen[static_cast<std::size_t>(FIELD_ORDER[i])])
                return json::error_at(value, "missing field `" + std::string(PASSAGE_SHAPE.fields[i]) + "`");
        }
        return passage;
    }
    // The array form (and the type error for anything else) by the shared record rules.
    auto fields = TRY(json::Fields::read(value, PASSAGE_SHAPE));
    for (std::size_t i = 0; i < FIELD_ORDER.size(); ++i) {
        const json::Value* member = TRY(fields.require(PASSAGE_SHAPE.fields[i]));
        TRY(read_field(passage, FIELD_ORDER[i], *member));
    }
    return passage;
}

void SavedPassage::serialize(json::Writer& out) const {
    out.begin_object();
    out.key("abbreviation").string(abbreviation);
    out.key("language").string(language);
    out.key("bookCode").string(book_code);
    out.key("bookName").string(book_name);
    out.key("chapter").number(chapter);
    out.key("verses").begin_array();
    for (const auto& verse : verses) out.string(verse);
    out.end_array();
    out.end_object();
}

void serialize_passage_field(json::Writer& out, const std::optional<SavedPassage>& passage) {
    out.key("passage");
    if (passage)
        passage->serialize(out);
    else
        out.null();
}

Result<std::optional<SavedPassage>> read_optional_passage(const json::Value& value) {
    if (value.is_null()) return std::optional<SavedPassage>{};
    return std::optional<SavedPassage>(TRY(SavedPassage::deserialize(value)));
}

}  // namespace eluvora::personal
