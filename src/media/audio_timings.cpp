// Publisher timing files: their check, their verse list, and the refresh of a recording.
#include "media/audio_timings.hpp"

#include "catalogs/catalog.hpp"
#include "support/ascii.hpp"

#include <cmath>
#include <cstdio>

namespace eluvora::scripture {
namespace {

// A JSON integer written without fraction, exponent or sign.
std::optional<std::uint64_t> plain_unsigned(const json::Value* value) {
    if (!value || !value->is_number() || !value->is_integer_literal()) return std::nullopt;
    // The sign is looked for in the number's text, not in its value, so "-0" is refused too. A
    // number too large for 64 bits fails the read below and gives nothing, the same as a missing
    // field.
    if (value->text.empty() || value->text[0] == '-' || value->text[0] == '+') return std::nullopt;
    auto read = json::read_u64(*value);
    if (!read.ok()) return std::nullopt;
    return *read;
}

std::optional<double> finite_number(const json::Value* value) {
    if (!value || !value->is_number()) return std::nullopt;
    auto read = json::read_f64(*value);
    // Infinity is refused here as well as a failed read, so the comparisons of verse times work on
    // ordinary numbers only.
    if (!read.ok() || !std::isfinite(*read)) return std::nullopt;
    return *read;
}

// The name comes from a downloaded file and becomes the last part of a recording address. The
// allowed characters leave out the slash, the question mark, the percent sign and the space, so it
// cannot add a folder or a query to that address.
bool is_publisher_file_name(std::string_view name) {
    if (name.size() < 4 || name.size() > 100 || !name.ends_with(".mp3")) return false;
    for (char c : name) {
        const bool good = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_';
        if (!good) return false;
    }
    return true;
}

// The KJV narration is published with "BSB" in its timing files; its recordings are then
// named KJV_<book, two digits>_…_<chapter, three digits>.mp3.
bool is_kjv_recording_name(std::string_view name, std::uint32_t book_number, std::uint32_t chapter) {
    // 32 bytes hold either piece even for the largest 32-bit number, which has ten digits. Book 1
    // and chapter 3 give "KJV_01_" and "_003.mp3"; the text between them is not checked.
    char head[32];
    char tail[32];
    std::snprintf(head, sizeof head, "KJV_%02u_", book_number);
    std::snprintf(tail, sizeof tail, "_%03u.mp3", chapter);
    return name.starts_with(head) && name.ends_with(tail);
}

// A code outside the built-in list gives null, which the refresh turns into "Unsupported audio
// book."
const CatalogBook* builtin_book(std::string_view code) {
    for (const auto& book : builtin_book_list())
        if (book.code == code) return &book;
    return nullptr;
}

}  // namespace

// The chapter is written without leading zeros, unlike the three digits in the KJV recording
// names: chapter 3 with the timing "kjv" ends in "_3.json" under "timing_kjv".
std::string publisher_timing_url(const AudioNetwork& network, std::string_view timing, std::string_view audio_slug,
                                 std::uint32_t chapter) {
    return "https://" + network.timing_host + "/audio/player/timing_" + std::string(timing) + "/" +
           std::string(audio_slug) + "_" + std::to_string(chapter) + ".json";
}

// The refresh compares this text with the url of an existing source, so a change to its form would
// make recordings with an older url fail that comparison.
std::string publisher_recording_url(const AudioNetwork& network, std::string_view directory,
                                    std::string_view file_name) {
    return "https://" + network.file_host + "/audio/" + std::string(directory) + "/" + std::string(file_name);
}

Result<std::string> check_publisher_audio_metadata(const json::Value& metadata, std::uint32_t book_number,
                                                   std::uint32_t chapter, const AudioEdition& edition) {
    // A document that is not an object is treated like one without "audio". Past the next line
    // metadata is known to be an object, so the later lookups need no check of their own.
    const json::Value* audio = metadata.is_object() ? metadata.find("audio") : nullptr;
    if (!audio || !audio->is_string()) return fail("This recording is unavailable.");
    const std::string& name = audio->text;
    const auto mismatch = [] { return fail("The publisher audio metadata does not match this passage and recording."); };
    if (!is_publisher_file_name(name)) return mismatch();
    // A missing or malformed number reads as an empty optional, which never equals a filled one,
    // so it fails here just like a wrong chapter.
    if (plain_unsigned(metadata.find("chapter")) != std::optional<std::uint64_t>(chapter)) return mismatch();
    if (plain_unsigned(metadata.find("book_num")) != std::optional<std::uint64_t>(book_number)) return mismatch();
    const json::Value* translation = metadata.find("translation");
    if (!translation || !translation->is_string()) return mismatch();
    if (translation->text != edition.abbreviation) {
        // The exception needs all four conditions together. A "BSB" file is accepted for the KJV
        // edition only with the "kjv" timing and a file name that carries this very book and
        // chapter.
        const bool kjv_exception = edition.abbreviation == "KJV" && edition.timing == "kjv" &&
                                   translation->text == "BSB" && is_kjv_recording_name(name, book_number, chapter);
        if (!kjv_exception) return mismatch();
    }
    const json::Value* voice = metadata.find("voice");
    // The voice must equal the timing name that also chose the folder in the timing file's
    // address.
    if (!voice || !voice->is_string() || voice->text != edition.timing) return mismatch();
    return name;
}

std::vector<AudioVerseTiming> read_publisher_verse_timings(const json::Value& metadata) {
    const json::Value* verses = metadata.is_object() ? metadata.find("verses") : nullptr;
    // A missing list gives the same empty result as a faulty one, so callers can tell only that
    // there are no usable timings.
    if (!verses || !verses->is_array() || verses->items.size() > MAX_PUBLISHER_VERSES) return {};
    std::vector<AudioVerseTiming> timings;
    // Starting both values at zero also sets the lower limits: verse 0 fails the rising test and a
    // negative start fails the overlap test.
    std::uint64_t previous_verse = 0;
    double previous_end = 0;
    for (const json::Value& entry : verses->items) {
        if (!entry.is_object()) return {};
        const auto verse = plain_unsigned(entry.find("v"));
        const auto start = finite_number(entry.find("start"));
        const auto end = finite_number(entry.find("end"));
        if (!verse || !start || !end) return {};
        // Verse numbers must rise but may skip, and spans may touch but not overlap. After verse 1
        // from 0 to 4.5, verse 2 may start at 4.5; a start of 4.4 discards the whole list, verse 1
        // included.
        if (*verse <= previous_verse || *verse > 999 || *start < previous_end || *end <= *start || *end > 86400)
            return {};
        timings.push_back({std::to_string(*verse), *start, *end});
        previous_verse = *verse;
        previous_end = *end;
    }
    return timings;
}

Result<MediaSource> refresh_verse_timings(sqlite::Database& db, MediaSource source, const AudioNetwork& network) {
    if (!source.verse_timings.empty()) return source;
    if (source.id.starts_with("amh-wordproject-")) return source;
    const auto content = catalogs::current_content_catalog();
    // The dash after the id keeps one edition from claiming another whose id merely begins the
    // same: "web-" does not match "webster-GEN-1".
    for (const auto& hosted : content->audio)
        if (source.id.starts_with(hosted.id + "-")) return source;
    if (!source.passage) return fail("This recording has no verse timings.");
    const MediaPassage& passage = *source.passage;
    std::optional<AudioEdition> edition;
    for (auto& candidate : audio_edition_catalog(*content)) {
        // The full id is built for each edition and compared, instead of being taken apart,
        // because an edition id may contain dashes itself. An edition "kjv" with book "GEN" and
        // chapter 3 gives "kjv-GEN-3". The match is moved to a local so that it outlasts the loop.
        if (candidate.id + "-" + passage.book_code + "-" + std::to_string(passage.chapter) == source.id) {
            edition = std::move(candidate);
            break;
        }
    }
    if (!edition) return fail("This recording has no verse timings.");
    const CatalogBook* book = builtin_book(passage.book_code);
    if (!book) return fail("Unsupported audio book.");

    const std::atomic<bool> never_cancelled{false};
    const auto bytes = TRY(network.engine->download_bytes(
        publisher_timing_url(network, edition->timing, book->audio_slug, passage.chapter), MAX_TIMING_FILE_BYTES,
        never_cancelled, nullptr));
    auto metadata = json::parse(bytes.view());
    if (!metadata.ok()) return fail("The publisher returned invalid audio metadata.");
    const std::string name = TRY(check_publisher_audio_metadata(*metadata, book->number, passage.chapter, *edition));
    // The timing file may name another recording than the one in the source, and its times would
    // then not fit what is played. This test has to come before the timings are taken over.
    if (publisher_recording_url(network, edition->directory, name) != source.url)
        return fail("These verse timings belong to a different recording.");
    source.verse_timings = read_publisher_verse_timings(*metadata);
    if (source.verse_timings.empty())
        return fail("Verse timings are unavailable for this recording. You can still listen normally.");

    std::optional<MediaItem> stored = TRY(load_media_item(db, source.id));
    // A chapter that is not saved has no record to update, so the new timings live only in the
    // returned source.
    if (!stored) return source;
    // The data column holds the whole item as one JSON text, so the item is loaded, given the new
    // timings and written back complete, with its other fields as they were read.
    stored->verse_timings = source.verse_timings;
    auto statement = TRY(db.prepare("UPDATE media_items SET data=?1 WHERE id=?2"));
    const std::string data = stored->serialize();
    statement.bind(1, data);
    statement.bind(2, source.id);
    // A failed update fails the refresh, although the timings themselves were read.
    TRY(statement.step());
    return source;
}

}  // namespace eluvora::scripture
