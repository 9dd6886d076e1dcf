// Verse timings from the outside audio publisher: each chapter has a timing file (JSON) that
// names its recording and lists where each verse starts and ends. Checking a timing file
// against the passage and edition, reading its verse list, and refreshing the timings of a
// recording that has none.
#pragma once

#include "media/audio_catalog.hpp"
#include "media/media.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eluvora::scripture {

inline constexpr std::uint64_t MAX_TIMING_FILE_BYTES = 200'000;
inline constexpr std::size_t MAX_PUBLISHER_VERSES = 500;

// https://<timing host>/audio/player/timing_<timing>/<audioSlug>_<chapter>.json
std::string publisher_timing_url(const AudioNetwork& network, std::string_view timing, std::string_view audio_slug,
                                 std::uint32_t chapter);
// https://<file host>/audio/<directory>/<file name>
std::string publisher_recording_url(const AudioNetwork& network, std::string_view directory,
                                    std::string_view file_name);

// The recording's file name the timing file names, once the file matches the book, chapter,
// translation and narration; "This recording is unavailable." when it is no object with a
// text "audio"; "The publisher audio metadata does not match this passage and recording."
// otherwise.
Result<std::string> check_publisher_audio_metadata(const json::Value& metadata, std::uint32_t book_number,
                                                   std::uint32_t chapter, const AudioEdition& edition);

// The verse list, or nothing at all when any entry is faulty or there are over 500.
std::vector<AudioVerseTiming> read_publisher_verse_timings(const json::Value& metadata);

// Fills a source's empty timings from the publisher's timing file (and the stored item's, when
// the chapter is saved); sources that already have timings, WordProject and hosted chapters
// come back unchanged.
Result<MediaSource> refresh_verse_timings(sqlite::Database& db, MediaSource source, const AudioNetwork& network);

}  // namespace eluvora::scripture
