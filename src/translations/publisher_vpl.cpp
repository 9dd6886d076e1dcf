// The verse-per-line reader: one pass over the text, copying out only codes, labels and texts.
#include "translations/publisher_vpl.hpp"

#include "catalogs/catalog.hpp"
#include "support/unicode.hpp"
#include "translations/json_bible.hpp"
#include "support/ascii.hpp"
#include "support/decimal.hpp"

#include <map>
#include <set>
#include <tuple>

namespace eluvora::scripture {

namespace {

struct Deuterocanonical {
    // An entry with one known code leaves the second slot an empty view, so a search through both
    // slots must never be made with an empty code.
    std::string_view codes[2];
    std::string_view library_code;
    std::string_view name;
};

// Books outside the 66-book catalog, by the codes publishers use for them.
constexpr Deuterocanonical DEUTEROCANONICAL[] = {
    {{"PRM", "MAN"}, "MAN", "Prayer of Manasseh"},
    {{"PSX", "PS2"}, "PS2", "Psalm 151"},
    {{"4ES", "2ES"}, "2ES", "2 Esdras"},
    {{"DNG", "DAG"}, "DAG", "Daniel (Greek)"},
    {{"TOB", {}}, "TOB", "Tobit"},
    {{"JDT", {}}, "JDT", "Judith"},
    {{"ESG", {}}, "ESG", "Esther (Greek)"},
    {{"WIS", {}}, "WIS", "Wisdom"},
    {{"SIR", {}}, "SIR", "Sirach"},
    {{"BAR", {}}, "BAR", "Baruch"},
    {{"LJE", {}}, "LJE", "Letter of Jeremiah"},
    {{"S3Y", {}}, "S3Y", "Song of the Three Young Men"},
    {{"SUS", {}}, "SUS", "Susanna"},
    {{"BEL", {}}, "BEL", "Bel and the Dragon"},
    {{"1MA", {}}, "1MA", "1 Maccabees"},
    {{"2MA", {}}, "2MA", "2 Maccabees"},
    {{"3MA", {}}, "3MA", "3 Maccabees"},
    {{"4MA", {}}, "4MA", "4 Maccabees"},
    {{"1ES", {}}, "1ES", "1 Esdras"},
};

// Compares raw bytes against ASCII ranges, so the result does not depend on the locale and any
// byte of a multi-byte UTF-8 character is refused.
bool is_label_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_blank(std::string_view line) {
    // Starts true and is only ever cleared, so an empty line, for which the callback never runs,
    // counts as blank.
    bool blank = true;
    unicode::for_each_scalar(line, [&](char32_t c, std::string_view) {
        if (!unicode::is_white_space(c)) blank = false;
    });
    return blank;
}

// Decimal digits after one optional "+", within 32 bits.
std::optional<std::uint32_t> read_chapter(std::string_view text) {
    // "3" and "+3" both give chapter 3. The range 1 to 200 is not checked here but by the caller,
    // together with the label.
    return parse_decimal<std::uint32_t>(text, PlusSign::Allowed);
}

// The text in before must end with its own space, since the number is appended directly and
// followed by a full stop.
std::string line_error(const char* before, std::size_t line) { return before + std::to_string(line) + "."; }

using Verses = std::vector<std::pair<std::string, std::string>>;

}  // namespace

// The order of the searches decides which book wins when a code could fit more than one: catalog
// code, catalog source code, deuterocanonical table, then the code as itself. parse_publisher_vpl
// calls this twice per book, first with the publisher's code and later with the library code it
// got back.
Result<std::pair<std::string, std::string>> lookup_publisher_book(std::string_view code, std::string_view language) {
    const std::vector<CatalogBook>& books = builtin_book_list();
    const CatalogBook* match = nullptr;
    for (const CatalogBook& book : books)
        if (book.code == code) {
            match = &book;
            break;
        }
    // A separate second pass, so that a book whose own code matches wins even when an earlier book
    // in the list carries the same text as its source code.
    if (!match)
        for (const CatalogBook& book : books)
            if (book.source_code == code) {
                match = &book;
                break;
            }
    if (match) return std::pair{match->code, language == "am" ? match->amharic_name : match->name};
    // The length check keeps an empty code, as from a line that starts with a space, from equal to
    // the empty second slot of the "TOB" row and coming back as Tobit.
    if (code.size() == 3)
        for (const Deuterocanonical& book : DEUTEROCANONICAL)
            if (book.codes[0] == code || book.codes[1] == code)
                return std::pair{std::string(book.library_code), std::string(book.name)};
    if (ascii::is_book_code(code))
        return std::pair{std::string(code), std::string(code)};
    return fail("Unsupported publisher book " + std::string(code) + ".");
}

Result<std::vector<UsxFile>> parse_publisher_vpl(std::string_view text, std::string_view language) {
    // Leading byte order marks are removed in a loop, however many there are; one left in place
    // would become part of the first line's book code.
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    while (text.starts_with(BOM)) text.remove_prefix(BOM.size());
    // Every verse becomes USX text, which carries UTF-8 only (a NUL is refused below, by its line).
    for (std::size_t at = 0; at < text.size();) {
        char32_t scalar = 0;
        const std::size_t length = unicode::decode_utf8(text, at, scalar);
        // A length of zero marks an invalid sequence. Returning here also keeps the loop from
        // standing still, because at would not advance.
        if (length == 0) return fail("The publisher text contains invalid characters.");
        at += length;
    }

    // Lines of one book or chapter may be scattered through the text. The maps gather them and
    // give the ascending order of books and chapters, while the vector keeps the verses in line
    // order.
    std::map<std::string, std::map<std::uint32_t, Verses>> books;
    // Keyed by library code, so "PRM 1:1" and "MAN 1:1" count as the same verse. Labels are
    // compared as text, so "1" and "01" are different verses.
    std::set<std::tuple<std::string, std::uint32_t, std::string>> seen;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A last line without a line feed moves start to the end of the text and ends the loop; a
        // final line feed does the same without producing an extra empty line.
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++line_number;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (is_blank(line)) continue;

        // Only the first two spaces separate fields. In "GEN 1:1 In the beginning" they stand at 3
        // and 7, giving the code "GEN", the reference "1:1" and the rest as text with its own
        // spaces. "GEN 1:1" alone is incomplete, but with a trailing space it is a verse with
        // empty text.
        std::size_t first = line.find(' ');
        std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
        if (second == std::string_view::npos) return fail("The publisher verse line is incomplete.");
        std::string_view code = line.substr(0, first);
        std::string_view reference = line.substr(first + 1, second - first - 1);
        std::string_view verse_text = line.substr(second + 1);
        while (verse_text.ends_with('\r')) verse_text.remove_suffix(1);

        std::size_t colon = reference.find(':');
        if (colon == std::string_view::npos) return fail(line_error("Invalid publisher reference on line ", line_number));
        // The chapter is read before the book is looked up, so a line with both wrong is reported
        // for its chapter.
        std::optional<std::uint32_t> chapter = read_chapter(reference.substr(0, colon));
        if (!chapter) return fail("Invalid publisher chapter.");
        std::string library_code = TRY(lookup_publisher_book(code, language)).first;
        std::string_view label = reference.substr(colon + 1);
        bool valid = !label.empty() && label.size() <= 30 && *chapter >= 1 && *chapter <= 200;
        for (char c : label)
            if (!is_label_character(c)) valid = false;
        // The set is touched only when the line is valid so far; emplace reports false when the
        // same book, chapter and label were already stored.
        if (!valid || !seen.emplace(library_code, *chapter, std::string(label)).second)
            return fail(line_error("Invalid or repeated publisher verse on line ", line_number));
        // Every other control character is carried as a character reference, but no XML
        // document can hold U+0000: the publisher's file is refused here, by its line, instead
        // of by the USX reader with a message about a file the user never saw.
        if (verse_text.find('\0') != std::string_view::npos)
            return fail("The publisher's verse text on line " + std::to_string(line_number) +
                        " holds the control character U+0000, which a Bible cannot store.");
        books[library_code][*chapter].emplace_back(std::string(label), std::string(verse_text));
    }

