// Reading and writing the six-field passage record.
#include "storage/saved_passage.hpp"

#include "support/json_record.hpp"

namespace eluvora::personal {
namespace {

// The object is read in the order of its members, as the passage reader always has: of two
// faulty members the first one given is reported.
const auto PASSAGE = json::record("SavedPassage",
                                  json::field("abbreviation", &SavedPassage::abbreviation),
                                  json::field("language", &SavedPassage::language),
                                  json::field("bookCode", &SavedPassage::book_code),
                                  json::field("bookName", &SavedPassage::book_name),
                                  json::field("chapter", &SavedPassage::chapter),
                                  json::field("verses", &SavedPassage::verses));

}  // namespace

Result<SavedPassage> SavedPassage::deserialize(const json::Value& value) { return PASSAGE.read_in_member_order(value); }

void SavedPassage::serialize(json::Writer& out) const { PASSAGE.write(out, *this); }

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
