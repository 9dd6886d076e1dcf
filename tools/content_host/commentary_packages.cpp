// Converts SWORD commentary modules into the program's commentary packages:
//
//   study/commentaries/<id>/v1/commentary.zip   holding "commentary.json":
//     {"<Book> <chapter>:<verse>": [{"author":…,"quote":…,"source":…[,"endVerse":N]}], …}
//   and, when any quotation has emphasis, "emphasis.json" beside it:
//     [{"bookCode":…,"chapter":…,"verse":…,"entries":[{"quote":[[from,to,"italic"|"bold"],…]} or {},…]},…]
//     one element per passage with emphasis, in the checksum list's order, its entries
//     matching the passage's quotations one for one; offsets in UTF-16 code units of the quote.
//   The quotations' own record has no room for more fields (and a user's file with one is
//   refused), so the emphasis is a file of its own: commentary.json, its checksums and its
//   readers stay as they are, and an installer that knows only commentary.json ignores it.
//
// The module is read with mod2imp as its raw OSIS, whose markup becomes text here
// (tools/sword_markup.hpp): SWORD's own stripping shows emphasis as "* word *". Keys with chapter or verse 0 (book and
// chapter introductions) are left out. A module marks a note that covers several verses by
// linking those verses to one text; consecutive verses of one chapter with the same text
// become one passage at the first verse whose quotation ends (endVerse) at the last. A text
// longer than a quotation may be (1,000,000 bytes) is split at line breaks into several
// quotations of the same passage.
//
// The catalog entry records the package's size and digest, the digest of its commentary.json,
// the passage and quotation counts, and the content checksum: SHA-256 of the passages written
// as the compact list [{"bookCode":…,"chapter":…,"verse":…,"entries":[…]},…] in ascending
// (code bytes, chapter, verse) order, which is nlohmann's compact dump of the same records.
#include "commentary_packages.hpp"

#include "../sword_markup.hpp"

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <tuple>
#include <vector>

namespace content_host {

namespace {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& message) {
    std::cerr << "build_content_host: " << message << "\n";
    std::exit(1);
}

// SWORD's English book names → library codes.
const std::map<std::string, std::string> sword_books = {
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

constexpr std::size_t MAX_QUOTE_BYTES = 1'000'000;

struct ModuleVerse {
    std::string code;
    unsigned chapter = 0;
    unsigned verse = 0;
    sword_markup::Styled text;
};

std::string run_mod2imp(const std::string& mod2imp, const std::string& sword_path, const std::string& module) {
    const std::string command = "SWORD_PATH='" + sword_path + "' '" + mod2imp + "' '" + module + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) die("cannot run " + mod2imp);
    std::string out;
    char buffer[65536];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    if (pclose(pipe) != 0) die("mod2imp failed on " + module);
    return out;
}

// The module's verses in its own order; introductions (chapter or verse 0) and empty texts
// are dropped. Returns false when the module does not read (libsword reports read errors in
// the text stream, and an unknown module yields no keys).
bool read_module(const std::string& imp, std::vector<ModuleVerse>& verses) {
    std::size_t at = 0;
    bool any_key = false;
    std::string key;
    std::string text;
    auto flush = [&] {
        if (key.empty()) return true;
        const auto space = key.rfind(' ');
        const auto colon = key.find(':', space == std::string::npos ? 0 : space);
        if (space == std::string::npos || colon == std::string::npos) return true;  // "[ Testament 1 Heading ]"
        const auto book = sword_books.find(key.substr(0, space));
        if (book == sword_books.end()) die("unknown SWORD book in key " + key);
        ModuleVerse verse{book->second, static_cast<unsigned>(std::stoul(key.substr(space + 1, colon - space - 1))),
                          static_cast<unsigned>(std::stoul(key.substr(colon + 1))), sword_markup::styled_markup_text(text)};
        if (verse.chapter != 0 && verse.verse != 0 && !verse.text.text.empty()) verses.push_back(std::move(verse));
        return true;
    };
    while (at < imp.size()) {
        auto end = imp.find('\n', at);
        if (end == std::string::npos) end = imp.size();
        const std::string line = imp.substr(at, end - at);
        at = end + 1;
        if (line.rfind("$$$", 0) == 0) {
            flush();
            key = line.substr(3);
            text.clear();
            any_key = true;
        } else if (line.rfind("Error reading", 0) == 0) {
            return false;
        } else {
            text += line;
            text += '\n';
        }
    }
    flush();
    return any_key && !verses.empty();
}

std::vector<sword_markup::Styled> split_quote(const sword_markup::Styled& text) {
    std::vector<sword_markup::Styled> parts;
    std::size_t at = 0;
    while (text.text.size() - at > MAX_QUOTE_BYTES) {
        std::size_t cut = text.text.rfind('\n', at + MAX_QUOTE_BYTES);
        if (cut == std::string::npos || cut <= at) die("a note has no line break within 1,000,000 bytes");
        parts.push_back(sword_markup::trim(text.substr(at, cut - at)));
        at = cut + 1;
    }
    parts.push_back(sword_markup::trim(text.substr(at)));
    return parts;
}

}  // namespace

