// convert_json_bible reads the package into one JSON tree, checks its shape (the envelope
// strictly, with the reader's descriptions; a bare books object without them), then converts
// book by book, each chapter's verses collected and sorted before they are written.
#include "translations/json_bible.hpp"

#include "storage/database.hpp"
#include "catalogs/aliases.hpp"
#include "support/json.hpp"
#include "support/unicode.hpp"
#include "support/ascii.hpp"

#include <algorithm>
#include <map>

namespace eluvora::scripture {

namespace {

constexpr std::size_t MAX_PACKAGE_BYTES = MAX_JSON_BIBLE_BYTES;
// MAX_CHAPTER bounds the chapter number itself, not how many chapters a book has. The sizes below
// count UTF-8 bytes, not characters.
constexpr std::size_t MAX_BOOKS = 200;
constexpr std::uint32_t MAX_CHAPTER = 200;
constexpr std::size_t MAX_VERSES_PER_CHAPTER = 999;
constexpr std::size_t MAX_STRONGS = 500;
constexpr std::size_t MAX_TITLE_BYTES = 10'000;
constexpr std::size_t MAX_TEXT_BYTES = 100'000;
constexpr std::size_t MAX_NAME_BYTES = 200;

// One verse as the shape check found it: pointers into the tree.
struct VerseShape {
    // The pointers are valid only while the parsed tree lives; convert_json_bible keeps it until
    // the last book is converted.
    const std::string* text = nullptr;
    const std::string* title = nullptr;    // null: no heading
    const json::Value* strongs = nullptr;  // null: none
    bool continues = false;                // "paragraph": false, joined to the paragraph before
};

// The code is owned because it may be resolved from an alias and then stands nowhere in the tree.
// The name and chapters point into the tree, and both must be set before convert_book, which
// dereferences them unchecked.
struct BookShape {
    std::string code;
    const std::string* name = nullptr;
    const json::Value* chapters = nullptr;  // object of chapter objects
};

// The verse variants, untagged: a string, or an object with a string "text".
Result<VerseShape> read_verse(const json::Value& value) {
    // Runs twice for each verse: check_chapters calls it for the verdict alone, convert_book for
    // the pointers. Every failure gives the same message, placed at the verse as a whole. Keys
    // other than the four looked up here are ignored.
    auto mismatch = [&] { return json::error_at(value, "data did not match any variant of untagged enum Verse"); };
    VerseShape verse;
    if (value.is_string()) {
        verse.text = &value.text;
        return verse;
    }
    if (!value.is_object()) return mismatch();
    const json::Value* text = value.find("text");
    if (!text || !text->is_string()) return mismatch();
    verse.text = &text->text;
    if (const json::Value* title = value.find("title")) {
        // A null title counts as no title, and a null "paragraph" below is treated the same way.
        if (title->is_string()) verse.title = &title->text;
        else if (!title->is_null()) return mismatch();
    }
    if (const json::Value* strongs = value.find("strongs")) {
        // Unlike title and paragraph, a null here is a mismatch, because only an array passes.
        if (!strongs->is_array()) return mismatch();
        for (const json::Value& item : strongs->items)
            if (!item.is_string()) return mismatch();
        verse.strongs = strongs;
    }
    if (const json::Value* paragraph = value.find("paragraph")) {
        // The flag is the opposite of the field: only an explicit false joins the verse to the one
        // before, while true, null or a missing field leaves it starting a paragraph.
        if (paragraph->kind == json::Kind::Boolean) verse.continues = !paragraph->boolean;
        else if (!paragraph->is_null()) return mismatch();
    }
    return verse;
}

// A chapters object: chapter objects of verses. Only the shape is checked here.
Status check_chapters(const json::Value& chapters) {
    // Empty maps and arbitrary chapter or verse keys pass here; convert_book judges them later.
    if (!chapters.is_object()) return json::invalid_type(chapters, "a map");
    for (const auto& [key, chapter] : chapters.members) {
        if (!chapter.is_object()) return json::invalid_type(chapter, "a map");
        for (const auto& [label, verse] : chapter.members) TRY(read_verse(verse));
    }
    return ok();
}

// Takes the object form or the array form [name, chapters] and refuses unknown keys. The code is
// the key under which the caller found the book, and it is not checked until convert_book.
Result<BookShape> read_json_book(std::string code, const json::Value& value) {
    static const json::RecordShape shape{"JsonBook", {"name", "chapters"}, json::UnknownKeys::Refuse};
    if (!value.is_object() && !value.is_array()) return json::invalid_type(value, "struct JsonBook");
    auto fields = TRY(json::Fields::read(value, shape));
    const json::Value* name = TRY(fields.require("name"));
    if (!name->is_string()) return json::invalid_type(*name, "a string");
    const json::Value* chapters = TRY(fields.require("chapters"));
    TRY(check_chapters(*chapters));
    return BookShape{std::move(code), &name->text, chapters};
}

struct EnvelopeShape {
    std::string format;
    std::uint32_t version = 0;
    std::vector<BookShape> books;
};

// Only the shape is settled here: the caller decides whether the format and version are ones it
// supports. The first failing book ends the reading.
Result<EnvelopeShape> read_envelope(const json::Value& value) {
    static const json::RecordShape shape{"JsonBiblePackage", {"format", "version", "books"}, json::UnknownKeys::Refuse};
    auto fields = TRY(json::Fields::read(value, shape));
    EnvelopeShape envelope;
    envelope.format = TRY(json::required_field(fields, "format", json::read_string));
    envelope.version = TRY(json::required_field(fields, "version", json::read_u32));
    const json::Value* books = TRY(fields.require("books"));
    if (!books->is_object()) return json::invalid_type(*books, "a map");
    for (const auto& [code, book] : books->members) envelope.books.push_back(TRY(read_json_book(code, book)));
    return envelope;
}

// An unsigned 32-bit decimal with an optional leading plus sign.
std::optional<std::uint32_t> read_u32_decimal(std::string_view text) {
    // A lone "+" becomes empty and yields nothing. "+3" reads as 3 here, though convert_book then
    // refuses it as a chapter key for not being written in the plain form.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (!ascii::is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checking after each digit keeps the value within 32 bits before the next multiplication
        // by ten, so the 64-bit sum cannot wrap however long the text is. 4294967295 passes and
        // 4294967296 does not.
        if (value > 0xFFFFFFFFull) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The first control character of a text other than tab, LF and CR: C0, DEL, or C1
// (U+0080–U+009F, in UTF-8 the byte C2 followed by 80–9F). JSON strings are valid UTF-8.
std::optional<char32_t> first_refused_control(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return c;
        if (c == 0x7F) return c;
        if (c == 0xC2 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            // After the lead byte C2 the second byte equals the code point: C2 85 is U+0085 and is
            // reported, while C2 A0, the no-break space, passes.
            if (next >= 0x80 && next <= 0x9F) return next;
        }
    }
    return std::nullopt;
}

// U+FFFE or U+FFFF (EF BF BE, EF BF BF), the two characters that XML refuses outright.
std::optional<char32_t> first_xml_noncharacter(std::string_view text) {
    for (std::size_t at = text.find('\xEF'); at != std::string_view::npos; at = text.find('\xEF', at + 1)) {
        // The length is tested first because the next two bytes are read. Other characters that
        // start with EF, such as EF BB BF, only move the search on.
        if (text.size() - at < 3 || text[at + 1] != '\xBF') continue;
        if (text[at + 2] == '\xBE') return 0xFFFE;
        if (text[at + 2] == '\xBF') return 0xFFFF;
    }
    return std::nullopt;
}

// Every text of the package ends up in a USX document, which cannot carry these characters:
// such a field is refused here, by its name, instead of by the USX reader with a message about
// a file the user never saw. The end of that sentence, or nothing when the text can be stored;
// verse texts have their own sentence for control characters.
std::optional<std::string> unstorable(std::string_view text, bool controls) {
    if (controls) {
        if (auto c = first_refused_control(text))
            return "holds the control character " + unicode::code_point_label(*c) + ", which a Bible cannot store.";
    }
    if (auto c = first_xml_noncharacter(text))
        return "holds " + unicode::code_point_label(*c) + ", which is not a character a Bible can store.";
    return std::nullopt;
}

// Label, text and title all refer to the parsed tree, so collecting and sorting verses copies no
// text.
struct PackageVerse {
    std::string_view label;
    std::string_view text;
    const std::string* title = nullptr;
    std::uint32_t sort_number = 0;
    bool continues = false;
};

// The label's sort number, or nothing when the label breaks the rule.
std::optional<std::uint32_t> check_verse_label(std::string_view label) {
    if (label.empty() || !ascii::is_digit(label.front())) return std::nullopt;
    // The digits at the front give the place in the chapter: 16 for "16-17" and 3 for "3b". The
    // range test inside the loop stops an overlong number before it can wrap.
    std::uint64_t leading = 0;
    for (char c : label) {
        if (!ascii::is_digit(c)) break;
        leading = leading * 10 + static_cast<std::uint64_t>(c - '0');
        if (leading > 0xFFFFFFFFull) return std::nullopt;
    }
    // "0" is let through by itself and sorts ahead of verse 1. parse_json_verse_number refuses a
    // leading zero, so "0a" and "0-3" still fail.
    if (label == "0") return 0;
    const std::size_t hyphen = label.find('-');
    if (hyphen == std::string_view::npos) {
        if (!parse_json_verse_number(label)) return std::nullopt;
    } else {
        const std::string_view first = label.substr(0, hyphen);
        const std::string_view second = label.substr(hyphen + 1);
        // A label has at most one hyphen, so "1-2-3" is refused. An open range such as "3-" fails
        // below, because its second half is empty.
        if (second.find('-') != std::string_view::npos) return std::nullopt;
        auto a = parse_json_verse_number(first);
        auto b = parse_json_verse_number(second);
        // Only the numbers are compared, not the letters: "4a-4b" passes as 4 against 4, while
        // "5-3" is refused.
        if (!a || !b || *b < *a) return std::nullopt;
    }
    return static_cast<std::uint32_t>(leading);
}

// Returns pointers into the given vector, which must stay unchanged while they are used. The order
// is by bytes, so "10" comes before "2"; it brings equal keys together, and callers that need
// numeric order sort again.
template <typename Member>
std::vector<const Member*> sorted_members(const std::vector<Member>& members) {
    std::vector<const Member*> sorted;
    sorted.reserve(members.size());
    for (const Member& member : members) sorted.push_back(&member);
    std::sort(sorted.begin(), sorted.end(), [](const Member* a, const Member* b) { return a->first < b->first; });
    return sorted;
}

// Attribute values are written without escaping. The callers pass only fixed words, a book code
// that is_book_code has accepted and numbers made by to_string; anything else has to go through
// append_escaped_xml, as verse labels do.
void open_tag(std::string& out, std::string_view name, std::initializer_list<std::pair<std::string_view, std::string_view>> attributes,
              bool self_closing = false) {
    out += '<';
    out += name;
    for (const auto& [key, value] : attributes) {
        out += ' ';
        out += key;
        out += "=\"";
        out += value;
        out += '"';
    }
    out += self_closing ? "/>" : ">";
}

Result<UsxFile> convert_book(const BookShape& book) {
    const json::Value& chapters = *book.chapters;
    // The code is checked before it is used in messages and written raw into the book tag.
    if (!ascii::is_book_code(book.code) || book.name->empty() || book.name->size() > MAX_NAME_BYTES || chapters.members.empty())
        return fail("Invalid JSON Bible book code, name or chapters.");
    if (auto why = unstorable(*book.name, true)) return fail("The name of book " + book.code + " " + *why);

    // The numeric key puts chapter 2 before chapter 10, whatever order the package has. All
    // chapter keys and verse counts are checked before any USX is written.
    std::map<std::uint32_t, const json::Value*> numbered;
    for (const auto* member : sorted_members(chapters.members)) {
        auto number = read_u32_decimal(member->first);
        if (!number) return fail("Invalid JSON chapter number.");
        const std::size_t verse_count = member->second.members.size();
        // Writing the number back and comparing it with the key refuses other spellings such as
        // "03" or "+3", so one chapter cannot appear under two keys.
        if (*number < 1 || *number > MAX_CHAPTER || std::to_string(*number) != member->first || verse_count < 1 ||
            verse_count > MAX_VERSES_PER_CHAPTER || numbered.count(*number))
            return fail("Invalid or repeated JSON chapter.");
        numbered.emplace(*number, &member->second);
    }

    std::string usx;
    usx.reserve(64 * 1024);
    // The book name goes in twice, as the text of the book element and as a paragraph of style h,
    // and is escaped both times.
    open_tag(usx, "usx", {{"version", "2.0"}});
    open_tag(usx, "book", {{"code", book.code}, {"style", "id"}});
    append_escaped_xml(usx, *book.name);
    usx += "</book>";
    open_tag(usx, "para", {{"style", "h"}});
    append_escaped_xml(usx, *book.name);
    usx += "</para>";

    // One buffer serves all chapters and is emptied at the start of each.
    std::vector<PackageVerse> verses;
    for (const auto& [number, chapter] : numbered) {
        const std::string number_text = std::to_string(number);
        open_tag(usx, "chapter", {{"number", number_text}, {"style", "c"}}, true);
        verses.clear();
        std::string_view previous;
        for (const auto* member : sorted_members(chapter->members)) {
            const std::string_view label = member->first;
            auto sort_number = check_verse_label(label);
            // Labels arrive sorted, so a repeat would sit right after its twin.
            if (!sort_number || (!verses.empty() && previous == label)) return fail("Invalid JSON verse label.");
            previous = label;
            // The shape has already passed check_chapters; this second reading is for the
            // pointers.
            VerseShape verse = TRY(read_verse(member->second));
            // Strong's numbers are checked but not carried over: PackageVerse has no place for
            // them, and nothing below writes them.
            if (verse.strongs) {
                if (verse.strongs->items.size() > MAX_STRONGS) return fail("Invalid Strong's numbers in JSON verse.");
                for (const json::Value& item : verse.strongs->items)
                    if (!is_strongs_number(item.text)) return fail("Invalid Strong's numbers in JSON verse.");
            }
            // Builds a place such as "GEN 3:16 " with its trailing space, and only when a refusal
            // needs it.
            const auto where = [&] { return book.code + " " + number_text + ":" + std::string(label) + " "; };
            if (verse.title && verse.title->size() > MAX_TITLE_BYTES) return fail("JSON verse title is too long.");
            if (verse.title) {
                if (auto why = unstorable(*verse.title, true)) return fail("The section title before " + where() + *why);
            }
            // Control characters are refused here with the verse's own sentence, so the call below
            // passes false and looks only for U+FFFE and U+FFFF.
            if (verse.text->size() > MAX_TEXT_BYTES || first_refused_control(*verse.text))
                return fail("Invalid JSON verse text.");
            if (auto why = unstorable(*verse.text, false)) return fail("The text of " + where() + *why);
            verses.push_back(PackageVerse{label, *verse.text, verse.title, *sort_number, verse.continues});
        }
        // Labels arrive in byte order, for example 1, 10, 2, 2a. Sorting by number gives 1, 2, 2a,
        // 10, and the stable sort is what keeps 2 ahead of 2a, since both have the number 2.
        std::stable_sort(verses.begin(), verses.end(),
                         [](const PackageVerse& a, const PackageVerse& b) { return a.sort_number < b.sort_number; });
        // Each verse opens a paragraph of its own unless it continues the one before it; a
        // heading always ends the paragraph, and no paragraph runs on into the next chapter.
        bool paragraph_open = false;
        // Suppose verse 1 is plain, verse 2 continues and verse 3 has a title. Verses 1 and 2
        // share one paragraph, the title closes it and stands in a paragraph of style s1, and
        // verse 3 opens a new one.
        for (const PackageVerse& verse : verses) {
            if (verse.title) {
                if (paragraph_open) usx += "</para>";
                paragraph_open = false;
                open_tag(usx, "para", {{"style", "s1"}});
                append_escaped_xml(usx, *verse.title);
                usx += "</para>";
            }
            // Continuing needs an open paragraph. A first verse, or one with its own heading,
            // therefore starts a new paragraph even when it is marked as continuing.
            if (paragraph_open && verse.continues) {
                usx += ' ';  // between the verses, as in print; verse texts are trimmed when read
            } else {
                if (paragraph_open) usx += "</para>";
                open_tag(usx, "para", {{"style", "p"}});
                paragraph_open = true;
            }
            usx += "<verse number=\"";
            append_escaped_xml(usx, verse.label);
            usx += "\" style=\"v\"/>";
            append_escaped_xml(usx, verse.text);
        }
        if (paragraph_open) usx += "</para>";
    }
    usx += "</usx>";
    // The made-up file name is what install_translation puts before a parse error, as in "GEN.usx:
    // ...", so the message still points to a book.
    return UsxFile{book.code + ".usx", std::move(usx)};
}

}  // namespace

// Accepts 1 to 999 with at most one lowercase letter after it: "12b" gives 12, while "12ab",
// "012", "1000" and "b" give nothing. An uppercase letter is not stripped and fails the digit
// test. The letter is dropped from the result, so callers cannot tell 12a from 12b by it.
std::optional<std::uint32_t> parse_json_verse_number(std::string_view part) {
    std::size_t letters = 0;
    while (!part.empty() && part.back() >= 'a' && part.back() <= 'z') {
        part.remove_suffix(1);
        ++letters;
    }
    if (letters > 1) return std::nullopt;
    // At most three digits are left after this, so the sum below cannot overflow.
    if (part.empty() || part.front() == '0' || part.size() > 3) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
        if (!ascii::is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value < 1 || value > 999) return std::nullopt;
    return value;
}

void append_escaped_xml(std::string& out, std::string_view text) {
    // Start of the stretch not yet copied. Plain characters only advance i, and the stretch is
    // copied whole when a replacement comes or the text ends. For "a<b" the steps append "a", then
    // "&lt;", then "b".
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* replacement = nullptr;
        std::size_t length = 1;
        // Lives outside the switch because replacement may point into it until the append below.
        std::string reference;
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&': replacement = "&amp;"; break;
        case '<': replacement = "&lt;"; break;
        case '>': replacement = "&gt;"; break;
        case '"': replacement = "&quot;"; break;
        case '\'': replacement = "&apos;"; break;
        // XML readers turn a raw carriage return into a line feed, so only a reference preserves
        // it.
        case '\r': replacement = "&#13;"; break;
        // EF also begins many ordinary characters. Those go on by continue, which leaves them in
        // the pending stretch.
        case 0xEF:
            // U+FFFE and U+FFFF cannot stand in XML text as they are.
            if (text.size() - i < 3 || text[i + 1] != '\xBF' || (text[i + 2] != '\xBE' && text[i + 2] != '\xBF'))
                continue;
            replacement = text[i + 2] == '\xBE' ? "&#xFFFE;" : "&#xFFFF;";
            length = 3;
            break;
        default:
            // Nor can the other C0 control characters: written raw they would make the document
            // unreadable, as references the USX reader gives them back.
            if (c >= 0x20 || c == '\t' || c == '\n') continue;
            // The number is decimal, so the character U+0001 becomes "&#1;".
            reference = "&#" + std::to_string(c) + ";";
            replacement = reference.c_str();
        }
        out.append(text.data() + run, i - run);
        out += replacement;
        // Steps over the rest of a three-byte character; the loop's own increment then lands on
        // the byte after it.
        i += length - 1;
        run = i + 1;
    }
    out.append(text.data() + run, text.size() - run);
}

