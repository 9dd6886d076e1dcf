// The built-in NASV timing table and its lookups. This build carries an empty table (the
// recordings' timings are not available to it); it is read exactly as a full one would be.
#include "media/nasv_timings.hpp"

#include "catalogs/catalog.hpp"
#include "support/fatal.hpp"
#include "support/ascii.hpp"
#include "support/decimal.hpp"

#include <charconv>

// Turns the JSON timing table linked into the program into verse timings for matching recordings.
// The text is parsed on first use into one shared table; a lookup then needs both an id with the
// right prefix and a file hash the table knows. attach_nasv_timings takes both from a MediaItem
// and fills in its timings, and its passage if missing. An item that does not match is left as it
// was.
extern "C" const char eluvora_data_nasv_timings_json[];
extern "C" const char eluvora_data_nasv_timings_json_end[];

namespace eluvora::scripture {
namespace {

// What follows the prefix is the table key, in the form book code, dash, chapter:
// "amharic-nasv-audio-GEN-3" looks up "GEN-3".
constexpr std::string_view ID_PREFIX = "amharic-nasv-audio-";

const json::RecordShape SCHEDULE_SHAPE{"Schedule", {"sha256", "verses", "prefix", "displayVerses"}, json::UnknownKeys::Skip, 2};
const json::RecordShape PREFIX_SHAPE{"RecordingPrefix", {"duration", "sha256"}};

Result<AudioVerseTiming> read_triple(const json::Value& value) {
    if (!value.is_array()) return json::invalid_type(value, "a tuple of 3 elements");
    if (value.items.size() != 3) return json::invalid_length(value, value.items.size(), "a tuple of 3 elements");
    AudioVerseTiming timing;
    timing.verse = TRY(json::read_string(value.items[0]));
    timing.start = TRY(json::read_f64(value.items[1]));
    timing.end = TRY(json::read_f64(value.items[2]));
    return timing;
}

Result<RecordingPrefix> read_prefix(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, PREFIX_SHAPE));
    RecordingPrefix prefix;
    prefix.duration = TRY(json::required_field(fields, "duration", json::read_f64));
    prefix.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    return prefix;
}

Result<std::map<std::string, std::string>> read_display_verses(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "a map");
    std::map<std::string, std::string> labels;
    for (const auto& [label, shown] : value.members) {
        // The parser is told to keep repeated members, so they arrive here and are refused.
        // Overwriting would silently choose one of two labels for the same verse.
        if (labels.count(label)) return json::error_at(shown, "duplicate field `" + label + "`");
        labels.emplace(label, TRY(json::read_string(shown)));
    }
    return labels;
}

Result<Schedule> read_schedule(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, SCHEDULE_SHAPE));
    Schedule schedule;
    schedule.sha256 = TRY(json::required_field(fields, "sha256", json::read_string));
    schedule.verses = TRY(json::required_field(
        fields, "verses", [](const json::Value& v) { return json::read_list<AudioVerseTiming>(v, read_triple); }));
    // A null prefix counts as missing, while a null displayVerses fails because it is not an
    // object.
    if (const json::Value* prefix = fields.get("prefix"); prefix && !prefix->is_null())
        schedule.prefix = TRY(read_prefix(*prefix));
    if (const json::Value* display = fields.get("displayVerses")) schedule.display_verses = TRY(read_display_verses(*display));
    return schedule;
}


// A decimal chapter number in the unsigned 32-bit range, an optional leading "+".
std::optional<std::uint32_t> parse_chapter(std::string_view text) {
    return parse_decimal<std::uint32_t>(text, PlusSign::Allowed);
}

std::string_view builtin_text() {
    // The length is the distance between the two linked symbols, so the text needs no terminating
    // zero.
    return {eluvora_data_nasv_timings_json,
            static_cast<std::size_t>(eluvora_data_nasv_timings_json_end - eluvora_data_nasv_timings_json)};
}

}  // namespace

Result<ScheduleTable> read_schedule_table(std::string_view text) {
    const json::Value root = TRY(json::parse(text, json::Repeats::Keep));
    if (!root.is_object()) return json::invalid_type(root, "a map");
    ScheduleTable table;
    // Unlike the verse labels, a repeated recording key is not an error: the last entry replaces
    // the earlier ones. One unreadable schedule fails the whole table.
    for (const auto& [key, value] : root.members) table.insert_or_assign(key, TRY(read_schedule(value)));
    return table;
}

