// The restore screen's data rules, over the record a study backup is written from.
#include "backup/file_rules.hpp"

#include "backup/reading.hpp"
#include "support/ascii.hpp"
#include "support/unicode.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace eluvora::backup {
namespace {

// Holds a study backup record against fixed limits and answers ok or a refusal sentence, stopping
// at the first rule that fails. check_backup_file_rules drives the order: version gates and
// commentary sources, list limits, Bible metadata, reading data, then the daily, removed and saved
// items. The translation keys gathered on the way are what check_reading tests its records
// against, so the Bible metadata has to be checked before the reading data.
// check_backup_before_writing adds the native restore's checks after these. Nothing is kept
// between calls.
constexpr std::string_view LIMITS = "This study backup exceeds the supported limits or contains invalid entries.";
constexpr std::string_view SOURCES = "This backup has invalid or duplicate commentary sources.";
constexpr std::string_view PASSAGES = "This backup has invalid commentary passages.";
constexpr std::string_view QUOTATIONS = "This backup has invalid commentary quotations.";
constexpr std::string_view REMOVED = "This backup contains invalid removed Bible study data.";
constexpr std::string_view SAVED_ITEMS = "This backup has invalid reading or sermon data.";

Status refuse(std::string_view sentence) { return fail(std::string(sentence)); }

// A text's length as the screen's engine counts it: UTF-16 code units.
std::size_t utf16_length(std::string_view text) {
    // A four-byte character such as F0 9F 98 80 counts 2, its first byte adding one twice and its
    // three continuation bytes nothing, while the two-byte C3 A9 counts 1. The count presumes
    // well-formed UTF-8: a stray continuation byte would add nothing.
    std::size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) != 0x80) ++units;  // each sequence's first byte
        if (byte >= 0xF0) ++units;           // beyond the first plane: a surrogate pair
    }
    return units;
}

// What the engine's trim takes away: its white space and line terminators. (U+FEFF is among
// them and U+0085 is not, unlike the White_Space property the native checks use.)
bool engine_space(char32_t c) {
    switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        // Both ends belong to the range: U+200A is space, but U+200B is not, so a text holding
        // just U+200B is not blank.
        return c >= 0x2000 && c <= 0x200A;
    }
}

// An empty text is blank, since no character clears the flag; one character outside engine_space
// is enough to make it false.
bool blank(std::string_view text) {
    bool only_space = true;
    unicode::for_each_scalar(text, [&](char32_t c, std::string_view) { only_space = only_space && engine_space(c); });
    return only_space;
}

// Both bounds are inclusive and count UTF-16 units. A text of spaces alone passes a least of 1, so
// callers that need visible text also test blank.
bool sized(std::string_view text, std::size_t least, std::size_t most) {
    const std::size_t length = utf16_length(text);
    return length >= least && length <= most;
}

// "custom:<six small hex digits>:<1–100 without leading zero>:<label>", the label not blank,
// at most 240 bytes and free of C0 and C1 controls; or a palette name.
bool highlight_colour(std::string_view colour) {
    for (std::string_view name : {"yellow", "green", "blue", "orange", "pink"})
        if (colour == name) return true;
    constexpr std::string_view prefix = "custom:";
    // substr stops at the end of a shorter text, so a colour shorter than the prefix compares
    // unequal instead of reading past its end.
    if (colour.substr(0, prefix.size()) != prefix) return false;
    std::string_view rest = colour.substr(prefix.size());
    // The size test comes first because rest[6] is read last: six digits and their colon need 7
    // bytes. In "custom:ff8800:75:Hope" this leaves "75:Hope" once the 7 are removed.
    if (rest.size() < 7 || !ascii::is_hex_text(rest.substr(0, 6), 6, ascii::Letters::Small) || rest[6] != ':') return false;
    rest.remove_prefix(7);
    // The first colon ends the opacity; later ones belong to the label, so "75:Hope: day 1" has
    // the label "Hope: day 1".
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view opacity = rest.substr(0, colon);
    // "5" and "75" pass here and "100" passes by name below; "0", "05" and "101" match neither
    // form and are refused.
    const bool one_or_two = (opacity.size() == 1 && opacity[0] >= '1' && opacity[0] <= '9') ||
                            (opacity.size() == 2 && opacity[0] >= '1' && opacity[0] <= '9' && ascii::is_digit(opacity[1]));
    if (!one_or_two && opacity != "100") return false;
    const std::string_view label = rest.substr(colon + 1);
    // The label limit is in bytes, unlike the UTF-16 limits elsewhere, so 80 three-byte characters
    // fill it exactly.
    if (blank(label) || label.size() > 240) return false;
    bool control = false;
    unicode::for_each_scalar(label, [&](char32_t c, std::string_view) { control = control || c <= 0x1F || (c >= 0x7F && c <= 0x9F); });
    return !control;
}

bool sha256_text(std::string_view text) { return ascii::is_hex_text(text, 64); }