// The reserved size is exact when nothing needs escaping, and the string grows otherwise.
std::string escape_xml_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_escaped_xml(out, text);
    return out;
}

Result<std::vector<UsxFile>> convert_json_bible(std::string_view text) {
    // The limit applies to the text as it came, before byte order marks are removed and before any
    // parsing.
    if (text.size() > MAX_PACKAGE_BYTES) return fail("JSON Bibles must be under 30 MB.");
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());

    auto parsed = json::parse(text, json::Repeats::LastWins);
    if (!parsed.ok()) return fail("Invalid Bible JSON: " + parsed.error());
    const json::Value& root = *parsed;

    constexpr std::string_view not_books = "Expected a JSON object of books, chapters and verses.";
    std::vector<BookShape> books;
    // The mere presence of a "format" key selects the strict envelope, whatever its value. An
    // object without it is read as books directly.
    if (root.is_object() && root.find("format")) {
        auto envelope = read_envelope(root);
        if (!envelope.ok()) return fail("Invalid Bible package: " + envelope.error());
        // Tested after the whole envelope has been read, so a fault in its shape is reported ahead
        // of an unsupported version.
        if (envelope->format != "eluvora-json" || envelope->version != 1)
            return fail("Unsupported Bible JSON package version.");
        books = std::move(envelope->books);
    } else if (root.is_object()) {
        // All shapes are checked before any book name is resolved, so an object that is something
        // else entirely gets the general sentence and not a complaint about one key.
        for (const auto& [key, chapters] : root.members)
            if (!check_chapters(chapters).ok()) return fail(std::string(not_books));
        std::map<std::string, BookShape> by_code;
        // Going through the keys in sorted order makes the first error reported independent of
        // their order in the package.
        for (const auto* member : sorted_members(root.members)) {
            std::string code = TRY(resolve_book_alias(member->first));
            // Catches two differently written keys that resolve to the same book code.
            if (by_code.count(code)) return fail("The JSON repeats a Bible book.");
            // The key as the package spells it becomes the book's name. It is referred to in the
            // tree, not copied.
            by_code.emplace(code, BookShape{code, &member->first, &member->second});
        }
        for (auto& [code, book] : by_code) books.push_back(std::move(book));
    } else {
        return fail(std::string(not_books));
    }

    if (books.empty() || books.size() > MAX_BOOKS) return fail("Expected between 1 and 200 Bible books.");
    // Gives a fixed order by code, and so a fixed first error. The canonical order of the books is
    // set later by install_translation.
    std::sort(books.begin(), books.end(), [](const BookShape& a, const BookShape& b) { return a.code < b.code; });

    std::vector<UsxFile> files;
    files.reserve(books.size());
    // The first book that fails ends the conversion, and the files already made are dropped.
    for (const BookShape& book : books) files.push_back(TRY(convert_book(book)));
    return files;
}

// The library is opened before the package is read, so a failure to open it is reported first.
// Conversion finishes before install_translation is called, and so before its transaction begins;
// the metadata is checked only there.
Result<std::int64_t> import_json_bible(const std::string& path, const TranslationMetadata& metadata,
                                       std::string_view contents) {
    auto db = TRY(library::open_library_for_command(path));
    auto files = TRY(convert_json_bible(contents));
    ImportRequest request{metadata, std::move(files)};
    return install_translation(db, request, std::nullopt);
}

}  // namespace eluvora::scripture