const ScheduleTable& nasv_timings() {
    // A function-local static is built once; a second caller waits for the first build.
    static const ScheduleTable table = [] {
        auto read = read_schedule_table(builtin_text());
        // The table is part of the program, so a bad one stops the process instead of being
        // reported to a caller.
        if (!read.ok()) fail_fast("Bundled NASV timings must be valid: " + read.error());
        return std::move(read).value();
    }();
    return table;
}

std::vector<AudioVerseTiming> nasv_timings_for(std::string_view id, std::string_view recording_sha256) {
    // The table overload repeats this test. Making it here as well means that an id of another
    // kind does not cause the table to be parsed.
    if (id.substr(0, ID_PREFIX.size()) != ID_PREFIX) return {};
    return nasv_timings_for(nasv_timings(), id, recording_sha256);
}

std::vector<AudioVerseTiming> nasv_timings_for(const ScheduleTable& table, std::string_view id,
                                               std::string_view recording_sha256) {
    // Also guards the substr below, which would throw for an id shorter than the prefix.
    if (id.substr(0, ID_PREFIX.size()) != ID_PREFIX) return {};
    const auto entry = table.find(id.substr(ID_PREFIX.size()));
    if (entry == table.end()) return {};
    const Schedule& schedule = entry->second;
    std::optional<double> cutoff;
    // The hash tells which recording the file holds: the complete one, a known shorter beginning
    // of it, or something else. An unknown hash gives no timings, since they would not fit the
    // audio.
    if (ascii::equals_ignoring_case(recording_sha256, schedule.sha256)) {
        cutoff.reset();  // the complete recording: no cut-off
    } else if (schedule.prefix && ascii::equals_ignoring_case(recording_sha256, schedule.prefix->sha256)) {
        cutoff = schedule.prefix->duration;
    } else {
        return {};
    }
    std::vector<AudioVerseTiming> timings;
    for (const AudioVerseTiming& verse : schedule.verses) {
        // Stopping at the first verse that starts at or after the cut-off relies on the schedule
        // listing its verses by start time. With a cut-off of 100, a verse from 90 to 110 is kept
        // and ends at 100, while one from 100 to 120 is dropped with those after it.
        if (cutoff && !(verse.start < *cutoff)) break;
        AudioVerseTiming timing = verse;
        // The label is looked up under the schedule's own verse name; a verse without an entry
        // keeps that name.
        if (auto shown = schedule.display_verses.find(verse.verse); shown != schedule.display_verses.end())
            timing.verse = shown->second;
        if (cutoff) timing.end = std::min(timing.end, *cutoff);
        timings.push_back(std::move(timing));
    }
    return timings;
}

void attach_nasv_timings(MediaItem& item) {
    if (item.id.substr(0, ID_PREFIX.size()) != ID_PREFIX) return;
    attach_nasv_timings(nasv_timings(), item);
}

void attach_nasv_timings(const ScheduleTable& table, MediaItem& item) {
    const std::string_view id = item.id;
    if (id.substr(0, ID_PREFIX.size()) != ID_PREFIX) return;
    const std::string_view rest = id.substr(ID_PREFIX.size());
    // The first dash splits the book code from the chapter, so everything after it must read as a
    // number.
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return;
    const std::string_view book = rest.substr(0, dash);
    const auto chapter = parse_chapter(rest.substr(dash + 1));
    if (!chapter) return;
    const std::string_view file_name = item.file_name;
    // Stored names are the content hash plus extension, so removing ".mp3" leaves the hash to
    // compare. The size test keeps the subtraction from wrapping around on a short name.
    if (file_name.size() < 4 || file_name.substr(file_name.size() - 4) != ".mp3") return;
    auto timings = nasv_timings_for(table, id, file_name.substr(0, file_name.size() - 4));
    // Without timings the passage is not filled in either.
    if (timings.empty()) return;
    // An item with no passage gets one from its id, together with the timings. The empty verse
    // list means the whole chapter. A book code that is not in the built-in list leaves both
    // unset.
    if (!item.passage) {
        for (const CatalogBook& catalog_book : builtin_book_list()) {
            if (catalog_book.code != book) continue;
            item.passage = MediaPassage{"NASV", "am", catalog_book.code, catalog_book.name, *chapter, {}};
            item.verse_timings = std::move(timings);
            return;
        }
        return;
    }
    const MediaPassage& passage = *item.passage;
    // A passage already on the item is never replaced. It gets the timings only if it names the
    // same book, chapter and language as the id; the abbreviation may differ in case, so "nasv"
    // and "NASV" both match.
    if (passage.book_code == book && passage.chapter == *chapter && passage.language == "am" &&
        ascii::equals_ignoring_case(passage.abbreviation, "nasv"))
        item.verse_timings = std::move(timings);
}

}  // namespace eluvora::scripture
