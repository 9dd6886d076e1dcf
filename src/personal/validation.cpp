// Personal item validation, in the fixed order of its checks.
#include "personal/validation.hpp"

#include "notes/document.hpp"
#include "notes/notebooks.hpp"
#include "support/unicode.hpp"

#include <unordered_set>

namespace eluvora::personal {
namespace {

constexpr std::string_view kInvalidId = "Invalid saved item identifier.";
constexpr std::string_view kTextField = "A saved reading or sermon field is empty or too long.";
constexpr std::string_view kSchedule = "Invalid reading plan schedule.";
constexpr std::string_view kCompletion = "Invalid daily completion tracking.";
constexpr std::string_view kBookmarkDate = "Invalid bookmark date.";
constexpr std::string_view kSermonLimits = "This sermon exceeds the supported limits.";
constexpr std::string_view kPassage = "Invalid saved passage.";
constexpr std::string_view kVerseSelection = "Invalid saved verse selection.";

constexpr std::size_t kTitleCharacters = 120;
constexpr std::size_t kSermonTextCharacters = 200'000;
constexpr std::size_t kQuotationTextCharacters = 50'000;
constexpr std::size_t kQuotationSourceCharacters = 500;
constexpr std::size_t kPassageTextCharacters = 200;
constexpr std::size_t kMaxDays = 5000;
constexpr std::size_t kMaxDayPassages = 10;
constexpr std::size_t kMaxQuotations = 200;
constexpr std::size_t kMaxNoteKeys = 200;
constexpr std::size_t kMaxResourceIds = 100;
constexpr std::size_t kMaxVerses = 200;
constexpr std::size_t kMaxVerseLabelBytes = 30;
constexpr std::size_t kMaxManuscriptBytes = 4'000'000;
constexpr std::size_t kMaxItemBytes = 5'000'000;
constexpr std::uint32_t kMaxChapter = 1000;

bool is_id_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Control characters a text field refuses: all of C0 and C1 except tab and line feed.
bool has_refused_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = unicode::next_scalar(text, i);
        if (c == U'\t' || c == U'\n') continue;
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return true;
    }
    return false;
}

Status validate_plan(const ReadingPlan& plan) {
    TRY(check_saved_text_field(plan.title, kTitleCharacters, TextField::Required));
    if (!is_valid_iso_date(plan.start_date) || plan.days.empty() || plan.days.size() > kMaxDays)
        return fail(std::string(kSchedule));
    for (const PlanDay& day : plan.days) {
        if (day.passages.empty() || day.passages.size() > kMaxDayPassages || day.completed.size() != day.passages.size())
            return fail(std::string(kCompletion));
        for (const auto& time : day.completed) {
            if (time && *time < 0) return fail(std::string(kCompletion));
        }
        for (const SavedPassage& passage : day.passages) TRY(validate_saved_passage(passage));
    }
    return ok();
}

Status validate_bookmark(const PassageBookmark& bookmark) {
    TRY(check_saved_text_field(bookmark.title, kTitleCharacters, TextField::Optional));
    TRY(validate_saved_passage(bookmark.passage));
    if (bookmark.created_at < 0) return fail(std::string(kBookmarkDate));
    return ok();
}

