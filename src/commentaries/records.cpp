// The commentary records' JSON form, their limits and the content checksum.
#include "commentaries/records.hpp"

#include "support/sha256.hpp"
#include "support/unicode.hpp"

#include <tuple>

namespace eluvora::commentaries {

namespace {

// Converts commentary passages to and from JSON, checks them against the limits of a source, and
// computes their content digest. Writing goes through the two serialize methods, so stored entry
// lists, the passage list and the digest share one byte form. Reading checks only the shape of an
// entry; ranges, sizes and order are left to validate_commentary_passages. The digest depends on
// key order and on the order of passages and entries, so changing either serializer changes the
// checksum of content that is already installed.
const json::RecordShape entry_shape{
    "CommentaryEntry", {"author", "quote", "source", "endVerse"}, json::UnknownKeys::Refuse, 1};

// The limit is spelled out in this text, so it has to change together with
// MAX_COMMENTARY_PASSAGES.
constexpr std::string_view COUNT_SENTENCE = "Expected 1\u2013100,000 commentary passages.";
constexpr std::string_view REFERENCE_SENTENCE = "Invalid, unordered or repeated commentary reference.";
constexpr std::string_view QUOTATIONS_SENTENCE = "Invalid commentary quotations.";

// Plain byte comparisons, independent of the locale: "JHN" and "1JN" pass, "jhn" does not.
bool valid_book_code(std::string_view code) {
    if (code.size() != 3) return false;
    for (char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

bool valid_entry(const CommentaryEntry& entry, std::uint32_t verse) {
    // The range must end after the verse it starts at. For verse 16, endVerse 17 to 999 is
    // accepted and 16 is refused; a passage at verse 999 can therefore have no ranged entry.
    if (entry.end_verse && (*entry.end_verse > MAX_COMMENTARY_VERSE || *entry.end_verse <= verse)) return false;
    // Only the author must have visible text; quote and source may be empty. Sizes are bytes, so
    // an accented letter in UTF-8 counts as two or more.
    if (unicode::is_blank(entry.author) || entry.author.size() > MAX_COMMENTARY_AUTHOR_BYTES) return false;
    return entry.source.size() <= MAX_COMMENTARY_SOURCE_BYTES && entry.quote.size() <= MAX_COMMENTARY_QUOTE_BYTES;
}

}  // namespace

Result<CommentaryEntry> CommentaryEntry::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, entry_shape));
    CommentaryEntry entry;
    entry.author = TRY(json::required_field(fields, "author", json::read_string));
    entry.quote = TRY(json::required_field(fields, "quote", json::read_string));
    entry.source = TRY(json::required_field(fields, "source", json::read_string));
    entry.end_verse = TRY(json::read_optional<std::uint32_t>(fields.get("endVerse"), json::read_u32));
    return entry;
}

void CommentaryEntry::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("author").string(author);
    writer.key("quote").string(quote);
    writer.key("source").string(source);
    // The key is left out rather than written as null, because a null would change the bytes and
    // so the digest.
    if (end_verse) writer.key("endVerse").number(*end_verse);
    writer.end_object();
}

void CommentaryPassage::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("bookCode").string(book_code);
    writer.key("chapter").number(chapter);
    writer.key("verse").number(verse);
    writer.key("entries").begin_array();
    for (const CommentaryEntry& entry : entries) entry.serialize(writer);
    writer.end_array();
    writer.end_object();
}

std::string commentary_entries_json(const std::vector<CommentaryEntry>& entries) {
    json::Writer writer;
    writer.begin_array();
    for (const CommentaryEntry& entry : entries) entry.serialize(writer);
    writer.end_array();
    return writer.take();
}

std::string commentary_passages_json(const std::vector<CommentaryPassage>& passages) {
    json::Writer writer;
    writer.begin_array();
    for (const CommentaryPassage& passage : passages) passage.serialize(writer);
    writer.end_array();
    return writer.take();
}

std::string commentary_content_sha256(const std::vector<CommentaryPassage>& passages) {
    // The digest of commentary_passages_json, fed one passage at a time: a large source's text
    // is never written whole only to be hashed.
    Sha256 digest;
    // The brackets and commas are fed by hand and must match what the array writer produces: two
    // passages hash as [p1,p2], and an empty list as [].
    digest.update("[");
    for (std::size_t k = 0; k < passages.size(); ++k) {
        if (k > 0) digest.update(",");
        // A fresh writer for each passage knows nothing of its neighbours, which is why the comma
        // comes from this loop.
        json::Writer writer;
        passages[k].serialize(writer);
        digest.update(writer.take());
    }
    digest.update("]");
    return digest.finish_hex();
}

Status validate_commentary_passages(const std::vector<CommentaryPassage>& passages) {
    if (passages.empty() || passages.size() > MAX_COMMENTARY_PASSAGES) return fail(std::string(COUNT_SENTENCE));
    // Points into the caller's list, which does not change during the loop, so no passage is
    // copied.
    const CommentaryPassage* previous = nullptr;
    for (const CommentaryPassage& passage : passages) {
        const bool in_range = valid_book_code(passage.book_code) && passage.chapter >= 1 &&
                              passage.chapter <= MAX_COMMENTARY_CHAPTER && passage.verse >= 1 &&
                              passage.verse <= MAX_COMMENTARY_VERSE;
        // std::string compares by unsigned bytes (char_traits<char>::lt), as the order requires.
        const bool after_previous =
            !previous || std::tie(previous->book_code, previous->chapter, previous->verse) <
                             std::tie(passage.book_code, passage.chapter, passage.verse);
        // The comparison is strict, so a repeated reference fails just like one out of order.
        // Chapter and verse compare as numbers: JHN 3:9 comes before JHN 3:16, and a second JHN
        // 3:16 is refused.
        if (!in_range || !after_previous) return fail(std::string(REFERENCE_SENTENCE));
        if (passage.entries.empty() || passage.entries.size() > MAX_COMMENTARY_ENTRIES)
            return fail(std::string(QUOTATIONS_SENTENCE));
        for (const CommentaryEntry& entry : passage.entries)
            if (!valid_entry(entry, passage.verse)) return fail(std::string(QUOTATIONS_SENTENCE));
        previous = &passage;
    }
    return ok();
}

Result<std::vector<CommentaryEntry>> parse_commentary_entries(std::string_view text) {
    auto value = TRY(json::parse(text));
    return json::read_list<CommentaryEntry>(value, CommentaryEntry::deserialize);
}

}  // namespace eluvora::commentaries
