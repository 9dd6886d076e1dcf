// A whole Bible as a publisher's chapter pages, made from Debian's KJV SWORD module
// (engKJV2006eb, read with mod2imp): the module's plain verse texts, and one page per chapter
// in UTF-8 or windows-1252 with the chapter links a publisher puts on every page. Shared by the
// archive tests and the import benchmark.
#pragma once

#include "catalogs/book_order.hpp"
#include "support/json.hpp"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eluvora::publisher_testing {

using scripture::CANONICAL_BOOK_CODES;

struct ModuleVerse {
    std::size_t book;  // 0-based canonical place
    std::uint32_t chapter;
    std::string label;
    std::string text;
};

// The module's plain verse text: notes and titles left out, markup removed, words joined.
inline std::string plain_text(std::string_view osis) {
    // A tag becomes a space, and the second pass reduces runs of white space to one. For
    // "In<note>x</note> the", the first pass leaves "In", two spaces and "the", and the result is
    // "In the".
    std::string out;
    for (std::size_t at = 0; at < osis.size();) {
        if (osis[at] != '<') {
            out += osis[at++];
            continue;
        }
        for (const std::string_view element : {"note", "title"}) {
            // The character after the name must not be a letter, or a longer element name that
            // merely begins with "note" or "title" would lose its content too.
            if (osis.substr(at + 1, element.size()) == element && !std::isalpha(static_cast<unsigned char>(osis[at + 1 + element.size()]))) {
                const std::string close = "</" + std::string(element) + ">";
                const std::size_t end = osis.find(close, at);
                const bool self_closing = osis.substr(at, osis.find('>', at) - at).ends_with("/");
                // Moving to the closing tag skips the content, and the search for '>' below then
                // steps over that tag as well. A self-closing element has no closing tag of its
                // own, so a jump would swallow the text up to some later one.
                if (!self_closing && end != std::string_view::npos) at = end;
                break;
            }
        }
        const std::size_t close = osis.find('>', at);
        // A tag that is never closed drops the rest of the text.
        at = close == std::string_view::npos ? osis.size() : close + 1;
        out += ' ';
    }
    std::string joined;
    std::size_t start = 0;
    while (start < out.size()) {
        while (start < out.size() && std::isspace(static_cast<unsigned char>(out[start]))) ++start;
        std::size_t end = start;
        while (end < out.size() && !std::isspace(static_cast<unsigned char>(out[end]))) ++end;
        if (end > start) joined += (joined.empty() ? "" : " ") + std::string(out, start, end - start);
        start = end;
    }
    return joined;
}

// One verse of a SWORD module as mod2imp gives it, under the module's own book name.
struct NamedModuleVerse {
    std::string book;  // "Genesis", "I Samuel", "Prayer of Manasses"
    std::uint32_t chapter;
    std::string label;
    std::string text;
};

// Every verse entry (chapter and verse above 0) of a module, in module order, as plain text.
inline std::vector<NamedModuleVerse> read_module_verses(const std::string& module) {
    // The deleter closes the pipe on leaving the function and is not called for a null pointer. If
    // popen fails, the loop below does not run and the result is an empty list. The module name
    // becomes part of a shell command, so it must be a plain name.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("mod2imp " + module + " 2>/dev/null").c_str(), "r"), pclose);
    std::string dump;
    char buffer[65536];
    for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) dump.append(buffer, n);
    std::vector<NamedModuleVerse> verses;
    for (std::size_t at = dump.find("$$$"); at != std::string::npos;) {
        const std::size_t line_end = dump.find('\n', at);
        const std::string key = dump.substr(at + 3, line_end - at - 3);
        // An entry begins with $$$ at the start of a line, so the search includes the line break
        // before it; $$$ in the middle of a line stays in the body.
        const std::size_t next = dump.find("\n$$$", line_end);
        const std::string body = dump.substr(line_end + 1, (next == std::string::npos ? dump.size() : next) - line_end - 1);
        at = next == std::string::npos ? next : next + 1;
        // Searching from the end copes with book names that contain spaces: "I Samuel 3:4" splits
        // into "I Samuel", chapter 3 and label "4". Keys without this shape are skipped.
        const std::size_t space = key.rfind(' '), colon = key.rfind(':');
        if (space == std::string::npos || colon == std::string::npos || colon < space) continue;
        const auto chapter = static_cast<std::uint32_t>(std::stoul(key.substr(space + 1, colon - space - 1)));
        const std::string label = key.substr(colon + 1);
        if (chapter == 0 || label == "0") continue;
        verses.push_back({key.substr(0, space), chapter, label, plain_text(body)});
    }
    return verses;
}

// The book number is not looked up but counted from changes of the book name. It is the canonical
// place only as long as the module lists its books in canonical order with the verses of each book
// together.
inline std::vector<ModuleVerse> read_kjv_module() {
    std::vector<ModuleVerse> verses;
    std::string last_book;
    std::size_t book = 0;
    for (NamedModuleVerse& verse : read_module_verses("engKJV2006eb")) {
        if (verse.book != last_book) {
            // The first name seen must not raise the number, so that the first book stays at 0.
            if (!last_book.empty()) ++book;
            last_book = verse.book;
        }
        verses.push_back({book, verse.chapter, std::move(verse.label), std::move(verse.text)});
    }
    return verses;
}

