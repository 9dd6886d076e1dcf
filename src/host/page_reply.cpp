// The envelope text the page's bridge receives, kept one byte per character where that is
// cheaper for the web view to carry.
#include "host/hooks.hpp"
#include "host/page_reply.hpp"

#include "support/json.hpp"
#include "support/unicode.hpp"

#include <cstdint>
#include <cstring>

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

std::string error_envelope(std::string_view message) {
    std::string out = "{\"error\":";
    json::write_string(out, message);
    out += '}';
    return out;
}

std::string answer_envelope(Result<std::string> answer) {
    if (!answer.ok()) return error_envelope(answer.error());
    static constexpr std::string_view head = "{\"ok\":";
    std::string& text = answer.value();
    // The answer's own buffer becomes the envelope: its text is moved up by the head's length
    // in place, where building a new string would copy the whole answer once more.
    text.reserve(text.size() + head.size() + 1);
    text.insert(0, head);
    text += '}';
    return std::move(text);
}

std::string page_reply_text(std::string envelope) {
    const std::string_view text(envelope);
    // One pass to count: a text with no byte above ASCII (the usual answer) is returned without
    // a copy, and one that is no JSON text (invalid UTF-8, a raw NUL) reaches the page as it
    // always did.
    std::size_t ascii = 0;
    std::size_t others = 0;
    for (std::size_t at = 0; at < text.size();) {
        // Eight bytes at a time while they are all ASCII and none is NUL: a chapter or a list of
        // highlights is mostly such runs, and a byte-by-byte walk over megabytes shows.
        if (at + 8 <= text.size()) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            constexpr std::uint64_t low = 0x0101010101010101ULL, high = 0x8080808080808080ULL;
            if (((word | ((word - low) & ~word)) & high) == 0) {
                ascii += 8;
                at += 8;
                continue;
            }
        }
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
