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
// which reads as stray asterisks in the program. Here the text stays plain (some commentaries
// hold asterisks of their own, so no marker inside the text could be told from the source's)
// and the emphasis travels beside it: every byte of a `Styled` text carries the emphasis it
// stood in, through every step above, and `emphasis_spans` turns that into stretches of the
// final text.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/** A text with the emphasis of each of its bytes (0, or ITALIC and BOLD or-ed together). */
struct Styled {
    std::string text;
    std::vector<std::uint8_t> style;

    void append(char c, std::uint8_t s) { text += c, style.push_back(s); }
    void append(std::string_view more, std::uint8_t s) {
        text += more;
        style.insert(style.end(), more.size(), s);
    }
    void append(const Styled& more, std::size_t from = 0, std::size_t count = std::string::npos) {
        count = std::min(count, more.text.size() - from);
        text.append(more.text, from, count);
        style.insert(style.end(), more.style.begin() + static_cast<std::ptrdiff_t>(from),
                     more.style.begin() + static_cast<std::ptrdiff_t>(from + count));
    }
    Styled substr(std::size_t from, std::size_t count = std::string::npos) const {
        Styled out;
        out.append(*this, std::min(from, text.size()), count);
        return out;
    }
};

inline constexpr std::uint8_t ITALIC = 1, BOLD = 2;

/** A plain text: no byte emphasised. */
inline Styled unstyled(std::string_view text) {
    Styled out;
    out.append(text, 0);
    return out;
}

/** The named and numeric character references of XML, decoded; anything else is kept. A
 * decoded character takes the emphasis of its '&'. */
inline Styled decode_entities(const Styled& in) {
    const std::string_view text = in.text;
    Styled out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::uint8_t style = in.style[i];
        if (text[i] != '&') {
            out.append(text[i], style);
            continue;
        }
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos || end - i > 10) {
            out.append('&', style);
            continue;
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        static constexpr std::pair<std::string_view, char> named[] = {
            {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        bool done = false;
        for (const auto& [entity, c] : named)
            if (name == entity) out.append(c, style), done = true;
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
            if (digits && code > 0 && code <= 0x10FFFF) {
                std::string bytes;
                append_utf8(bytes, code);
                out.append(bytes, style);
                done = true;
            }
        }
        if (!done) {
            out.append('&', style);
            continue;
        }
        i = end;
    }
    return out;
}

inline std::string decode_entities(std::string_view text) { return decode_entities(unstyled(text)).text; }

/** Blanks collapsed to one within each line; lines trimmed; empty lines dropped. A blank or
 * line break that stays takes the emphasis of the first blank of its run. */
inline Styled tidy_lines(const Styled& in) {
    Styled out;
    bool blank = false, line_break = false;
    std::uint8_t gap = 0;
    for (std::size_t i = 0; i < in.text.size(); ++i) {
        const char c = in.text[i];
        if (c == '\n') {
            if (!line_break && !blank) gap = in.style[i];
            line_break = !out.text.empty();
            blank = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!line_break && !blank) gap = in.style[i];
            blank = true;
            continue;
        }
        if (line_break) out.append('\n', gap);
        else if (blank && !out.text.empty()) out.append(' ', gap);
        line_break = blank = false;
        out.append(c, in.style[i]);
    }
    return out;
}

inline std::string tidy_lines(std::string_view text) { return tidy_lines(unstyled(text)).text; }

/** The value of attribute `name` in a start tag's text, or empty. */
inline std::string_view attribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        const bool starts = at > 0 && (tag[at - 1] == ' ' || tag[at - 1] == '\t' || tag[at - 1] == '\n');
        const std::size_t quote = at + name.size() + 1;
        if (!starts || quote >= tag.size() || tag[at + name.size()] != '=' || (tag[quote] != '"' && tag[quote] != '\''))
            continue;
        const std::size_t end = tag.find(tag[quote], quote + 1);
        if (end == std::string_view::npos) return {};
        return tag.substr(quote + 1, end - quote - 1);
    }
    return {};
}

/** The emphasis a start tag opens, by the markup families SWORD modules use: OSIS
 * <hi type="italic|bold|emphasis">, TEI <hi rend="italic|bold"> and <emph>, ThML and HTML
 * <i> <em> <b> <strong>, GBF <FI> and <FB>. Other highlighting (super- and subscript, small
 * capitals, underline) is not emphasis. */
inline std::uint8_t opened_emphasis(std::string_view name, std::string_view tag) {
    if (name == "hi") {
        std::string_view kind = attribute(tag, "type");
        if (kind.empty()) kind = attribute(tag, "rend");
        return kind == "italic" || kind == "emphasis" ? ITALIC : kind == "bold" ? BOLD : 0;
    }
    if (name == "emph" || name == "i" || name == "em" || name == "FI") return ITALIC;
    if (name == "b" || name == "strong" || name == "FB") return BOLD;
    return 0;
}

/** The text of OSIS, TEI, ThML or GBF markup as the header says, with the emphasis of each
 * byte. `line_breaks` false makes every line end a blank (the dictionaries' fields are one
 * line each). */
