// Removing a Bible: the translation leaves the library, but the study made in it does not. In
// one transaction the notes are detached from their passages, the drafts lose their positions,
// and where everything pointed (with each highlighted verse's text, the history and the
// reading position) is set aside in removed_bible_study, merged with what an earlier removal
// of the same abbreviation and language left there; an install of the same edition gives it
// back. The removal holds the one download slot, so it never overlaps a download.
#pragma once

#include "downloads/download_slot.hpp"
#include "support/result.hpp"

#include <cstdint>
#include <string>

namespace eluvora::scripture {

// The operation id a removal holds the slot under: "remove-bible-" and the id in decimal.
std::string remove_bible_operation_id(std::int64_t translation_id);

// The removal itself, on its own connection: "This Bible is no longer installed." for an
// unknown id; a record that breaks the limits of validate_removed_study is refused with that
// sentence. Any failure leaves the library as it was.
Status remove_translation(const std::string& library_path, std::int64_t translation_id);

// Command remove_bible: claims the slot, removes, frees the slot. The cancel flag is not read.
Status remove_bible(const std::string& library_path, downloads::DownloadManager& manager, std::int64_t translation_id);

}  // namespace eluvora::scripture
