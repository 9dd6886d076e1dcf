// Build-time generator of the built-in Bible archive: reads the public-domain SWORD modules
// that Debian ships (engKJV2006eb of sword-text-kjv, engWEB2015eb of sword-text-web) through
// mod2imp, keeps the 66 books of the book catalog, turns each verse's OSIS markup into plain
// text (notes dropped, headings kept as section titles, the KJV's Strong's tags normalised
// from "H0430" to "H430"), checks every book's chapters against the catalog, and writes one
// ZIP with the entries "kjv.json" and "web.json": JSON Bible packages, version 1, deflated.
//
// A module entry may carry more than its verse: the last verse of a chapter holds the
// chapter's end milestone, and engWEB2015eb stores its whole glossary behind Revelation 22:21.
// A verse's text therefore ends at the chapter's (or the book's) end, and every verse is held
// against the module's median length, so that stray material fails the build instead of
// reaching the reader.
//
// The KJV marks the verses that open a paragraph with "¶". The mark is taken out of the text
// and the verses between two marks are joined into one paragraph ("paragraph": false on a
// verse that continues the paragraph before it); a module without marks keeps one paragraph
// per verse.
//
// usage: generate_builtin_bibles --mod2imp PATH --catalog data/book_catalog.json --output FILE
//
// The output is byte-for-byte reproducible (fixed entry times and attributes), so the archive
// and everything built on it change only when the modules or the catalog do.
#include <nlohmann/json.hpp>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::ordered_json;

std::string current_entry;  // named in failures

[[noreturn]] void die(const std::string& message) {
    std::cerr << "generate_builtin_bibles: " << message;
    if (!current_entry.empty()) std::cerr << " (entry " << current_entry << ")";
    std::cerr << "\n";
    std::exit(1);
}

// SWORD's English book names (KJV and NRSVA versifications) → library codes, 66 books.
const std::map<std::string, std::string, std::less<>> sword_books = {
    {"Genesis", "GEN"}, {"Exodus", "EXO"}, {"Leviticus", "LEV"}, {"Numbers", "NUM"}, {"Deuteronomy", "DEU"},
    {"Joshua", "JOS"}, {"Judges", "JDG"}, {"Ruth", "RUT"}, {"I Samuel", "1SA"}, {"II Samuel", "2SA"},
    {"I Kings", "1KI"}, {"II Kings", "2KI"}, {"I Chronicles", "1CH"}, {"II Chronicles", "2CH"}, {"Ezra", "EZR"},
    {"Nehemiah", "NEH"}, {"Esther", "EST"}, {"Job", "JOB"}, {"Psalms", "PSA"}, {"Proverbs", "PRO"},
    {"Ecclesiastes", "ECC"}, {"Song of Solomon", "SNG"}, {"Isaiah", "ISA"}, {"Jeremiah", "JER"},
    {"Lamentations", "LAM"}, {"Ezekiel", "EZK"}, {"Daniel", "DAN"}, {"Hosea", "HOS"}, {"Joel", "JOL"},
    {"Amos", "AMO"}, {"Obadiah", "OBA"}, {"Jonah", "JON"}, {"Micah", "MIC"}, {"Nahum", "NAM"}, {"Habakkuk", "HAB"},
    {"Zephaniah", "ZEP"}, {"Haggai", "HAG"}, {"Zechariah", "ZEC"}, {"Malachi", "MAL"}, {"Matthew", "MAT"},
    {"Mark", "MRK"}, {"Luke", "LUK"}, {"John", "JHN"}, {"Acts", "ACT"}, {"Romans", "ROM"},
    {"I Corinthians", "1CO"}, {"II Corinthians", "2CO"}, {"Galatians", "GAL"}, {"Ephesians", "EPH"},
    {"Philippians", "PHP"}, {"Colossians", "COL"}, {"I Thessalonians", "1TH"}, {"II Thessalonians", "2TH"},
    {"I Timothy", "1TI"}, {"II Timothy", "2TI"}, {"Titus", "TIT"}, {"Philemon", "PHM"}, {"Hebrews", "HEB"},
    {"James", "JAS"}, {"I Peter", "1PE"}, {"II Peter", "2PE"}, {"I John", "1JN"}, {"II John", "2JN"},
    {"III John", "3JN"}, {"Jude", "JUD"}, {"Revelation of John", "REV"},
};

struct CatalogBook {
    std::string code;
    std::string name;
    unsigned chapters = 0;
};

struct Verse {
    std::string text;
    std::string title;
    std::vector<std::string> strongs;
    bool paragraph_mark = false;  // the module opened a paragraph here ("¶")
};

