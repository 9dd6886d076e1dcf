// The key matcher of the six-field passage object ({abbreviation, language, bookCode,
// bookName, chapter, verses}). Every reader of that object (note passage citations, backup
// passages, media and personal-library passages) maps its keys through this one function so
// that all of them accept exactly the same keys.
#pragma once

#include <string_view>

namespace eluvora::notes {

enum class PassageField { abbreviation, language, bookCode, bookName, chapter, verses, other };

// Exact, case-sensitive byte comparison, no trimming. Any other key gives `other`, whose
// value the caller skips. Never fails.
PassageField match_passage_field(std::string_view key);

}  // namespace eluvora::notes
