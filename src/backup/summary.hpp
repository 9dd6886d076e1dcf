// What one study restore (or its preview) did: for every backup key other data may point at,
// the local record that now stands for it, and the counts of what was really added.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace eluvora::backup {

struct StudyRestoreSummary {
    // Ordered maps: written in ascending byte order of their keys.
    std::map<std::string, std::int64_t> notes;
    std::map<std::string, std::int64_t> resources;
    std::map<std::string, std::int64_t> commentaries;
    std::map<std::string, std::string> drafts;
    std::map<std::string, std::optional<std::int64_t>> translations;
    std::uint64_t added_notes = 0;
    std::uint64_t added_notebooks = 0;
    std::uint64_t added_resources = 0;
    std::uint64_t added_commentaries = 0;
    std::uint64_t added_drafts = 0;
    std::uint64_t added_highlights = 0;
    std::uint64_t merged_history = 0;
    std::uint64_t added_reading_positions = 0;
    std::uint64_t added_listening_positions = 0;
    std::map<std::string, std::string> listening_ids;

    // Every member, always, in this order: notes, resources, commentaries, drafts,
    // translations, the nine counters, listeningIds.
    std::string serialize() const;
};

}  // namespace eluvora::backup