Status check_commentaries(const std::vector<BackupCommentary>& sources, std::uint32_t version) {
    if (sources.size() > 100) return refuse("This backup has invalid commentary sources.");
    std::unordered_set<std::string> keys, checksums;
    for (const BackupCommentary& source : sources) {
        // The key is compared as written, and only the source checksum has to be unique besides
        // it: two sources may share a content_sha256.
        if (!sized(source.key, 1, 100) || keys.count(source.key) || blank(source.name) || utf16_length(source.name) > 500 ||
            !sha256_text(source.source_sha256) || !sha256_text(source.content_sha256))
            return refuse(SOURCES);
        // Lower case makes one hash written in two letter cases count as the same source.
        std::string checksum = ascii::to_lower(source.source_sha256);
        if (checksums.count(checksum) || source.passages.empty() || source.passages.size() > 100'000) return refuse(SOURCES);
        keys.insert(source.key);
        checksums.insert(std::move(checksum));
        // Starts again at null for each source, so order is required within a source and not from
        // one source to the next.
        const commentaries::CommentaryPassage* previous = nullptr;
        for (const auto& passage : source.passages) {
            // Digits and ASCII capitals only: "1CO" passes, "Gen" does not. The code is not looked
            // up in a list of books.
            const bool code = passage.book_code.size() == 3 &&
                              std::all_of(passage.book_code.begin(), passage.book_code.end(),
                                          [](char c) { return ascii::is_digit(c) || (c >= 'A' && c <= 'Z'); });
            if (!code || passage.chapter < 1 || passage.chapter > 200 || passage.verse < 1 || passage.verse > 999 ||
                passage.entries.empty() || passage.entries.size() > 2000)
                return refuse(PASSAGES);
            // Passages must rise strictly by book code, chapter and verse, so an equal address is
            // refused as a repeat. Codes compare as text, which puts EXO before GEN, while
            // chapters compare as numbers, which puts 2 before 10.
            if (previous && std::tie(previous->book_code, previous->chapter, previous->verse) >=
                                std::tie(passage.book_code, passage.chapter, passage.verse))
                return refuse(PASSAGES);
            previous = &passage;
            for (const auto& entry : passage.entries) {
                // Only the author must be non-blank; the quote and the source may be empty.
                if (blank(entry.author) || utf16_length(entry.author) > 2000 || utf16_length(entry.quote) > 1'000'000 ||
                    utf16_length(entry.source) > 4000)
                    return refuse(QUOTATIONS);
                // An end verse needs version 6 and must lie after the passage's own verse: for
                // verse 5, an end of 5 is refused and 6 is accepted. An entry without one passes
                // in every version.
                if (entry.end_verse && (version < 6 || *entry.end_verse <= passage.verse || *entry.end_verse > 999))
                    return refuse(QUOTATIONS);
            }
        }
    }
    return ok();
}

// One text per chapter address; the lengths keep two different addresses from reading alike.
std::string address_key(const std::string& translation, const std::string& book, std::uint32_t chapter) {
    // Translation "web", book "GEN" and chapter 3 give "3:web3:GEN:3:". The closing colon matters
    // where a verse is appended: chapter 1 with verse "12" stays apart from chapter 11 with verse
    // "2".
    return std::to_string(translation.size()) + ":" + translation + std::to_string(book.size()) + ":" + book + ":" +
           std::to_string(chapter) + ":";
}

Status check_reading(const ReadingBackup& reading, const std::unordered_set<std::string>& translations) {
    if (reading.highlights.size() > MAX_BACKUP_HIGHLIGHTS || reading.history.size() > MAX_BACKUP_HISTORY ||
        reading.positions.size() > MAX_BACKUP_POSITIONS || reading.listening.size() > MAX_BACKUP_LISTENING)
        return refuse("This backup has invalid reading data.");
    // The translation must be one the same backup lists; the book code is held to its length
    // alone.
    auto address = [&](const std::string& translation, const std::string& book) {
        return translations.count(translation) > 0 && sized(book, 1, 20);
    };
    auto time = [](std::int64_t at) { return at >= 0 && at <= MAX_BACKUP_TIME; };
    // One set serves all four lists and is cleared between them, because their keys differ in
    // kind: a listening id spelled like a translation key would otherwise be refused as a repeat.
    std::unordered_set<std::string> seen;
    for (const BackupHighlight& highlight : reading.highlights) {
        const BackupPosition& at = highlight.at;
        // The key is built ahead of the checks but inserted last, where it may be moved away.
        // Verses compare as text, so "5" and "05" on one chapter are two highlights.
        std::string key = address_key(at.translation_key, at.book_code, at.chapter) + highlight.verse;
        if (!address(at.translation_key, at.book_code) || !time(at.updated_at) || highlight.verse.empty() ||
            highlight.verse.size() > 32 || !highlight_colour(highlight.color) || !seen.insert(std::move(key)).second)
            return refuse("This backup has invalid or duplicate highlights.");
    }
    seen.clear();
    for (const BackupHistory& entry : reading.history) {
        // One history entry is allowed per chapter of a translation, whatever its time.
        if (!address(entry.translation_key, entry.book_code) || !time(entry.visited_at) ||
            !seen.insert(address_key(entry.translation_key, entry.book_code, entry.chapter)).second)
            return refuse("This backup has invalid or duplicate reading history.");
    }
    seen.clear();
    for (const BackupPosition& position : reading.positions) {
        // Keyed by translation alone: each Bible has at most one saved position, even if the book
        // or chapter differs.
        if (!address(position.translation_key, position.book_code) || !time(position.updated_at) ||
            !seen.insert(position.translation_key).second)
            return refuse("This backup has invalid or duplicate saved passages.");
    }
    seen.clear();
    for (const BackupListening& record : reading.listening) {
        const bool id = !record.id.empty() && record.id.size() <= 100 &&
                        std::all_of(record.id.begin(), record.id.end(), [](char c) { return ascii::is_alphanumeric(c) || c == '-'; });
        // A listening record without a file name passes this part.
        bool file = true;
        if (record.file_name) {
            const std::string& name = *record.file_name;
            // The name is 64 hex digits, a dot at index 64 and the extension from index 65, so it
            // must be longer than 65 bytes. Extensions are matched in small letters only.
            const std::string_view extension = name.size() > 65 ? std::string_view(name).substr(65) : std::string_view();
            file = name.size() > 65 && name[64] == '.' && ascii::is_hex_text(std::string_view(name).substr(0, 64), 64);
            file = file && (extension == "mp3" || extension == "m4a" || extension == "ogg" || extension == "wav" ||
                            extension == "mp4" || extension == "webm");
        }
        // The finite test is needed beside the range: NaN is neither below 0 nor above 86,400 and
        // would pass both comparisons.
        if (!id || !std::isfinite(record.position) || record.position < 0 || record.position > 86'400 || !file ||
            !seen.insert(record.id).second)
            return refuse("This backup has invalid or duplicate listening positions.");
    }
    return ok();
}

Status check_removed(const std::vector<json::Value>& records) {
    if (records.size() > 5000) return refuse(REMOVED);
    for (const json::Value& record : records) {
        if (!record.is_object()) return refuse(REMOVED);
        const json::Value* abbreviation = record.find("abbreviation");
        const json::Value* language = record.find("language");
        const json::Value* data = record.find("data");
        // Each pointer is tested before it is read, as a missing member has none. Beyond these two
        // texts, data need only be an object; its members are not examined here.
        const bool named = abbreviation && abbreviation->is_string() && !blank(abbreviation->text) &&
                           utf16_length(abbreviation->text) <= 32 && language && language->is_string() &&
                           !blank(language->text) && utf16_length(language->text) <= 64;
        if (!named || !data || !data->is_object()) return refuse(REMOVED);
    }
    return ok();
}

}  // namespace

