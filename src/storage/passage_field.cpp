// The key matcher of the six-field passage object.
#include "storage/passage_field.hpp"

namespace eluvora::notes {

// Turns a member name of the passage object into an enum value by comparing it with six literals
// in turn, so "bookcode" or an empty key gives other.
PassageField match_passage_field(std::string_view key) {
    if (key == "abbreviation") return PassageField::abbreviation;
    if (key == "language") return PassageField::language;
    if (key == "bookCode") return PassageField::bookCode;
    if (key == "bookName") return PassageField::bookName;
    if (key == "chapter") return PassageField::chapter;
    if (key == "verses") return PassageField::verses;
    return PassageField::other;
}

}  // namespace eluvora::notes
