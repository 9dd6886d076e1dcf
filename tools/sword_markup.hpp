// The text of SWORD module markup, shared by the build's study generators (the Strong's study
// package and the content host's commentary packages).
//
// The texts keep the modules' words and only lose their markup:
//   - tags are dropped and their words kept (emphasis, references, words, titles, lists);
//   - a paragraph, line break, title, list item, poetry line or table row ends a line;
//   - entities are decoded, and blanks collapse to one within a line;
//   - the Strong's dictionaries' editorial braces are read as the dictionaries use them: a word
//     in braces is one item of a list, in Strong's print followed by a comma ("{angels} X
//     {exceeding} God" is Strong's "angels, X exceeding, God"; "({-dess} {-ly})" is "(-dess,
//     -ly),"), so a braced word becomes the word and its comma, after any closing brackets.
// SWORD's own plain rendering (mod2imp -s, diatheke -f plain) shows emphasis as "* word *",
// which reads as stray asterisks in the program; the emphasised words are kept as words here.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace sword_markup {

inline void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/** The named and numeric character references of XML, decoded; anything else is kept. */
inline std::string decode_entities(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos || end - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        static constexpr std::pair<std::string_view, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [entity, c] : named)
            if (name == entity) out += c, done = true;
        if (!done && name.size() > 1 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            std::uint32_t code = 0;
            bool digits = name.size() > (hex ? 2u : 1u);
            for (char c : name.substr(hex ? 2 : 1)) {
                const int value = c >= '0' && c <= '9' ? c - '0'
                                  : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                  : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                : -1;
                if (value < 0 || code > 0x10FFFF) digits = false;
                if (value < 0) break;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
            }
            if (digits && code > 0 && code <= 0x10FFFF) append_utf8(out, code), done = true;
        }
        if (!done) {
            out += '&';
            continue;
        }
        i = end;
    }
    return out;
}

/** Blanks collapsed to one within each line; lines trimmed; empty lines dropped. */
inline std::string tidy_lines(std::string_view text) {
    std::string out;
    bool blank = false, line_break = false;
    for (char c : text) {
        if (c == '\n') {
            line_break = !out.empty();
            blank = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            blank = true;
            continue;
        }
        if (line_break) out += '\n';
        else if (blank && !out.empty()) out += ' ';
        line_break = blank = false;
        out += c;
    }
    return out;
}

/** The text of OSIS or TEI markup as the header says. `line_breaks` false makes every line end
 * a blank (the dictionaries' fields are one line each). */
inline std::string markup_text(std::string_view markup, bool line_breaks = true) {
    std::string raw;
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] != '<') {
            // Line breaks of the source are blanks: only the markup ends a line.
            raw += markup[i] == '\n' || markup[i] == '\r' ? ' ' : markup[i];
            continue;
        }
        const std::size_t end = markup.find('>', i);
        if (end == std::string_view::npos) {
            raw += markup.substr(i);
            break;
        }
        const std::string_view tag = markup.substr(i + 1, end - i - 1);
        i = end;
        const bool closing = !tag.empty() && tag[0] == '/';
        std::string_view name = tag.substr(closing ? 1 : 0);
        name = name.substr(0, name.find_first_of(" /\t\n"));
        const bool paragraph = name == "div" && tag.find("type=\"x-p\"") != std::string_view::npos;
        const bool ends_line = paragraph || name == "lb" || name == "p" ||
                               (closing && (name == "title" || name == "item" || name == "l" || name == "row" || name == "lg"));
        if (ends_line) raw += line_breaks ? '\n' : ' ';
        else if (closing && name == "cell") raw += ' ';
    }
    return tidy_lines(decode_entities(raw));
}

/** The Strong's dictionaries' braces as the header says: "{x}" is "x," (after any closing
 * brackets that follow it); a brace without its pair is kept as it stands. */
inline std::string resolve_braces(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
        const std::size_t nested = text[i] == '{' ? text.find('{', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos || nested < close) {
            out += text[i];
            continue;
        }
        out += text.substr(i + 1, close - i - 1);
        i = close;
        while (i + 1 < text.size() && text[i + 1] == ')') out += text[++i];
        out += ',';
        // "{smitten}that" (a blank missing in the source) still reads as two words.
        if (i + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[i + 1]))) out += ' ';
    }
    return out;
}

}  // namespace sword_markup
