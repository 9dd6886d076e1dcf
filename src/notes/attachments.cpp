// Passage citations and word-study attachments inside note documents.
#include "notes/attachments.hpp"

#include "storage/passage_field.hpp"
#include "support/unicode.hpp"

#include <array>
#include <optional>
#include <string_view>

namespace eluvora::notes {
namespace {

// Turns two kinds of structured note node from parsed JSON into checked plain text. A citation
// takes two calls: read_passage_citation_attrs turns the JSON into a BackupPassage and checks
// shape and types, then validate_passage_citation checks the contents and composes the display
// text. A word study takes one call, in which read_word_study converts the JSON to typed fields
// before validate_word_study_attachment applies the content rules and joins the lines. The
// citation reader's errors tell what is wrong with the JSON, while the two validators each give
// one fixed message whatever rule failed.
constexpr const char* CITATION_INVALID = "This passage citation is invalid.";
constexpr const char* WORD_STUDY_INVALID = "This word-study attachment is invalid.";
constexpr std::string_view EN_DASH = "\u2013";
constexpr std::string_view MIDDLE_DOT = " \u00B7 ";
constexpr std::string_view EM_DASH = " \u2014 ";

// Canonical decimal: digits only, no sign, no leading zero, within [1, maximum].
bool is_canonical_number(std::string_view text, std::uint32_t maximum) {
    // Ten digits at most keep the 64-bit sum from wrapping, and refusing a leading '0' refuses "0"
    // as well as "07". With a maximum of 51, "51" sums to 5, then 51 and passes; "52" fails the
    // last test.
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value >= 1 && value <= maximum;
}

// How a verse label reads as a number for the runs of a citation: an optional "+", then one
// or more digits, at most 4294967295. Leading zeros are allowed.
std::optional<std::uint64_t> label_number(std::string_view label) {
    // Drops one sign: "+7" reads as 7, "++7" fails at the second sign, and a lone "+" is caught by
    // the empty test that follows.
    if (!label.empty() && label[0] == '+') label.remove_prefix(1);
    if (label.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : label) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Tested after each digit, so the value is at most 4294967295 before the next
        // multiplication and cannot wrap, however long the label is.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return value;
}

Result<std::string> read_text(const json::Value& value) {
    if (!value.is_string()) return json::invalid_type(value, "a string");
    return value.text;
}

Result<std::uint32_t> read_chapter(const json::Value& value) { return json::read_u32(value); }

Result<std::vector<std::string>> read_labels(const json::Value& value) {
    return json::read_list<std::string>(value, read_text);
}

// Length is counted in Unicode scalars, not bytes, so a book name in a non-Latin script has the
// same room as an English one.
bool citation_text_ok(const std::string& text) {
    return !unicode::is_blank(text) && unicode::count_scalars(text) <= 200 && !unicode::has_control_character(text);
}

// Accepts ASCII alone, so the byte size tested first is also the number of characters.
bool book_code_ok(const std::string& code) {
    if (code.empty() || code.size() > 20) return false;
    for (char c : code) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A label need not be a number: "4a" passes here, and citation_verse_list then prints it outside
// any run.
bool verse_label_ok(const std::string& label) {
    std::size_t length = unicode::count_scalars(label);
    return length >= 1 && length <= 30 && !unicode::has_white_space(label) && !unicode::has_control_character(label);
}

// The text rule of word-study fields: not blank after trimming, at most `limit` characters
// counted untrimmed, no control character but tab, line feed and carriage return.
bool study_text_ok(std::string_view text, std::size_t limit) {
    if (unicode::is_blank(text) || unicode::count_scalars(text) > limit) return false;
    // The loop header has no increment because next_scalar moves i past the character it returns.
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = unicode::next_scalar(text, i);
        if (c == U'\t' || c == U'\n' || c == U'\r') continue;
        // Refuses the control ranges U+0000 to U+001F and U+007F to U+009F; the three permitted
        // ones have already been skipped.
        if (c <= 0x1F || (c >= 0x7F && c <= 0x9F)) return false;
    }
    return true;
}

// The twelve fields of the attachment's "data", in declaration order.
enum WordStudyField {
    VERSION, SOURCE, REFERENCE, WORD, LEMMA, STRONGS, DEFINITION, ENGLISH_PHRASE, GREEK_TEXT, DETAILS,
    SOURCES, PROVENANCE, FIELD_COUNT
};
// Entry i is the JSON key of enumerator i, and read_word_study uses that index as its slot number.
// The two lists must change together, or a value would be read as another field.
constexpr std::array<std::string_view, FIELD_COUNT> WORD_STUDY_KEYS = {
    "version", "source", "reference", "word", "lemma", "strongs", "definition", "englishPhrase", "greekText",
    "details", "sources", "provenance"};

// The optional members are the ones whose JSON value may be null; their keys must still be
// present.
struct WordStudyAttachment {
    std::string source, reference, word, lemma, greek_text;
    std::optional<std::string> strongs, definition, english_phrase;
    std::vector<std::string> details, sources, provenance;
};

// Gives null for a missing value as well as for one of another type. The pointer leads into the
// JSON value, so it must not outlive it.
const std::string* string_of(const json::Value* v) { return v && v->is_string() ? &v->text : nullptr; }

// Reads a nullable string: false when the value is neither null nor a string.
bool nullable_string_of(const json::Value* v, std::optional<std::string>& out) {
    // Null leaves `out` untouched, so the caller must pass an empty optional. The pointer itself
    // must not be null.
    if (v->is_null()) return true;
    if (!v->is_string()) return false;
    out = v->text;
    return true;
}

// Entries are appended as they are read, so a failed call can leave `out` partly filled; the
// caller then gives up the whole attachment.
bool string_list_of(const json::Value* v, std::vector<std::string>& out) {
    if (!v->is_array()) return false;
    for (const json::Value& item : v->items) {
        if (!item.is_string()) return false;
        out.push_back(item.text);
    }
    return true;
}

// `limit` bounds the number of entries, while the length of each one is fixed at 12000 characters.
// An empty list fails.
bool list_rule_ok(const std::vector<std::string>& list, std::size_t limit) {
    if (list.empty() || list.size() > limit) return false;
    for (const std::string& entry : list)
        if (!study_text_ok(entry, 12000)) return false;
    return true;
}

std::optional<WordStudyAttachment> read_word_study(const json::Value& data) {
    // A null slot means that the key has not been seen yet, which is how repeated and missing keys
    // are found. The pointers lead into `data`.
    std::array<const json::Value*, FIELD_COUNT> fields{};
    for (const auto& [key, value] : data.members) {
        std::size_t index = 0;
        while (index < FIELD_COUNT && WORD_STUDY_KEYS[index] != key) ++index;
        if (index == FIELD_COUNT || fields[index]) return std::nullopt;  // unknown or repeated key
        fields[index] = &value;
    }
    // With twelve members, none unknown or repeated, each slot is filled by now. The loop matters
    // for a `data` with fewer members, since the reads below dereference the slots.
    for (const json::Value* field : fields)
        if (!field) return std::nullopt;

    auto version = json::read_u8(*fields[VERSION]);
    if (!version.ok() || *version != 1) return std::nullopt;
    WordStudyAttachment a;
    // The order here fixes the indexes 0 to 4 used by the assignments below. All five are tested
    // for null before the first is copied.
    const std::string* texts[] = {string_of(fields[SOURCE]), string_of(fields[REFERENCE]), string_of(fields[WORD]),
                                  string_of(fields[LEMMA]), string_of(fields[GREEK_TEXT])};
    for (const std::string* t : texts)
        if (!t) return std::nullopt;
    a.source = *texts[0];
    a.reference = *texts[1];
    a.word = *texts[2];
    a.lemma = *texts[3];
    a.greek_text = *texts[4];
    if (!nullable_string_of(fields[STRONGS], a.strongs) || !nullable_string_of(fields[DEFINITION], a.definition) ||
        !nullable_string_of(fields[ENGLISH_PHRASE], a.english_phrase))
        return std::nullopt;
    if (!string_list_of(fields[DETAILS], a.details) || !string_list_of(fields[SOURCES], a.sources) ||
        !string_list_of(fields[PROVENANCE], a.provenance))
        return std::nullopt;
    return a;
}

}  // namespace

Result<BackupPassage> read_passage_citation_attrs(const json::Value& attrs) {
    // Supplies the names for the missing-field message. The order must match the values of
    // PassageField, because those are used as slot numbers, and also the element order of the
    // array form.
    static constexpr std::array<std::string_view, 6> KEYS = {"abbreviation", "language", "bookCode",
                                                               "bookName",     "chapter",  "verses"};
    std::array<const json::Value*, 6> fields{};
    if (attrs.is_object()) {
        for (const auto& [key, value] : attrs.members) {
            PassageField field = match_passage_field(key);
            if (field == PassageField::other) continue;
            auto index = static_cast<std::size_t>(field);
            // Raised during the walk over the members, so a repeated key is reported before any
            // missing field or wrong value type.
            if (fields[index]) return json::error_at(value, "duplicate field `" + key + "`");
            fields[index] = &value;
        }
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (!fields[i]) return json::error_at(attrs, "missing field `" + std::string(KEYS[i]) + "`");
    } else if (attrs.is_array()) {
        // The exact count is what makes reading elements 0 to 5 below valid.
        if (attrs.items.size() != 6)
            return json::invalid_length(attrs, attrs.items.size(), "struct BackupPassage with 6 elements");
        for (std::size_t i = 0; i < 6; ++i) fields[i] = &attrs.items[i];
    } else {
        return json::invalid_type(attrs, "struct BackupPassage");
    }
    // Both forms end here with six non-null slots. Values are converted in this order, so when
    // several have a wrong type the first of them gives the error.
    BackupPassage passage;
    passage.abbreviation = TRY(read_text(*fields[0]));
    passage.language = TRY(read_text(*fields[1]));
    passage.book_code = TRY(read_text(*fields[2]));
    passage.book_name = TRY(read_text(*fields[3]));
    passage.chapter = TRY(read_chapter(*fields[4]));
    passage.verses = TRY(read_labels(*fields[5]));
    return passage;
}

// Extends each run as far as it goes, prints it, then continues after it. For "3", "4", "5", "8"
// the first run ends at index 2 and prints "3–5", then "8" stands alone: "3–5, 8".
std::string citation_verse_list(const std::vector<std::string>& labels) {
    std::string out;
    std::size_t i = 0;
    while (i < labels.size()) {
        std::size_t last = i;
        while (last + 1 < labels.size()) {
            auto current = label_number(labels[last]);
            auto next = label_number(labels[last + 1]);
            // A label that is not a number ends the run, so "3", "4a", "5" gives "3, 4a, 5". Equal
            // or falling numbers end it too. The sum is 64 bits wide, so adding 1 to 4294967295
            // does not wrap.
            if (!current || !next || *next != *current + 1) break;
            ++last;
        }
        if (!out.empty()) out += ", ";
        // Prints the label as written, not the parsed number, so "03" keeps its zero.
        out += labels[i];
        if (last > i) {
            out += EN_DASH;
            out += labels[last];
        }
        i = last + 1;
    }
    return out;
}

Result<std::string> validate_passage_citation(const BackupPassage& passage) {
    if (!citation_text_ok(passage.abbreviation) || !citation_text_ok(passage.language) ||
        !citation_text_ok(passage.book_name))
        return fail(CITATION_INVALID);
    if (!book_code_ok(passage.book_code)) return fail(CITATION_INVALID);
    if (passage.verses.empty() || passage.verses.size() > 200) return fail(CITATION_INVALID);
    for (const std::string& label : passage.verses)
        if (!verse_label_ok(label)) return fail(CITATION_INVALID);
    // The language and book code have been checked but do not appear in the text.
    std::string text = passage.book_name;
    text += ' ';
    text += std::to_string(passage.chapter);
    text += ':';
    text += citation_verse_list(passage.verses);
    text += " (";
    text += passage.abbreviation;
    text += ')';
    return text;
}

Result<std::string> validate_word_study_attachment(const json::Value& attrs) {
    if (!attrs.is_object()) return fail(WORD_STUDY_INVALID);
    const json::Value* data = attrs.find("data");
    // Counting the members here, together with the refusal of unknown and repeated keys in
    // read_word_study, means that each of the twelve keys occurs exactly once.
    if (!data || !data->is_object() || data->members.size() != FIELD_COUNT) return fail(WORD_STUDY_INVALID);
    auto read = read_word_study(*data);
    if (!read) return fail(WORD_STUDY_INVALID);
    const WordStudyAttachment& a = *read;

    if (a.source != "bsb" && a.source != "sblgnt") return fail(WORD_STUDY_INVALID);
    constexpr std::string_view REFERENCE_PREFIX = "John 1:";
    // The prefix test comes first, so substr is reached only on a reference long enough for it.
    // "John 1:51" passes; "John 1:0", "John 1:05" and "John 1:52" fail.
    if (a.reference.compare(0, REFERENCE_PREFIX.size(), REFERENCE_PREFIX) != 0 ||
        !is_canonical_number(std::string_view(a.reference).substr(REFERENCE_PREFIX.size()), 51))
        return fail(WORD_STUDY_INVALID);
    if (!study_text_ok(a.reference, 80) || !study_text_ok(a.word, 200) || !study_text_ok(a.lemma, 200))
        return fail(WORD_STUDY_INVALID);
    // The empty test must precede the look at the first character. "G3056" passes on its digits
    // 3056, while "G0" and "G03056" fail as non-canonical numbers.
    if (a.strongs && (a.strongs->empty() || (*a.strongs)[0] != 'G' ||
                      !is_canonical_number(std::string_view(*a.strongs).substr(1), 9999)))
        return fail(WORD_STUDY_INVALID);
    if ((a.definition && !study_text_ok(*a.definition, 12000)) ||
        (a.english_phrase && !study_text_ok(*a.english_phrase, 1000)) || !study_text_ok(a.greek_text, 6000))
        return fail(WORD_STUDY_INVALID);
    if (!list_rule_ok(a.details, 24) || !list_rule_ok(a.sources, 12) || !list_rule_ok(a.provenance, 24))
        return fail(WORD_STUDY_INVALID);

    std::string text = a.reference;
    text += '\n';
    // The source is one of two values by now, so the second label stands for "bsb" alone.
    text += a.source == "sblgnt" ? "SBLGNT / MorphGNT" : "BSB Greek source";
    text += '\n';
    text += a.word;
    text += MIDDLE_DOT;
    text += a.lemma;
    if (a.strongs) {
        text += MIDDLE_DOT;
        text += *a.strongs;
    }
    if (a.definition) {
        text += EM_DASH;
        text += *a.definition;
    }
    if (a.english_phrase) {
        text += "\nBSB English phrase: ";
        text += *a.english_phrase;
    }
    text += '\n';
    text += a.greek_text;
    for (const std::string& line : a.details) {
        text += '\n';
        text += line;
    }
    for (const std::string& line : a.sources) {
        text += '\n';
        text += line;
    }
    std::size_t total = unicode::count_scalars(text);
    // Provenance is not part of the returned text but uses up the same allowance, with one extra
    // per entry as if it had its own line break. A text of 39000 characters with one entry of 999
    // totals 40000 and passes; an entry of 1000 fails.
    for (const std::string& entry : a.provenance) total += unicode::count_scalars(entry) + 1;
    if (total > 40000) return fail(WORD_STUDY_INVALID);
    return text;
}

}  // namespace eluvora::notes
