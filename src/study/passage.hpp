// What the library knows about one verse from the study package and the treasury
// (get_passage_study, which also says whether the package holds any cross reference), and the
// lexicon senses of one Strong's number (get_step_lexicon). Both only read what the installers
// wrote.
#pragma once

#include "study/records.hpp"
#include "support/result.hpp"
#include "support/sqlite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::study {

inline constexpr int MAX_PASSAGE_REFERENCES = 100;

// One piece of a treasury text: plain text, or text that links to the passage it names.
struct TreasuryPart {
    std::string text;
    std::optional<std::string> reference;
    void serialize(json::Writer& out) const;
};

struct PassageStudy {
    bool installed = false;
    std::string attribution;
    std::optional<TaggedVerse> tagged;
    std::vector<StrongEntry> entries;
    std::vector<CrossReference> references;
    std::vector<std::string> installed_editions;
    std::vector<TreasuryPart> treasury;
    // Whether the installed package holds any cross reference at all, for any verse: the
    // interface offers its cross-reference tool only when some study data can fill it.
    bool references_installed = false;
    std::string serialize() const;
};

struct LexiconSense {
    std::string tag, related, lemma, transliteration, morphology, gloss, definition;
    // The definition's emphasis ({"definition": stretches}, support/emphasis.hpp), written
    // after the seven keys when the edition gives one.
    std::optional<std::string> emphasis;
    static Result<LexiconSense> deserialize(const json::Value& value);
    void serialize(json::Writer& out) const;
};

Result<std::optional<std::string>> load_tagged_verse(sqlite::Database& db, std::string_view book_code,
                                                     std::uint32_t chapter, std::string_view verse);
Result<std::vector<TreasuryPart>> load_treasury_entries(sqlite::Database& db, std::string_view book_code,
                                                        std::uint32_t chapter, std::string_view verse);

// Command get_passage_study: opens the library, then checks the passage ("Invalid study
// passage."): a three-character code of A–Z and 0–9, chapter 1 to 200, a verse of digits
// below 1000.
Result<PassageStudy> get_passage_study(const std::string& path, std::string_view book_code, std::uint32_t chapter,
                                       std::string_view verse);
Result<PassageStudy> read_passage_study(sqlite::Database& db, std::string_view book_code, std::uint32_t chapter,
                                        std::string_view verse);

// Command get_step_lexicon: a plain number (G25, g0025) gives every sense filed under it; a
// number with one letter (G25A) gives the senses tagged with exactly that extended number.
Result<std::vector<LexiconSense>> get_step_lexicon(const std::string& path, std::string_view number);
Result<std::vector<LexiconSense>> read_step_lexicon(sqlite::Database& db, std::string_view number);

}  // namespace eluvora::study