    std::vector<UsxFile> files;
    files.reserve(books.size());
    for (const auto& [code, chapters] : books) {
        // The map keeps only library codes, so the name is looked up again. Each deuterocanonical
        // row lists its library code among its codes for this reason: "PRM" is stored as "MAN",
        // and "MAN" leads to the same row.
        std::string name = TRY(lookup_publisher_book(code, language)).second;
        std::string usx = "<usx version=\"2.0\"><book code=\"" + code + "\" style=\"id\">";
        append_escaped_xml(usx, name);
        usx += "</book><para style=\"h\">";
        append_escaped_xml(usx, name);
        usx += "</para>";
        for (const auto& [number, verses] : chapters) {
            usx += "<chapter number=\"" + std::to_string(number) + "\" style=\"c\"/>";
            for (const auto& [label, verse] : verses) {
                // Each verse gets its own paragraph, with an empty verse element marking where it
                // begins and the text following it as character data.
                usx += "<para style=\"p\"><verse number=\"";
                append_escaped_xml(usx, label);
                usx += "\" style=\"v\"/>";
                append_escaped_xml(usx, verse);
                usx += "</para>";
            }
        }
        usx += "</usx>";
        files.push_back({code + ".usx", std::move(usx)});
    }
    return files;
}

}  // namespace eluvora::scripture
