// Personal item validation, in the fixed order of its checks.
#include "personal/validation.hpp"

#include "notes/document.hpp"
#include "notes/notebooks.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <unordered_set>

namespace eluvora::personal {
namespace {

// Checks a saved item in memory and yields either ok or the sentence of the first check that
// fails. validate_personal_item is the outermost step: it tests the identifier, hands the record
// to the check for its type, and last measures the serialized form. The record checks lean on the
// same text-field and passage checks, so a passage meets the same limits in a plan, a bookmark or
// a quotation. TRY returns a failure at once, so the order of the calls decides which sentence a
// record with several faults gets.
constexpr std::string_view INVALID_ID = "Invalid saved item identifier.";
constexpr std::string_view TEXT_FIELD = "A saved reading or sermon field is empty or too long.";
constexpr std::string_view SCHEDULE = "Invalid reading plan schedule.";
constexpr std::string_view COMPLETION = "Invalid daily completion tracking.";
constexpr std::string_view BOOKMARK_DATE = "Invalid bookmark date.";
constexpr std::string_view SERMON_LIMITS = "This sermon exceeds the supported limits.";
constexpr std::string_view PASSAGE = "Invalid saved passage.";
constexpr std::string_view VERSE_SELECTION = "Invalid saved verse selection.";

// Limits named CHARACTERS count Unicode scalar values, those named BYTES count UTF-8 bytes: a
// title of 120 characters may take up to 480 bytes.
constexpr std::size_t TITLE_CHARACTERS = 120;
constexpr std::size_t SERMON_TEXT_CHARACTERS = 200'000;
constexpr std::size_t QUOTATION_TEXT_CHARACTERS = 50'000;
constexpr std::size_t QUOTATION_SOURCE_CHARACTERS = 500;
constexpr std::size_t PASSAGE_TEXT_CHARACTERS = 200;
constexpr std::size_t MAX_DAYS = 5000;
constexpr std::size_t MAX_DAY_PASSAGES = 10;
constexpr std::size_t MAX_QUOTATIONS = 200;
constexpr std::size_t MAX_NOTE_KEYS = 200;
constexpr std::size_t MAX_RESOURCE_IDS = 100;
constexpr std::size_t MAX_VERSES = 200;
constexpr std::size_t MAX_VERSE_LABEL_BYTES = 30;
constexpr std::size_t MAX_MANUSCRIPT_BYTES = 4'000'000;
constexpr std::size_t MAX_ITEM_BYTES = 5'000'000;
constexpr std::uint32_t MAX_CHAPTER = 1000;

bool is_id_character(char c) {
    // Bytes of a multi-byte UTF-8 sequence lie outside all of these ranges, so non-ASCII letters
    // are refused, as are "_", "." and the space.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Control characters a text field refuses: all of C0 and C1 except tab and line feed.
bool has_refused_control(std::string_view text) {
    // next_scalar moves i forward, so the loop has no step of its own. Decoding matters: "À" is
    // stored as C3 80, and a test byte by byte would take the 80 for a C1 control.
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = unicode::next_scalar(text, i);
        if (c == U'\t' || c == U'\n') continue;
        // Carriage return falls in the first range, so text with CRLF line ends is refused; the
        // second range also takes in DEL (0x7F).
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

Status validate_plan(const ReadingPlan& plan) {
    TRY(check_saved_text_field(plan.title, TITLE_CHARACTERS, TextField::Required));
    if (!is_valid_iso_date(plan.start_date) || plan.days.empty() || plan.days.size() > MAX_DAYS)
        return fail(std::string(SCHEDULE));
    for (const PlanDay& day : plan.days) {
        // completed runs parallel to passages, one slot for each: a day of three passages needs
        // three slots, even when none has been read.
        if (day.passages.empty() || day.passages.size() > MAX_DAY_PASSAGES || day.completed.size() != day.passages.size())
            return fail(std::string(COMPLETION));
        for (const auto& time : day.completed) {
            // An unset slot passes, and so does a time of 0; only a negative time is refused.
            if (time && *time < 0) return fail(std::string(COMPLETION));
        }
        for (const SavedPassage& passage : day.passages) TRY(validate_saved_passage(passage));
    }
    return ok();
}

Status validate_bookmark(const PassageBookmark& bookmark) {
    TRY(check_saved_text_field(bookmark.title, TITLE_CHARACTERS, TextField::Optional));
    TRY(validate_saved_passage(bookmark.passage));
    if (bookmark.created_at < 0) return fail(std::string(BOOKMARK_DATE));
    return ok();
}

Status validate_sermon(const SermonProject& sermon) {
    TRY(check_saved_text_field(sermon.title, TITLE_CHARACTERS, TextField::Required));
    TRY(check_saved_text_field(sermon.outline, SERMON_TEXT_CHARACTERS, TextField::Optional));
    TRY(check_saved_text_field(sermon.notes, SERMON_TEXT_CHARACTERS, TextField::Optional));
    if (sermon.manuscript) TRY(validate_sermon_manuscript(*sermon.manuscript));
    // The counts are tested before the loops below, which bounds their work and the size of their
    // sets.
    if (sermon.quotations.size() > MAX_QUOTATIONS || sermon.note_keys.size() > MAX_NOTE_KEYS ||
        sermon.resource_ids.size() > MAX_RESOURCE_IDS || sermon.updated_at < 0)
        return fail(std::string(SERMON_LIMITS));

    // The sets hold views of the sermon's own strings, not copies, so the sermon must not change
    // while they are in use.
    std::unordered_set<std::string_view> quotation_ids;
    for (const SermonQuotation& quotation : sermon.quotations) {
        TRY(validate_saved_item_id(quotation.id));
        // insert reports false for a value already present. The comparison is by bytes, so "a1"
        // and "A1" count as two identifiers.
        if (!quotation_ids.insert(quotation.id).second) return fail("Duplicate quotation identifier.");
        TRY(check_saved_text_field(quotation.text, QUOTATION_TEXT_CHARACTERS, TextField::Required));
        TRY(check_saved_text_field(quotation.source, QUOTATION_SOURCE_CHARACTERS, TextField::Optional));
        if (quotation.passage) TRY(validate_saved_passage(*quotation.passage));
    }
    std::unordered_set<std::string_view> note_keys;
    for (const std::string& key : sermon.note_keys) {
        TRY(notes::validate_note_link_key(key));
        if (!note_keys.insert(key).second) return fail("Duplicate linked note.");
    }
    std::unordered_set<std::int64_t> resource_ids;
    for (std::int64_t id : sermon.resource_ids) {
        // The ids 4, 7, 4 fail at the third, where insert finds 4 already there; zero and negative
        // ids are refused before they reach the set.
        if (id < 1 || !resource_ids.insert(id).second) return fail("Invalid linked resources.");
    }
    return ok();
}

}  // namespace

Status validate_saved_item_id(std::string_view id) {
    if (id.empty() || id.size() > 100) return fail(std::string(INVALID_ID));
    for (char c : id) {
        if (!is_id_character(c)) return fail(std::string(INVALID_ID));
    }
    return ok();
}

Status check_saved_text_field(std::string_view text, std::size_t max_characters, TextField field) {
    // Cheap bound first: a text of at most max bytes has at most max characters.
    if (text.size() > max_characters && unicode::count_scalars(text) > max_characters)
        return fail(std::string(TEXT_FIELD));
    // An empty optional text passes every test here, while a required one of spaces alone fails.
    if (field == TextField::Required && unicode::is_blank(text)) return fail(std::string(TEXT_FIELD));
    if (has_refused_control(text)) return fail(std::string(TEXT_FIELD));
    return ok();
}

bool is_valid_iso_date(std::string_view text) {
    // The length test comes first because it keeps every index used below, up to 9, inside the
    // text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!ascii::is_digit(text[i])) return false;
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    // The month must be known to be 1 to 12 before it indexes DAYS.
    if (year == 0 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // For 2024-02-29, 2024 divides by 4 and not by 100, so last is 29 and the date passes. For
    // 1900-02-29, 1900 divides by 100 and not by 400, so last stays 28 and it fails.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : DAYS[month - 1];
    return day <= last;
}

Status validate_saved_passage(const SavedPassage& passage) {
    TRY(check_saved_text_field(passage.abbreviation, PASSAGE_TEXT_CHARACTERS, TextField::Required));
    TRY(check_saved_text_field(passage.language, PASSAGE_TEXT_CHARACTERS, TextField::Required));
    TRY(check_saved_text_field(passage.book_name, PASSAGE_TEXT_CHARACTERS, TextField::Required));
    const auto& code = passage.book_code;
    bool code_valid = !code.empty() && code.size() <= 20;
    for (char c : code) code_valid = code_valid && is_id_character(c);
    // Chapter 0 and an empty verse list are both accepted.
    if (!code_valid || passage.chapter > MAX_CHAPTER || passage.verses.size() > MAX_VERSES)
        return fail(std::string(PASSAGE));
    std::unordered_set<std::string_view> labels;
    for (const std::string& label : passage.verses) {
        // insert stands last in the chain, so a label enters the set only after passing the other
        // tests, and a repeated label fails.
        if (label.empty() || label.size() > MAX_VERSE_LABEL_BYTES || unicode::has_white_space(label) ||
            unicode::has_control_character(label) || !labels.insert(label).second)
            return fail(std::string(VERSE_SELECTION));
    }
    return ok();
}

Status validate_sermon_manuscript(const json::Value& manuscript) {
    // The size is taken from the text the writer produces for the value; exactly 4,000,000 bytes
    // still pass.
    json::Writer out;
    out.value(manuscript, json::KeyOrder::Sorted);
    if (out.text().size() > MAX_MANUSCRIPT_BYTES) return fail("This manuscript is too large to save.");
    TRY(notes::validate_note_document(manuscript, notes::EmptyDocument::Allowed, notes::Vocabulary::Manuscript));
    return ok();
}

Status validate_personal_item(const PersonalItem& item) {
    TRY(validate_saved_item_id(item.id()));
    TRY(std::visit(
        [](const auto& record) -> Status {
            using T = std::decay_t<decltype(record)>;
            // A record type added to the variant needs its own branch here, since no return
            // follows the last one.
            if constexpr (std::is_same_v<T, ReadingPlan>) return validate_plan(record);
            if constexpr (std::is_same_v<T, PassageBookmark>) return validate_bookmark(record);
            if constexpr (std::is_same_v<T, SermonProject>) return validate_sermon(record);
        },
        item.item));
    // Fields within their own limits can still add up to too much: 200 quotations of 50,000
    // characters make 10 million. Serializing the whole item is left until the cheaper refusals
    // are past.
    if (item.serialize().size() > MAX_ITEM_BYTES) return fail("This saved item exceeds 5 MB.");
    return ok();
}

}  // namespace eluvora::personal