// UTF-8 to windows-1252 for the few letters the KJV text holds beyond ASCII.
inline std::string to_windows_1252(const std::string& text) {
    static const std::vector<std::pair<std::string, char>> letters = {
        {"\u00B6", '\xB6'}, {"\u2019", '\x92'}, {"\u00E6", '\xE6'}, {"\u00C6", '\xC6'}, {"\u2014", '\x97'}};
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            out += text[at++];
            continue;
        }
        bool found = false;
        for (const auto& [utf8, byte] : letters)
            if (text.compare(at, utf8.size(), utf8) == 0) {
                out += byte, at += utf8.size(), found = true;
                break;
            }
        // An unlisted letter stops the run instead of being replaced, since a substitute would
        // silently change the verse text that the pages carry.
        if (!found) throw std::runtime_error("no windows-1252 form for the text at " + text.substr(at, 8));
    }
    return out;
}

// Going character by character keeps the ampersands written here from being escaped again. Quotes
// stay as they are, so the result fits element text but not attribute values.
inline std::string escape_html(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else out += c;
    }
    return out;
}

// One publisher page per chapter: a heading, the chapter links, then the verses in textBody.
// In windows-1252 the folders and files are named B01/C001.htm, as some editions name them.
inline std::vector<std::pair<std::string, std::string>> kjv_pages(const std::vector<ModuleVerse>& verses, bool windows_1252) {
    // The key orders the pages by book and then by chapter number, so chapter 10 follows chapter
    // 9.
    std::map<std::pair<std::size_t, std::uint32_t>, std::string> bodies;
    std::map<std::size_t, std::uint32_t> chapters;
    for (const ModuleVerse& v : verses) {
        bodies[{v.book, v.chapter}] += "<span class=\"verse\" id=\"" + v.label + "\">" + v.label + "</span> " + escape_html(v.text) + "<br />\n";
        // The highest chapter of a book is known only after all verses have been read, which is
        // why the links are built in a second loop.
        chapters[v.book] = std::max(chapters[v.book], v.chapter);
    }
    const auto file_name = [&](std::uint32_t chapter) {
        char name[16];
        // The three digits are a minimum width: chapter 1 gives C001.htm and chapter 119 gives
        // C119.htm. The buffer just holds the longest case, a C, ten digits, ".htm" and the final
        // zero.
        std::snprintf(name, sizeof name, windows_1252 ? "C%03u.htm" : "%u.htm", chapter);
        return std::string(name);
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& [key, body] : bodies) {
        const auto [book, chapter] = key;
        std::string links;
        for (std::uint32_t c = 1; c <= chapters[book]; ++c) links += "<a href=\"" + file_name(c) + "\">" + std::to_string(c) + "</a> ";
        char folder[16];
        // Folders count from 1 while the book number counts from 0, so book 0 goes into B01 or 01.
        std::snprintf(folder, sizeof folder, windows_1252 ? "B%02zu" : "%02zu", book + 1);
        // The paragraph sign in the heading puts a non-ASCII character on each page. Even a
        // chapter of plain ASCII text therefore differs between the encodings: C2 B6 in UTF-8, B6
        // in windows-1252.
        const std::string html = std::string("<!DOCTYPE html><html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=") +
                                 (windows_1252 ? "windows-1252" : "utf-8") + "\"><title>KJV</title></head><body><h1>Chapter " +
                                 std::to_string(chapter) + " \u00B6</h1><p class=\"nav\">" + links +
                                 "</p><div id=\"textBody\"><p>" + body + "</p></div></body></html>";
        // The same flag selects the declared charset and the conversion; if they parted, the page
        // would declare an encoding its bytes do not use.
        items.push_back({std::string("kj/") + folder + "/" + file_name(chapter), windows_1252 ? to_windows_1252(html) : html});
    }
    return items;
}

inline json::Value kjv_book(std::uint32_t number, const std::string& code, const std::string& name, const std::string& url) {
    return json::Value::object({{"number", json::Value::from_uint(number)},
                                {"code", json::Value::from_string(code)},
                                {"name", json::Value::from_string(name)},
                                {"sourceUrl", json::Value::from_string(url)}});
}

inline std::map<std::string, json::Value> kjv_book_list(std::size_t books, bool windows_1252) {
    std::vector<json::Value> list;
    for (std::size_t k = 0; k < books; ++k) {
        // The codes are three letters long and start four characters apart, so k = 1 reads from
        // offset 4. A count beyond the end of the list makes substr throw.
        const std::string code(CANONICAL_BOOK_CODES.substr(k * 4, 3));
        char url[96];
        // These addresses must match the folder and file names from kjv_pages, including the count
        // from 1, as each points to the page of a book's first chapter.
        std::snprintf(url, sizeof url, windows_1252 ? "https://publisher.example/kj/B%02zu/C001.htm" : "https://publisher.example/kj/%02zu/1.htm", k + 1);
        list.push_back(kjv_book(static_cast<std::uint32_t>(k + 1), code, code + " book", url));
    }
    return {{"books", json::Value::array(std::move(list))}};
}

}  // namespace eluvora::publisher_testing
