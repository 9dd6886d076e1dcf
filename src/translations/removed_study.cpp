// The removed-Bible study record: reading (strict record rules), writing (compact, fixed
// member order) and the limits every stored record must keep.
#include "translations/removed_study.hpp"

#include "storage/highlight_color.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace eluvora::scripture {

namespace {

// Converts removed study between JSON text and structs, checks it against fixed limits and merges
// two records into one. Reading and checking are separate: the readers accept values that break
// the limits, and a caller who needs them kept calls the validator as well. Text meant for storage
// goes through checked_removed_study_json, which validates before it serializes. Merging checks
// nothing, so a merged record has to be validated afterwards, as its lists may have grown past the
// limit. The key tables, shapes, readers and writer describe the same members and must be changed
// together.
const char* const INVALID = "This backup contains invalid removed Bible study data.";

// Member keys, in the order the records are written; the matchers and readers share them.
constexpr std::string_view STUDY_KEYS[] = {"notes", "drafts", "highlights", "history", "position"};
// A key's index is cast to HighlightAnchorMember, so this order must follow that enum:
// "updated_at" at index 4 becomes UpdatedAt.
constexpr std::string_view HIGHLIGHT_KEYS[] = {"book", "chapter", "verse", "color", "updated_at", "text"};

// The 5 here and the 6 in the highlight shape are the lengths of the key tables. They must grow
// with them, or the shape leaves out the new key.
const json::RecordShape study_shape{"RemovedStudy", {STUDY_KEYS, STUDY_KEYS + 5}};
const json::RecordShape note_shape{"NoteAnchor", {"link_key", "book", "chapter", "verses"}};
const json::RecordShape draft_shape{"DraftAnchor", {"key", "book", "chapter", "verses"}};
const json::RecordShape highlight_shape{"HighlightAnchor", {HIGHLIGHT_KEYS, HIGHLIGHT_KEYS + 6}};
const json::RecordShape chapter_record_shape{"ChapterRecord", {"book", "chapter", "date"}};

// Counted for each list separately, not over the record; exactly 100,000 entries still pass.
constexpr std::size_t MAX_ENTRIES = 100'000;
// Only an upper bound: chapter 0 passes the checks below.
constexpr std::uint32_t MAX_CHAPTER = 200;
// Every whole number up to this bound is exact in a double, so a time stamp survives JSON readers
// that keep numbers as doubles.
constexpr std::int64_t MAX_TIME = 9'007'199'254'740'991;  // 2^53 - 1
// Bytes of UTF-8, not characters, for the text of one highlight.
constexpr std::size_t MAX_VERSE_TEXT = 5'000'000;

Result<std::vector<std::string>> read_labels(const json::Value& value) {
    return json::read_list<std::string>(value, json::read_string);
}

// Fields are read one after the other and the first failure ends the read, so a note with both a
// bad book and a bad chapter reports the book. The form of the link key is left to the validator.
Result<NoteAnchor> read_note(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, note_shape));
    NoteAnchor anchor;
    anchor.link_key = TRY(json::required_field(fields, "link_key", json::read_string));
    anchor.book = TRY(json::required_field(fields, "book", json::read_string));
    anchor.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    anchor.verses = TRY(json::required_field(fields, "verses", read_labels));
    return anchor;
}

Result<DraftAnchor> read_draft(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, draft_shape));
    DraftAnchor anchor;
    anchor.key = TRY(json::required_field(fields, "key", json::read_string));
    anchor.book = TRY(json::required_field(fields, "book", json::read_string));
    anchor.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    anchor.verses = TRY(json::required_field(fields, "verses", read_labels));
    return anchor;
}

// The time is read as a signed number, so a negative one gets through here and is refused only by
// the validator.
Result<HighlightAnchor> read_highlight(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, highlight_shape));
    HighlightAnchor anchor;
    anchor.book = TRY(json::required_field(fields, "book", json::read_string));
    anchor.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    anchor.verse = TRY(json::required_field(fields, "verse", json::read_string));
    anchor.color = TRY(json::required_field(fields, "color", json::read_string));
    anchor.updated_at = TRY(json::required_field(fields, "updated_at", json::read_i64));
    anchor.text = TRY(json::required_field(fields, "text", json::read_string));
    return anchor;
}

// Used for history entries and for the position alike.
Result<ChapterRecord> read_chapter_record(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, chapter_record_shape));
    ChapterRecord record;
    record.book = TRY(json::required_field(fields, "book", json::read_string));
    record.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    record.date = TRY(json::required_field(fields, "date", json::read_i64));
    return record;
}

// Makes a list reader out of an entry reader, in the form required_field takes. The entry reader
// is captured by copy, so the result may outlive this call.
template <typename T, typename F>
auto list_of(F reader) {
    return [reader](const json::Value& value) { return json::read_list<T>(value, reader); };
}

