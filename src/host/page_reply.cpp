// The envelope text the page's bridge receives, kept one byte per character where that is
// cheaper for the web view to carry.
#include "host/hooks.hpp"

#include "support/unicode.hpp"

namespace eluvora::host {

namespace {

void append_escape(std::string& out, char32_t unit) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u";
    out += hex[(unit >> 12) & 0xF];
    out += hex[(unit >> 8) & 0xF];
    out += hex[(unit >> 4) & 0xF];
    out += hex[unit & 0xF];
}

}  // namespace

std::string page_reply_text(std::string envelope) {
    const std::string_view text(envelope);
    // One pass to count: a text with no byte above ASCII (the usual answer) is returned without
    // a copy, and one that is no JSON text (invalid UTF-8, a raw NUL) reaches the page as it
    // always did.
    std::size_t ascii = 0;
    std::size_t others = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            if (text[at] == '\0') return envelope;
            ++ascii;
            ++at;
            continue;
        }
        char32_t scalar = 0;
        std::size_t length = unicode::decode_utf8(text, at, scalar);
        if (length == 0) return envelope;
        ++others;
        at += length;
    }
    if (others == 0) return envelope;
    // An escape takes six bytes where the two-byte form takes two for every character: escaping
    // pays only while at most one character in eight is beyond ASCII.
    if (others * 8 > ascii + others) return envelope;

    std::string out;
    out.reserve(text.size() + others * 4);
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        out.append(text.data() + run, at - run);
        char32_t scalar = 0;
        at += unicode::decode_utf8(text, at, scalar);
        run = at;
        if (scalar >= 0x10000) {
            scalar -= 0x10000;
            append_escape(out, 0xD800 + (scalar >> 10));
            append_escape(out, 0xDC00 + (scalar & 0x3FF));
        } else {
            append_escape(out, scalar);
        }
    }
    out.append(text.data() + run, text.size() - run);
    return out;
}

}  // namespace eluvora::host