Status validate_sermon(const SermonProject& sermon) {
    TRY(check_saved_text_field(sermon.title, kTitleCharacters, TextField::Required));
    TRY(check_saved_text_field(sermon.outline, kSermonTextCharacters, TextField::Optional));
    TRY(check_saved_text_field(sermon.notes, kSermonTextCharacters, TextField::Optional));
    if (sermon.manuscript) TRY(validate_sermon_manuscript(*sermon.manuscript));
    if (sermon.quotations.size() > kMaxQuotations || sermon.note_keys.size() > kMaxNoteKeys ||
        sermon.resource_ids.size() > kMaxResourceIds || sermon.updated_at < 0)
        return fail(std::string(kSermonLimits));

    std::unordered_set<std::string_view> quotation_ids;
    for (const SermonQuotation& quotation : sermon.quotations) {
        TRY(validate_saved_item_id(quotation.id));
        if (!quotation_ids.insert(quotation.id).second) return fail("Duplicate quotation identifier.");
        TRY(check_saved_text_field(quotation.text, kQuotationTextCharacters, TextField::Required));
        TRY(check_saved_text_field(quotation.source, kQuotationSourceCharacters, TextField::Optional));
        if (quotation.passage) TRY(validate_saved_passage(*quotation.passage));
    }
    std::unordered_set<std::string_view> note_keys;
    for (const std::string& key : sermon.note_keys) {
        TRY(notes::validate_note_link_key(key));
        if (!note_keys.insert(key).second) return fail("Duplicate linked note.");
    }
    std::unordered_set<std::int64_t> resource_ids;
    for (std::int64_t id : sermon.resource_ids) {
        if (id < 1 || !resource_ids.insert(id).second) return fail("Invalid linked resources.");
    }
    return ok();
}

}  // namespace

Status validate_saved_item_id(std::string_view id) {
    if (id.empty() || id.size() > 100) return fail(std::string(kInvalidId));
    for (char c : id) {
        if (!is_id_character(c)) return fail(std::string(kInvalidId));
    }
    return ok();
}

Status check_saved_text_field(std::string_view text, std::size_t max_characters, TextField field) {
    // Cheap bound first: a text of at most max bytes has at most max characters.
    if (text.size() > max_characters && unicode::count_scalars(text) > max_characters)
        return fail(std::string(kTextField));
    if (field == TextField::Required && unicode::is_blank(text)) return fail(std::string(kTextField));
    if (has_refused_control(text)) return fail(std::string(kTextField));
    return ok();
}

bool is_valid_iso_date(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (!is_digit(text[i])) return false;
    }
    auto number = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const int year = number(0, 4);
    const int month = number(5, 2);
    const int day = number(8, 2);
    if (year == 0 || month < 1 || month > 12 || day < 1) return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = month == 2 && leap ? 29 : kDays[month - 1];
    return day <= last;
}

Status validate_saved_passage(const SavedPassage& passage) {
    TRY(check_saved_text_field(passage.abbreviation, kPassageTextCharacters, TextField::Required));
    TRY(check_saved_text_field(passage.language, kPassageTextCharacters, TextField::Required));
    TRY(check_saved_text_field(passage.book_name, kPassageTextCharacters, TextField::Required));
    const auto& code = passage.book_code;
    bool code_valid = !code.empty() && code.size() <= 20;
    for (char c : code) code_valid = code_valid && is_id_character(c);
    if (!code_valid || passage.chapter > kMaxChapter || passage.verses.size() > kMaxVerses)
        return fail(std::string(kPassage));
    std::unordered_set<std::string_view> labels;
    for (const std::string& label : passage.verses) {
        if (label.empty() || label.size() > kMaxVerseLabelBytes || unicode::has_white_space(label) ||
            unicode::has_control_character(label) || !labels.insert(label).second)
            return fail(std::string(kVerseSelection));
    }
    return ok();
}

Status validate_sermon_manuscript(const json::Value& manuscript) {
    json::Writer out;
    out.value(manuscript, json::KeyOrder::Sorted);
    if (out.text().size() > kMaxManuscriptBytes) return fail("This manuscript is too large to save.");
    TRY(notes::validate_note_document(manuscript, notes::EmptyDocument::Allowed, notes::Vocabulary::Manuscript));
    return ok();
}

Status validate_personal_item(const PersonalItem& item) {
    TRY(validate_saved_item_id(item.id()));
    TRY(std::visit(
        [](const auto& record) -> Status {
            using T = std::decay_t<decltype(record)>;
            if constexpr (std::is_same_v<T, ReadingPlan>) return validate_plan(record);
            if constexpr (std::is_same_v<T, PassageBookmark>) return validate_bookmark(record);
            if constexpr (std::is_same_v<T, SermonProject>) return validate_sermon(record);
        },
        item.item));
    if (item.serialize().size() > kMaxItemBytes) return fail("This saved item exceeds 5 MB.");
    return ok();
}

}  // namespace eluvora::personal