// One to 64 bytes of ASCII letters, digits and hyphens. "1-Kings" passes; "1 Kings" fails on the
// space, and a letter outside ASCII fails on its first byte.
bool is_valid_book(std::string_view book) {
    if (book.empty() || book.size() > 64) return false;
    for (char c : book) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!allowed) return false;
    }
    return true;
}

bool is_hex_key(std::string_view key) { return ascii::is_hex_text(key, 32); }

// Goes by decoded characters instead of bytes, so white space outside ASCII can be recognised too.
// The walk has no early end; the flag only ever turns from false to true.
bool has_white_space(std::string_view text) {
    bool found = false;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view) {
        if (unicode::is_white_space(c)) found = true;
    });
    return found;
}

// A note or draft must name at least one verse and at most 200, each label 1 to 32 bytes long.
// "12a" is accepted, "12 a" is not, and an empty list makes the whole record invalid.
bool is_valid_passage(std::string_view book, std::uint32_t chapter, const std::vector<std::string>& verses) {
    if (!is_valid_book(book) || chapter > MAX_CHAPTER) return false;
    if (verses.empty() || verses.size() > 200) return false;
    for (const std::string& label : verses)
        if (label.empty() || label.size() > 32 || has_white_space(label)) return false;
    return true;
}

bool is_valid_time(std::int64_t time) { return time >= 0 && time <= MAX_TIME; }

bool is_valid_chapter_record(const ChapterRecord& record) {
    return is_valid_book(record.book) && record.chapter <= MAX_CHAPTER && is_valid_time(record.date);
}

// Writes only the array, so the caller must have written its key just before. No labels give [].
void write_labels(json::Writer& writer, const std::vector<std::string>& labels) {
    writer.begin_array();
    for (const std::string& label : labels) writer.string(label);
    writer.end_array();
}

}  // namespace

void ChapterRecord::serialize(json::Writer& writer) const {
    writer.begin_object();
    writer.key("book").string(book);
    writer.key("chapter").number(chapter);
    writer.key("date").number(date);
    writer.end_object();
}

// The index in the key table becomes the enum value: "highlights" is at index 2 and gives
// Highlights. A sixth key added without its enum member would come out as None, which has the
// value 5.
RemovedStudyMember match_removed_study_key(std::string_view key) {
    for (std::size_t i = 0; i < std::size(STUDY_KEYS); ++i)
        if (key == STUDY_KEYS[i]) return static_cast<RemovedStudyMember>(i);
    return RemovedStudyMember::None;
}

HighlightAnchorMember match_highlight_anchor_key(std::string_view key) {
    for (std::size_t i = 0; i < std::size(HIGHLIGHT_KEYS); ++i)
        if (key == HIGHLIGHT_KEYS[i]) return static_cast<HighlightAnchorMember>(i);
    return HighlightAnchorMember::None;
}

// The four lists are required even when they are empty. The position alone goes through the
// optional reader, matching the null that serialize writes for a study without one.
Result<RemovedStudy> read_removed_study(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, study_shape));
    RemovedStudy study;
    study.notes = TRY(json::required_field(fields, "notes", list_of<NoteAnchor>(read_note)));
    study.drafts = TRY(json::required_field(fields, "drafts", list_of<DraftAnchor>(read_draft)));
    study.highlights = TRY(json::required_field(fields, "highlights", list_of<HighlightAnchor>(read_highlight)));
    study.history = TRY(json::required_field(fields, "history", list_of<ChapterRecord>(read_chapter_record)));
    study.position = TRY(json::read_optional<ChapterRecord>(fields.get("position"), read_chapter_record));
    return study;
}

Result<RemovedStudy> parse_removed_study(std::string_view text) {
    json::Value value = TRY(json::parse(text));
    return read_removed_study(value);
}

// Every member is written, whatever the study holds. An empty one gives
// {"notes":[],"drafts":[],"highlights":[],"history":[],"position":null}.
Result<std::string> serialize(const RemovedStudy& study) {
    json::Writer writer;
    writer.begin_object();
    writer.key("notes").begin_array();
    for (const NoteAnchor& note : study.notes) {
        writer.begin_object();
        writer.key("link_key").string(note.link_key);
        writer.key("book").string(note.book);
        writer.key("chapter").number(note.chapter);
        writer.key("verses");
        write_labels(writer, note.verses);
        writer.end_object();
    }
    writer.end_array();
    writer.key("drafts").begin_array();
    for (const DraftAnchor& draft : study.drafts) {
        writer.begin_object();
        writer.key("key").string(draft.key);
        writer.key("book").string(draft.book);
        writer.key("chapter").number(draft.chapter);
        writer.key("verses");
        write_labels(writer, draft.verses);
        writer.end_object();
    }
    writer.end_array();
    writer.key("highlights").begin_array();
    for (const HighlightAnchor& highlight : study.highlights) {
        writer.begin_object();
        writer.key("book").string(highlight.book);
        writer.key("chapter").number(highlight.chapter);
        writer.key("verse").string(highlight.verse);
        writer.key("color").string(highlight.color);
        writer.key("updated_at").number(highlight.updated_at);
        writer.key("text").string(highlight.text);
        writer.end_object();
    }
    writer.end_array();
    writer.key("history").begin_array();
    for (const ChapterRecord& entry : study.history) entry.serialize(writer);
    writer.end_array();
    // The key is written before the choice, so exactly one value has to follow it on either
    // branch.
    writer.key("position");
    if (study.position) study.position->serialize(writer);
    else writer.null();
    writer.end_object();
    return writer.take();
}