// The verses of one module with how they are to be grouped into paragraphs.
struct Module {
    std::string name;
    std::map<std::string, std::map<unsigned, std::map<unsigned, Verse>>> books;  // code → chapter → verse
    bool marks_paragraphs = false;  // at least one verse carries "¶"
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string run_mod2imp(const std::string& mod2imp, const std::string& module) {
    const std::string command = "'" + mod2imp + "' " + module;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) die("cannot run " + command);
    std::string output;
    char buffer[1 << 16];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    if (pclose(pipe) != 0) die(command + " failed");
    if (output.empty()) die(command + " printed nothing: is the module installed?");
    return output;
}

std::string attribute(std::string_view tag, std::string_view name) {
    const std::string needle = " " + std::string(name) + "=\"";
    auto at = tag.find(needle);
    if (at == std::string_view::npos) return {};
    at += needle.size();
    auto end = tag.find('"', at);
    if (end == std::string_view::npos) return {};
    return std::string(tag.substr(at, end - at));
}

std::string tag_name(std::string_view tag) {
    std::size_t i = 1;
    if (i < tag.size() && tag[i] == '/') ++i;
    std::size_t start = i;
    while (i < tag.size() && tag[i] != ' ' && tag[i] != '>' && tag[i] != '/') ++i;
    return std::string(tag.substr(start, i - start));
}

void append_entity(std::string& out, std::string_view entity) {
    if (entity == "amp") out += '&';
    else if (entity == "lt") out += '<';
    else if (entity == "gt") out += '>';
    else if (entity == "quot") out += '"';
    else if (entity == "apos") out += '\'';
    else die("unexpected entity &" + std::string(entity) + ";");
}

bool is_word_byte(char c) {
    return static_cast<unsigned char>(c) >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
}

// Collects plain text with white space collapsed; a removed note between two word characters
// leaves one space, so that the words on either side do not run together.
struct TextSink {
    std::string text;
    bool pending_space = false;
    bool pending_break = false;

    void add(char c) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            pending_space = true;
            return;
        }
        if (pending_break && !text.empty() && is_word_byte(text.back()) && is_word_byte(c)) pending_space = true;
        pending_break = false;
        if (pending_space && !text.empty()) text += ' ';
        pending_space = false;
        text += c;
    }
    void add(std::string_view s) {
        for (char c : s) add(c);
    }
};

// "strong:H0430" → "H430"; other lemma kinds are ignored.
void add_strongs(std::string_view lemma, std::vector<std::string>& out) {
    std::size_t at = 0;
    while (at < lemma.size()) {
        std::size_t end = lemma.find(' ', at);
        if (end == std::string_view::npos) end = lemma.size();
        std::string_view token = lemma.substr(at, end - at);
        at = end + 1;
        if (token.substr(0, 7) != "strong:") continue;
        token.remove_prefix(7);
        if (token.size() < 2 || (token[0] != 'H' && token[0] != 'G')) die("unexpected lemma " + std::string(token));
        std::string_view digits = token.substr(1);
        for (char c : digits)
            if (c < '0' || c > '9') die("unexpected lemma " + std::string(token));
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        if (digits == "0" || digits.size() > 5) die("unexpected Strong's number " + std::string(token));
        out.push_back(std::string(1, token[0]) + std::string(digits));
    }
}

struct Extracted {
    std::string text;
    std::string title;
    std::vector<std::string> strongs;
};

Extracted extract(std::string_view osis, bool keep_strongs) {
    TextSink text, title;
    Extracted out;
    int note_depth = 0, title_depth = 0;
    std::size_t i = 0;
    while (i < osis.size()) {
        const char c = osis[i];
        if (c == '<') {
            const std::size_t end = osis.find('>', i);
            if (end == std::string_view::npos) die("unterminated tag");
            const std::string_view tag = osis.substr(i, end - i + 1);
            i = end + 1;
            const bool closing = tag.size() > 1 && tag[1] == '/';
            const bool self_closing = tag.size() > 2 && tag[tag.size() - 2] == '/';
            const std::string name = tag_name(tag);
            if (name == "note") {
                if (closing) {
                    if (--note_depth == 0) (title_depth ? title : text).pending_break = true;
                } else if (!self_closing) {
                    ++note_depth;
                }
            } else if (name == "title") {
                if (closing) --title_depth;
                else if (!self_closing) ++title_depth;
            } else if (name == "w" && !closing && note_depth == 0 && keep_strongs) {
                add_strongs(attribute(tag, "lemma"), out.strongs);
            } else if ((name == "chapter" || (name == "div" && attribute(tag, "type") == "book")) &&
                       !attribute(tag, "eID").empty()) {
                // The verse ends with its chapter: whatever the entry holds after the chapter's or
                // the book's end (a glossary, a colophon) belongs to no verse.
                break;
            }
            continue;
        }
        if (note_depth > 0) {
            ++i;
            continue;
        }
        TextSink& sink = title_depth > 0 ? title : text;
        if (c == '&') {
            const std::size_t end = osis.find(';', i);
            if (end == std::string_view::npos) die("unterminated entity");
            std::string decoded;
            append_entity(decoded, osis.substr(i + 1, end - i - 1));
            sink.add(decoded);
            i = end + 1;
            continue;
        }
        sink.add(c);
        ++i;
    }
    out.text = std::move(text.text);
    out.title = std::move(title.text);
    return out;
}