Status check_backup_file_rules(const StudyBackupData& data, std::uint32_t version) {
    // Below version 4 the list must be empty, at exactly 4 it must not be, and from 5 on either is
    // accepted.
    if (version < 4 && !data.commentaries.empty()) return refuse("Commentary sources require backup version 4.");
    if (version == 4 && data.commentaries.empty()) return refuse("This backup is missing its commentary sources.");
    TRY(check_commentaries(data.commentaries, version));
    if (version < 3 && !data.removed_bible_study.empty()) return refuse("Removed Bible study data requires backup version 3.");

    if (data.notes.size() > 2000 || data.notebooks.size() > 200 || data.resources.size() > 100 || data.drafts.size() > 2000 ||
        data.translations.size() > 5000)
        return refuse(LIMITS);
    std::unordered_set<std::string> translations;
    for (const BackupTranslation& translation : data.translations) {
        // The insert doubles as the repeat test and fills the set that check_reading uses below.
        if (!sized(translation.key, 1, 100) || !translations.insert(translation.key).second ||
            !sized(translation.abbreviation, 1, 800) || !sized(translation.language, 1, 800))
            return refuse("This backup has invalid Bible metadata.");
    }
    // From version 2 reading data is required. A version 1 backup may lack it, but if it carries
    // some, the same rules apply.
    if (version >= 2 || data.reading) {
        if (!data.reading) return refuse("This backup is missing its reading data.");
        TRY(check_reading(*data.reading, translations));
    }

    if (data.daily_progress.size() > 4000) return refuse("This backup contains invalid daily progress.");
    TRY(check_removed(data.removed_bible_study));
    const personal::PersonalLibrary& personal = data.personal;
    if (personal.plans.size() > 100 || personal.bookmarks.size() > 2000 || personal.sermons.size() > 200)
        return refuse(SAVED_ITEMS);
    if (version < 7) {
        // A manuscript that is present but null counts as absent, so it does not raise the version
        // a backup needs.
        for (const auto& sermon : personal.sermons)
            if (sermon.manuscript && !sermon.manuscript->is_null()) return refuse("Sermon manuscripts require backup version 7.");
    }
    return ok();
}

Status check_backup_before_writing(const Archive& archive) {
    TRY(check_backup_file_rules(archive.data, archive.version));
    // Runs second, so when both sets of checks would refuse a record, the sentence returned is the
    // screen's.
    TRY(check_restorable(archive));
    return ok();
}

}  // namespace eluvora::backup