// List sizes come first, so an oversized record is refused before its entries are walked. Next
// come the entries one by one, and last the search for repeated keys.
Status validate_removed_study(const RemovedStudy& study) {
    if (study.notes.size() > MAX_ENTRIES || study.drafts.size() > MAX_ENTRIES ||
        study.highlights.size() > MAX_ENTRIES || study.history.size() > MAX_ENTRIES)
        return fail(INVALID);
    for (const NoteAnchor& note : study.notes)
        if (!is_hex_key(note.link_key) || !is_valid_passage(note.book, note.chapter, note.verses)) return fail(INVALID);
    for (const DraftAnchor& draft : study.drafts)
        if (draft.key.empty() || draft.key.size() > 200 || !is_valid_passage(draft.book, draft.chapter, draft.verses))
            return fail(INVALID);
    // The text may be empty, but the verse label may not.
    for (const HighlightAnchor& highlight : study.highlights) {
        bool valid = is_valid_book(highlight.book) && highlight.chapter <= MAX_CHAPTER && !highlight.verse.empty() &&
                     highlight.verse.size() <= 32 && library::is_valid_highlight_color(highlight.color) &&
                     is_valid_time(highlight.updated_at) && highlight.text.size() <= MAX_VERSE_TEXT;
        if (!valid) return fail(INVALID);
    }
    for (const ChapterRecord& entry : study.history)
        if (!is_valid_chapter_record(entry)) return fail(INVALID);
    if (study.position && !is_valid_chapter_record(*study.position)) return fail(INVALID);
    // The views point into the study's own strings, which stay unchanged and outlive the set, so
    // no key is copied. An insert that adds nothing means the link key was seen before, and one
    // note cannot have two places.
    std::unordered_set<std::string_view> link_keys;
    for (const NoteAnchor& note : study.notes)
        if (!link_keys.insert(note.link_key).second) return fail(INVALID);
    // A set of its own, so a draft key may equal a note's link key.
    std::unordered_set<std::string_view> draft_keys;
    for (const DraftAnchor& draft : study.drafts)
        if (!draft_keys.insert(draft.key).second) return fail(INVALID);
    return ok();
}

namespace {

// The second's entries, then the first's, stably sorted by key; of each run of equal keys the
// last stands, so the first record wins and, within a record, the later entry.
template <typename T, typename Key>
void merge_list(std::vector<T>& first, std::vector<T>&& second, Key key) {
    // With second holding b=1, b=2 and first holding a=3, b=4, the list starts as b1, b2, a3, b4,
    // sorts to a3, b1, b2, b4 and leaves a3, b4.
    std::vector<T> all;
    all.reserve(first.size() + second.size());
    for (T& entry : second) all.push_back(std::move(entry));
    for (T& entry : first) all.push_back(std::move(entry));
    // Stability decides who wins: a plain sort could reorder equal keys and let an entry of the
    // second record stand.
    std::stable_sort(all.begin(), all.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    first.clear();
    // An entry is compared with its successor before it is moved out, and later rounds look only
    // further on, so no key is read from a moved-from entry.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i + 1 == all.size() || key(all[i]) != key(all[i + 1])) first.push_back(std::move(all[i]));
}

}  // namespace

void merge_removed_study(RemovedStudy& first, RemovedStudy&& second) {
    // std::string compares bytewise as unsigned characters, shorter prefix first.
    merge_list(first.notes, std::move(second.notes), [](const NoteAnchor& a) -> const std::string& { return a.link_key; });
    merge_list(first.drafts, std::move(second.drafts), [](const DraftAnchor& a) -> const std::string& { return a.key; });
    // The tie compares references without copying strings. Chapters order as numbers, 2 before 10,
    // but verse labels as text, so "10" comes before "2".
    merge_list(first.highlights, std::move(second.highlights),
               [](const HighlightAnchor& a) { return std::tie(a.book, a.chapter, a.verse); });
    // The date is not part of the key, so one entry per chapter remains. If first has date 100 and
    // second has 200 for the same chapter, 100 stays.
    merge_list(first.history, std::move(second.history), [](const ChapterRecord& a) { return std::tie(a.book, a.chapter); });
    // The dates are not compared here either: a position in the first record stays even if the
    // second's is newer.
    if (!first.position) first.position = std::move(second.position);
}

// A breach returns the validator's error before any text is made, so a caller never holds text of
// an invalid record.
Result<std::string> checked_removed_study_json(const RemovedStudy& study) {
    TRY(validate_removed_study(study));
    return serialize(study);
}

}  // namespace eluvora::scripture
