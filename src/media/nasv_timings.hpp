// Verse timings of the hosted Amharic NASV recordings, from a table built into the program
// and matched to a recording by its SHA-256. The table is a JSON object keyed "GEN-1" … whose
// values are schedules: {"sha256", "verses": [[label, start, end], …], "prefix":
// {"duration", "sha256"} (optional: a shorter recording of the chapter's beginning),
// "displayVerses": {label: shown label} (optional)}.
#pragma once

#include "media/media.hpp"
#include "support/result.hpp"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

struct RecordingPrefix {
    double duration = 0;
    std::string sha256;
};

struct Schedule {
    std::string sha256;
    std::vector<AudioVerseTiming> verses;  // in reading order
    std::optional<RecordingPrefix> prefix;
    std::map<std::string, std::string> display_verses;
};

using ScheduleTable = std::map<std::string, Schedule, std::less<>>;

// Reads a table text; a later repeated top-level key replaces an earlier one.
Result<ScheduleTable> read_schedule_table(std::string_view text);

// The built-in table, read on first use and kept for the life of the process. A built-in
// text that does not read stops the program with "Bundled NASV timings must be valid".
const ScheduleTable& nasv_timings();

// The timings for a media id "amharic-nasv-audio-<key>" and the recording's checksum (either
// case); empty when nothing applies. `table` defaults to the built-in one.
std::vector<AudioVerseTiming> nasv_timings_for(std::string_view id, std::string_view recording_sha256);
std::vector<AudioVerseTiming> nasv_timings_for(const ScheduleTable& table, std::string_view id,
                                               std::string_view recording_sha256);

// Completes a saved NASV recording in memory (its timings, and its passage when it has none);
// leaves the item unchanged whenever something does not apply. Never fails.
void attach_nasv_timings(MediaItem& item);
void attach_nasv_timings(const ScheduleTable& table, MediaItem& item);

}  // namespace eluvora::scripture