constexpr std::string_view paragraph_mark = "\xC2\xB6";  // "¶"

// Takes a leading "¶" (and the space after it) out of the text; true when there was one. A
// mark anywhere else would reach the reader as a character, so it stops the build.
bool take_paragraph_mark(std::string& text, const std::string& title) {
    bool marked = false;
    if (text.starts_with(paragraph_mark)) {
        marked = true;
        text.erase(0, paragraph_mark.size());
        if (!text.empty() && text.front() == ' ') text.erase(0, 1);
    }
    if (text.find(paragraph_mark) != std::string::npos || title.find(paragraph_mark) != std::string::npos)
        die("a paragraph mark inside a verse");
    return marked;
}

// A verse is absurdly long when it is longer than this many times the module's median verse
// (the longest verses of both modules are under five times their median; engWEB2015eb's
// Revelation 22:21 with the glossary behind it was 140 times).
constexpr std::size_t max_times_median = 10;

void check_verse_lengths(const Module& module) {
    std::vector<std::size_t> lengths;
    for (const auto& [code, chapters] : module.books)
        for (const auto& [chapter, verses] : chapters)
            for (const auto& [number, verse] : verses) lengths.push_back(verse.text.size());
    if (lengths.empty()) die(module.name + " has no verses");
    const auto middle = lengths.begin() + static_cast<std::ptrdiff_t>(lengths.size() / 2);
    std::nth_element(lengths.begin(), middle, lengths.end());
    const std::size_t median = *middle;
    const std::size_t limit = max_times_median * std::max<std::size_t>(median, 1);
    for (const auto& [code, chapters] : module.books)
        for (const auto& [chapter, verses] : chapters)
            for (const auto& [number, verse] : verses)
                if (verse.text.size() > limit || verse.title.size() > limit)
                    die(module.name + " " + code + " " + std::to_string(chapter) + ":" + std::to_string(number) +
                        " has " + std::to_string(std::max(verse.text.size(), verse.title.size())) +
                        " bytes, more than " + std::to_string(max_times_median) + " times the median verse (" +
                        std::to_string(median) + " bytes): the module entry holds more than its verse");
}

Module read_module(const std::string& mod2imp, const std::string& module, bool keep_strongs) {
    const std::string imp = run_mod2imp(mod2imp, module);
    Module result;
    result.name = module;
    auto& bible = result.books;
    std::map<std::string, std::map<unsigned, std::string>> chapter_titles;  // from "C:0" entries
    std::size_t at = 0;
    while (at < imp.size()) {
        std::size_t line_end = imp.find('\n', at);
        if (line_end == std::string::npos) line_end = imp.size();
        std::string_view line(imp.data() + at, line_end - at);
        at = line_end + 1;
        if (line.substr(0, 3) != "$$$") continue;
        const std::string key(line.substr(3));
        // The entry's body: every line up to the next key.
        std::string body;
        while (at < imp.size() && imp.compare(at, 3, "$$$") != 0) {
            std::size_t end = imp.find('\n', at);
            if (end == std::string::npos) end = imp.size();
            if (!body.empty()) body += '\n';
            body.append(imp, at, end - at);
            at = end + 1;
        }
        const std::size_t space = key.rfind(' ');
        const std::size_t colon = key.rfind(':');
        if (space == std::string::npos || colon == std::string::npos || colon < space) continue;  // headings
        auto book = sword_books.find(std::string_view(key).substr(0, space));
        if (book == sword_books.end()) continue;  // books outside the 66 (the deuterocanon)
        current_entry = module + " " + key;
        const unsigned chapter = static_cast<unsigned>(std::stoul(key.substr(space + 1, colon - space - 1)));
        const unsigned verse = static_cast<unsigned>(std::stoul(key.substr(colon + 1)));
        // A book's own titles are not kept (and engWEB2015eb's "Hosea 0:0" holds a cut-off
        // fragment of another book, so these entries are not even read).
        if (chapter == 0) continue;
        Extracted extracted = extract(body, keep_strongs);
        if (verse == 0) {
            if (!extracted.title.empty()) chapter_titles[book->second][chapter] = extracted.title;
            continue;
        }
        const bool marked = take_paragraph_mark(extracted.text, extracted.title);
        if (extracted.text.empty()) continue;
        Verse& v = bible[book->second][chapter][verse];
        v.text = std::move(extracted.text);
        v.title = std::move(extracted.title);
        v.strongs = std::move(extracted.strongs);
        v.paragraph_mark = marked;
        result.marks_paragraphs = result.marks_paragraphs || marked;
    }
    // A heading given before a chapter's first verse (Psalm 119's "ALEPH.") opens that verse.
    for (auto& [code, chapters] : chapter_titles)
        for (auto& [chapter, title] : chapters) {
            auto& verses = bible[code][chapter];
            if (verses.empty()) continue;
            Verse& first = verses.begin()->second;
            first.title = first.title.empty() ? title : title + " " + first.title;
        }
    current_entry.clear();
    check_verse_lengths(result);
    return result;
}

