// The checks every personal item passes before it is stored (by the save command and by the
// study backup restore): identifiers, text lengths, dates, schedules, passages, quotations,
// linked notes and documents, the sermon manuscript and the size of the stored form. The
// first fault ends the checks with its sentence. Pure: nothing is read, written or corrected.
#pragma once

#include "personal/records.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <cstddef>
#include <string_view>

namespace eluvora::personal {

// 1 to 100 bytes of ASCII letters, digits and "-"; else "Invalid saved item identifier.".
Status validate_saved_item_id(std::string_view id);

enum class TextField { Required, Optional };
// At most `max_characters` Unicode scalar values; a required text must not be blank (Unicode
// White_Space at both ends ignored); no control character but tab and line feed.
// Else "A saved reading or sermon field is empty or too long.".
Status check_saved_text_field(std::string_view text, std::size_t max_characters, TextField field);

// YYYY-MM-DD: four, two and two ASCII digits, a real Gregorian date, year not 0000.
bool is_valid_iso_date(std::string_view text);

Status validate_saved_passage(const SavedPassage& passage);
Status validate_sermon_manuscript(const json::Value& manuscript);
Status validate_personal_item(const PersonalItem& item);

}  // namespace eluvora::personal
