// The Strong's study package: the document "study.json" (a dictionary of Strong's entries,
// the KJV tagged verse by verse, and cross references with vote counts) and its install,
// which replaces the tables strongs_entries, strongs_verses and cross_reference_data in one
// transaction and records the package under the id "kjv-study".
#pragma once

#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstddef>
#include <string_view>

namespace eluvora::study {

inline constexpr std::string_view STUDY_PACKAGE_ID = "kjv-study";
inline constexpr std::size_t MAX_STUDY_PACKAGE_BYTES = 100'000'000;
inline constexpr std::size_t MAX_STUDY_ENTRIES = 20'000;
inline constexpr std::size_t MAX_STUDY_VERSES = 50'000;
inline constexpr std::size_t MAX_STUDY_REFERENCES = 1'000'000;
inline constexpr std::size_t MAX_STUDY_ATTRIBUTION_BYTES = 20'000;
inline constexpr std::size_t MAX_STUDY_RECORD_BYTES = 100'000;
inline constexpr std::size_t MAX_TAGGED_NUMBERS = 500;

// Checks the document and installs it, or leaves all four tables as they were and answers
// one sentence. The document is read one record at a time: memory beyond the text itself
// is one record's tree, whatever the package's size. Begins and ends its own transaction.
Status install_study_package(sqlite::Database& db, std::string_view text, std::string_view sha256);

}  // namespace eluvora::study