inline Styled styled_markup_text(std::string_view markup, bool line_breaks = true) {
    Styled raw;
    // The open emphasis elements by name; GBF closes "FI" with "Fi" and "FB" with "Fb".
    std::vector<std::pair<std::string, std::uint8_t>> open;
    const auto current = [&] {
        std::uint8_t style = 0;
        for (const auto& element : open) style |= element.second;
        return style;
    };
    for (std::size_t i = 0; i < markup.size(); ++i) {
        if (markup[i] != '<') {
            // Line breaks of the source are blanks: only the markup ends a line.
            raw.append(markup[i] == '\n' || markup[i] == '\r' ? ' ' : markup[i], current());
            continue;
        }
        const std::size_t end = markup.find('>', i);
        if (end == std::string_view::npos) {
            raw.append(markup.substr(i), current());
            break;
        }
        const std::string_view tag = markup.substr(i + 1, end - i - 1);
        i = end;
        const bool closing = !tag.empty() && tag[0] == '/';
        const bool empty_element = !tag.empty() && tag.back() == '/';
        std::string_view name = tag.substr(closing ? 1 : 0);
        name = name.substr(0, name.find_first_of(" /\t\n"));
        if (name == "Fi" || name == "Fb") {
            const std::string opener = name == "Fi" ? "FI" : "FB";
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->first == opener) {
                    open.erase(std::next(it).base());
                    break;
                }
        } else if (closing) {
            for (auto it = open.rbegin(); it != open.rend(); ++it)
                if (it->first == name) {
                    open.erase(std::next(it).base());
                    break;
                }
        } else if (!empty_element) {
            // Every element that can hold emphasis is tracked, so that its end tag closes it
            // and no other: <hi type="super"> inside <hi type="bold"> ends only itself.
            if (name == "hi" || opened_emphasis(name, tag)) open.emplace_back(name, opened_emphasis(name, tag));
        }
        const bool paragraph = name == "div" && tag.find("type=\"x-p\"") != std::string_view::npos;
        const bool ends_line = paragraph || name == "lb" || name == "p" ||
                               (closing && (name == "title" || name == "item" || name == "l" || name == "row" || name == "lg"));
        // A break inside an emphasised element stays inside its stretch.
        if (ends_line) raw.append(line_breaks ? '\n' : ' ', current());
        else if (closing && name == "cell") raw.append(' ', current());
    }
    return tidy_lines(decode_entities(raw));
}

inline std::string markup_text(std::string_view markup, bool line_breaks = true) {
    return styled_markup_text(markup, line_breaks).text;
}

/** The Strong's dictionaries' braces as the header says: "{x}" is "x," (after any closing
 * brackets that follow it); a brace without its pair is kept as it stands. The comma takes the
 * emphasis of the closing brace. */
inline Styled resolve_braces(const Styled& in) {
    const std::string_view text = in.text;
    Styled out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
        const std::size_t nested = text[i] == '{' ? text.find('{', i + 1) : std::string_view::npos;
        if (close == std::string_view::npos || nested < close) {
            out.append(text[i], in.style[i]);
            continue;
        }
        out.append(in, i + 1, close - i - 1);
        const std::uint8_t comma = in.style[close];
        i = close;
        while (i + 1 < text.size() && text[i + 1] == ')') ++i, out.append(text[i], in.style[i]);
        out.append(',', comma);
        // "{smitten}that" (a blank missing in the source) still reads as two words.
        if (i + 1 < text.size() && std::isalnum(static_cast<unsigned char>(text[i + 1]))) out.append(' ', 0);
    }
    return out;
}

inline std::string resolve_braces(std::string_view text) { return resolve_braces(unstyled(text)).text; }

/** Blanks trimmed from both ends. */
inline Styled trim(const Styled& in) {
    const std::size_t first = in.text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return in.substr(first, in.text.find_last_not_of(" \t\r\n") - first + 1);
}

/** One emphasised stretch of a text: [from, to) in UTF-16 code units, the unit a web page
 * indexes its strings by, and "italic" or "bold". */
struct Span {
    std::size_t from = 0, to = 0;
    std::string_view style;
    bool operator==(const Span&) const = default;
};

/** The stretches of each emphasis, ordered by start (italic before bold at one start). A
 * stretch never starts or ends on a blank: blanks at its edges are left out. */
inline std::vector<Span> emphasis_spans(const Styled& in) {
    std::vector<std::size_t> unit(in.text.size() + 1, 0);  // the UTF-16 offset of each byte
    std::size_t units = 0;
    for (std::size_t i = 0; i < in.text.size(); ++i) {
        unit[i] = units;
        const auto byte = static_cast<unsigned char>(in.text[i]);
        if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;  // a lead byte starts a character
    }
    unit[in.text.size()] = units;
    const auto blank = [&](std::size_t i) { return in.text[i] == ' ' || in.text[i] == '\n'; };
    std::vector<Span> spans;
    for (const auto& [bit, name] : {std::pair{ITALIC, std::string_view("italic")}, std::pair{BOLD, std::string_view("bold")}}) {
        for (std::size_t i = 0; i < in.text.size();) {
            if (!(in.style[i] & bit) || blank(i)) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < in.text.size() && (in.style[end] & bit)) ++end;
            std::size_t last = end;
            while (last > i && blank(last - 1)) --last;
            spans.push_back({unit[i], unit[last], name});
            i = end;
        }
    }
    std::stable_sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    return spans;
}

}  // namespace sword_markup