ordered_json build_commentary_packages(
    const ordered_json& template_entries, const ordered_json& book_catalog, const std::string& mod2imp,
    const std::string& sword_path, const std::string& base_url, const fs::path& output,
    const std::function<std::string(const fs::path&, const std::vector<std::pair<std::string, std::string>>&)>& zip,
    const std::function<std::string(const std::string&)>& digest,
    const std::function<void(const fs::path&, const std::string&)>& write) {
    std::map<std::string, std::string> book_names;
    for (const auto& book : book_catalog) book_names[book.at("code")] = book.at("name");

    ordered_json catalog = ordered_json::array();
    for (const ordered_json& entry : template_entries) {
        const std::string id = entry.at("id");
        const std::string module = entry.at("module");
        if (!fs::exists(fs::path(sword_path) / "mods.d" / entry.at("conf").get<std::string>())) continue;
        std::vector<ModuleVerse> verses;
        if (!read_module(run_mod2imp(mod2imp, sword_path, module), verses)) {
            std::cerr << "build_content_host: the module " << module << " does not read; " << id << " stays out\n";
            continue;
        }

        // Passages keyed by (code, chapter, verse): ranges folded, texts split.
        struct Passage {
            ordered_json entries = ordered_json::array();
            ordered_json emphasis = ordered_json::array();  // {"quote": spans} or {} per entry
            bool emphasised = false;
        };
        std::map<std::tuple<std::string, unsigned, unsigned>, Passage> passages;
        std::size_t entry_count = 0;
        for (std::size_t i = 0; i < verses.size();) {
            std::size_t last = i;
            while (last + 1 < verses.size() && verses[last + 1].code == verses[i].code &&
                   verses[last + 1].chapter == verses[i].chapter && verses[last + 1].verse == verses[last].verse + 1 &&
                   verses[last + 1].text.text == verses[i].text.text && verses[last + 1].text.style == verses[i].text.style)
                ++last;
            Passage& passage = passages[{verses[i].code, verses[i].chapter, verses[i].verse}];
            for (const sword_markup::Styled& part : split_quote(verses[i].text)) {
                ordered_json quotation = ordered_json::object();
                quotation["author"] = entry.at("author");
                quotation["quote"] = part.text;
                ordered_json spans = ordered_json::array();
                for (const sword_markup::Span& span : sword_markup::emphasis_spans(part))
                    spans.push_back(ordered_json::array({span.from, span.to, std::string(span.style)}));
                ordered_json emphasis = ordered_json::object();
                if (!spans.empty()) emphasis["quote"] = std::move(spans), passage.emphasised = true;
                passage.emphasis.push_back(std::move(emphasis));
                quotation["source"] = entry.at("source");
                if (last > i && verses[last].verse <= 999) quotation["endVerse"] = verses[last].verse;
                passage.entries.push_back(std::move(quotation));
                ++entry_count;
            }
            i = last + 1;
        }

        // commentary.json in the module's (Bible) order; the checksum list in code order.
        ordered_json file = ordered_json::object();
        for (const ModuleVerse& verse : verses) {
            const auto found = passages.find({verse.code, verse.chapter, verse.verse});
            if (found == passages.end()) continue;
            const std::string reference =
                book_names.at(verse.code) + " " + std::to_string(verse.chapter) + ":" + std::to_string(verse.verse);
            file[reference] = found->second.entries;
        }
        ordered_json content = ordered_json::array();
        ordered_json emphasis = ordered_json::array();
        for (const auto& [reference, passage] : passages) {
            ordered_json record = ordered_json::object();
            record["bookCode"] = std::get<0>(reference);
            record["chapter"] = std::get<1>(reference);
            record["verse"] = std::get<2>(reference);
            if (passage.emphasised) {
                ordered_json marked = record;
                marked["entries"] = passage.emphasis;
                emphasis.push_back(std::move(marked));
            }
            record["entries"] = passage.entries;
            content.push_back(std::move(record));
        }
        const std::string file_text = file.dump(1, '\t') + "\n";
        const std::string key = "study/commentaries/" + id + "/v1/commentary.zip";
        std::vector<std::pair<std::string, std::string>> members = {{"commentary.json", file_text}};
        if (!emphasis.empty()) members.emplace_back("emphasis.json", emphasis.dump() + "\n");
        const std::string bytes = zip(output / (key + ".build"), members);
        write(output / key, bytes);

        ordered_json record = ordered_json::object();
        record["id"] = id;
        record["name"] = entry.at("name");
        record["description"] = entry.at("description");
        record["downloadUrl"] = base_url + "/" + key;
        record["downloadBytes"] = bytes.size();
        record["sha256"] = digest(bytes);
        record["sourceSha256"] = digest(file_text);
        record["contentSha256"] = digest(content.dump());
        record["passageCount"] = passages.size();
        record["entryCount"] = entry_count;
        record["sourceUrl"] = entry.at("sourceUrl");
        record["licenseUrl"] = entry.at("licenseUrl");
        record["attribution"] = entry.at("attribution");
        record["language"] = entry.at("language");
        catalog.push_back(std::move(record));
    }
    return catalog;
}

}  // namespace content_host