std::string package_json(const Module& source, const std::vector<CatalogBook>& catalog) {
    const auto& bible = source.books;
    const std::string& module = source.name;
    ordered_json books = ordered_json::object();
    unsigned total_chapters = 0;
    for (const CatalogBook& book : catalog) {
        auto found = bible.find(book.code);
        if (found == bible.end()) die(module + " lacks " + book.code);
        const auto& chapters = found->second;
        if (chapters.size() != book.chapters || chapters.begin()->first != 1 || chapters.rbegin()->first != book.chapters)
            die(module + " " + book.code + " has " + std::to_string(chapters.size()) + " chapters, the catalog " +
                std::to_string(book.chapters));
        ordered_json chapter_object = ordered_json::object();
        for (const auto& [number, verses] : chapters) {
            if (verses.empty() || verses.size() > 999) die(module + " " + book.code + " chapter without verses");
            ordered_json verse_object = ordered_json::object();
            bool first = true;
            for (const auto& [label, verse] : verses) {
                if (verse.strongs.size() > 500) die("too many Strong's numbers in one verse");
                // A chapter's first verse and a verse after a heading open a paragraph anyway.
                const bool continues = source.marks_paragraphs && !verse.paragraph_mark && !first && verse.title.empty();
                first = false;
                if (verse.title.empty() && verse.strongs.empty() && !continues) {
                    verse_object[std::to_string(label)] = verse.text;
                    continue;
                }
                ordered_json tagged = ordered_json::object();
                tagged["text"] = verse.text;
                if (!verse.title.empty()) tagged["title"] = verse.title;
                if (!verse.strongs.empty()) tagged["strongs"] = verse.strongs;
                if (continues) tagged["paragraph"] = false;
                verse_object[std::to_string(label)] = std::move(tagged);
            }
            chapter_object[std::to_string(number)] = std::move(verse_object);
            ++total_chapters;
        }
        books[book.code] = ordered_json{{"name", book.name}, {"chapters", std::move(chapter_object)}};
    }
    if (total_chapters != 1189) die(module + ": " + std::to_string(total_chapters) + " chapters, not 1,189");
    ordered_json package = ordered_json::object();
    package["format"] = "eluvora-json";
    package["version"] = 1;
    package["books"] = std::move(books);
    return package.dump();
}

void write_archive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string temporary = path + ".tmp";
    std::remove(temporary.c_str());
    int error = 0;
    zip_t* archive = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) die("cannot create " + temporary);
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source) die("zip_source_buffer failed");
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) die(std::string("zip_file_add failed: ") + zip_strerror(archive));
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(archive, i, 946684800, 0) != 0 ||  // 2000-01-01: reproducible output
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            die(std::string("cannot set entry attributes: ") + zip_strerror(archive));
    }
    if (zip_close(archive) != 0) die(std::string("cannot write archive: ") + zip_strerror(archive));
    if (std::rename(temporary.c_str(), path.c_str()) != 0) die("cannot rename onto " + path);
}

}  // namespace

int main(int argc, char** argv) {
    std::string mod2imp = "mod2imp", catalog_path, output;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--mod2imp") mod2imp = argv[i + 1];
        else if (option == "--catalog") catalog_path = argv[i + 1];
        else if (option == "--output") output = argv[i + 1];
        else die("unknown option " + option);
    }
    if (catalog_path.empty() || output.empty()) die("usage: --mod2imp PATH --catalog FILE --output FILE");

    std::vector<CatalogBook> catalog;
    for (const auto& entry : nlohmann::json::parse(read_file(catalog_path)))
        catalog.push_back({entry.at("code"), entry.at("name"), entry.at("chapters")});
    if (catalog.size() != 66) die("the book catalog must list 66 books");

    const Module kjv = read_module(mod2imp, "engKJV2006eb", true);
    const Module web = read_module(mod2imp, "engWEB2015eb", false);
    write_archive(output, {{"kjv.json", package_json(kjv, catalog)}, {"web.json", package_json(web, catalog)}});
    return 0;
}
