// Publisher chapter pages: decoding, parsing on gumbo and the verse walk. See the header for
// why gumbo runs with an arena and without error records, and why every walk is iterative.
#include "translations/publisher_pages.hpp"

#include "downloads/url.hpp"
#include "support/unicode.hpp"

#include <gumbo.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <csetjmp>
#include <cstring>

namespace eluvora::scripture {

namespace {

// One accepted spelling of an encoding and the name the decoders know it by. encoding_for_label
// compares label with lowercased input, so an entry with a capital letter could never match.
struct CharsetLabel {
    std::string_view label;
    std::string_view name;
};
// The upper half of a one-byte encoding. Bytes below 0x80 are ASCII in decode_single_byte and need
// no entry, so a byte b is looked up at high[b - 0x80]; 0x92 is at index 0x12.
struct SingleByteCharset {
    std::string_view name;
    std::array<char16_t, 128> high;  // bytes 0x80 to 0xFF; 0xFFFF where the byte is undefined
};
#include "publisher_charsets.inc"

constexpr std::string_view invalid_characters = "The publisher text contains invalid characters.";
// How much of a page decode_publisher_page parses when it looks for a declared encoding.
constexpr std::size_t sniff_bytes = 8192;
// Must equal the filler used in SingleByteCharset::high, since decode_single_byte refuses a page
// on meeting it.
constexpr char16_t undefined_byte = 0xFFFF;

}  // namespace

// Gumbo's allocations come from large blocks that are released together with the document;
// its frees do nothing. Growing vectors leave their old buffers behind, which at most doubles
// the memory a tree needs. Past its limit the arena jumps back out of gumbo (a C library
// whose state lives wholly in the arena), which is how a page that makes the parser clone
// formatting elements without end is stopped.
struct HtmlDocument::Arena {
    // The least a block holds. A larger request gets a block of exactly its own size.
    static constexpr std::size_t block_size = 1 << 20;
    // Compared with the summed lengths of the blocks, not with the bytes handed out, so the unused
    // tail of a block counts too.
    static constexpr std::size_t limit = 512u << 20;
    std::vector<std::unique_ptr<std::byte[]>> blocks;
    // The first free byte of the newest block; left counts the bytes from here to that block's
    // end.
    std::byte* next = nullptr;
    std::size_t left = 0;
    std::size_t used = 0;
    // Filled by parse_in_arena before gumbo runs. It is valid only while that frame is active, so
    // allocate must not be called once the parse has returned.
    std::jmp_buf exhausted;

    void* allocate(std::size_t size) {
        // Rounds up to a multiple of 16, so that every returned address stays aligned for any
        // ordinary C type: 20 becomes 32, and 32 stays 32.
        size = (size + 15) & ~std::size_t{15};
        if (size > left) {
            const std::size_t length = std::max(size, block_size);
            // Tested before the block is made, so the limit is never passed. No object with a
            // destructor is alive in this frame at the jump, and the blocks made so far stay owned
            // by the arena.
            if (used + length > limit) std::longjmp(exhausted, 1);
            blocks.push_back(std::make_unique_for_overwrite<std::byte[]>(length));
            used += length;
            // Whatever was left of the previous block is given up; earlier pointers into it stay
            // valid because blocks are only released with the arena.
            next = blocks.back().get();
            left = length;
        }
        void* out = next;
        next += size;
        left -= size;
        return out;
    }
};

namespace {

// The C signature gumbo expects; the first argument is options.userdata, which parse sets to the
// arena.
void* arena_allocate(void* arena, std::size_t size) { return static_cast<HtmlDocument::Arena*>(arena)->allocate(size); }
void arena_free(void*, void*) {}

// No C++ object lives in this frame, so the arena's jump back into it skips no destructor.
GumboOutput* parse_in_arena(const GumboOptions* options, const char* text, std::size_t length, HtmlDocument::Arena* arena) {
    // setjmp returns 0 on the direct call and 1 when allocate jumps back, so a null result means
    // that the arena ran out.
    if (setjmp(arena->exhausted) != 0) return nullptr;
    return gumbo_parse_with_options(options, text, length);
}

// The start tags a text can hold at most (every "<" before an ASCII letter).
std::size_t count_start_tags(std::string_view text) {
    std::size_t count = 0;
    // A "<" as the last character cannot open a tag and ends the loop. Text such as "a<b" is
    // counted as well, so the result can be too high but not too low.
    for (std::size_t at = text.find('<'); at != std::string_view::npos && at + 1 < text.size(); at = text.find('<', at + 1)) {
        const char c = text[at + 1];
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ++count;
    }
    return count;
}

}  // namespace

// Returns a document without a tree, whose root() is null, when the text has too many tags or the
// arena runs out. Callers have to test root() before walking. The text and attribute values that
// the code here reads are gumbo's own copies in the arena, so they do not depend on the input.
HtmlDocument HtmlDocument::parse(std::string_view text) {
    HtmlDocument document;
    // gumbo looks up open elements by scanning its stack, so that a page nested n deep costs
    // n * n steps; a bound on the elements keeps that within a second.
    if (count_start_tags(text) > max_start_tags) return document;
    // Held by pointer, so the arena and every node in it keep their addresses when the document is
    // moved.
    document.m_arena = std::make_unique<Arena>();
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = arena_allocate;
    options.deallocator = arena_free;
    options.userdata = document.m_arena.get();
    options.max_errors = 0;
    document.m_output = parse_in_arena(&options, text.data(), text.size(), document.m_arena.get());
    // The half-built tree is unreachable after the jump, so its blocks are released at once.
    if (!document.m_output) document.m_arena.reset();
    return document;
}

// The moves and the destructor are defined here, where Arena is a complete type, because
// destroying the pointer to it needs that.
HtmlDocument::HtmlDocument(HtmlDocument&&) noexcept = default;
HtmlDocument& HtmlDocument::operator=(HtmlDocument&&) noexcept = default;
// The output lives in the arena; gumbo_destroy_output is never called (it recurses).
HtmlDocument::~HtmlDocument() = default;

const GumboNode* HtmlDocument::root() const { return m_output ? m_output->document : nullptr; }

namespace {

// ---- Small pieces of text ----

bool is_label_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

bool is_label(std::string_view text) {
    // Accepts "12", "12a" and "3-4"; refuses "5." and an empty text.
    return !text.empty() && text.size() <= 30 && std::all_of(text.begin(), text.end(), is_label_character);
}

// Digits with one optional leading "+", within 32 bits.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is:
        // 4294967295 passes and 4294967296 is refused.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// The words of a text, split at Unicode white space.
std::vector<std::string_view> words_of(std::string_view text) {
    // The words are views into the text, which must outlive them.
    std::vector<std::string_view> words;
    // start is the first byte of the word being read, or npos between words. Runs of white space
    // therefore give no empty words.
    std::size_t at = 0, start = std::string_view::npos;
    while (at < text.size()) {
        std::size_t length = 1;
        const char32_t c = unicode::decode_at(text, at, length);
        if (unicode::is_white_space(c)) {
            if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = at;
        }
        at += length;
    }
    // A word that runs to the end of the text has no white space after it to close it.
    if (start != std::string_view::npos) words.push_back(text.substr(start));
    return words;
}

// Trims the text and turns each run of white space into one space. Verse texts pass through here,
// so the walk may add spare spaces and line feeds freely.
std::string join_words(std::string_view text) {
    std::string out;
    for (std::string_view word : words_of(text)) {
        if (!out.empty()) out += ' ';
        out += word;
    }
    return out;
}

// ---- Decoding ----

bool is_valid_utf8(std::string_view bytes) {
    char32_t scalar;
    for (std::size_t at = 0; at < bytes.size();) {
        // A length of 0 is the decoder's sign for an ill-formed sequence.
        const std::size_t length = unicode::decode_utf8(bytes, at, scalar);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string strip_leading_bom(std::string text) {
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    // Removes repeated marks too. The position never passes the end of the text, so compare cannot
    // throw.
    std::size_t at = 0;
    while (text.compare(at, bom.size(), bom) == 0) at += bom.size();
    return text.erase(0, at);
}

// Null means that the name is not a one-byte encoding, and decode_publisher_page then goes on to
// ICU. Names are compared exactly, capitals included.
const SingleByteCharset* single_byte_charset(std::string_view name) {
    for (const SingleByteCharset& charset : single_byte_charsets)
        if (charset.name == name) return &charset;
    return nullptr;
}

// Bytes of an ill-formed UTF-8 sequence starting at `at` (the standard's maximal subpart), or
// 0 when the text ends inside a sequence that could still have been well formed.
std::size_t invalid_utf8_length(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[at + k]); };
    const unsigned char lead = byte(0);
    std::size_t length;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    else return 1;
    // Only the second byte has narrower ranges: after E0 and F0 they exclude overlong forms, after
    // ED the surrogates, and after F4 values above U+10FFFF.
    unsigned low = 0x80, high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    else if (lead == 0xED) high = 0x9F;
    else if (lead == 0xF0) low = 0x90;
    else if (lead == 0xF4) high = 0x8F;
    for (std::size_t k = 1; k < length; ++k) {
        if (at + k >= bytes.size()) return 0;
        // The bytes before this one were acceptable and form the ill-formed part: for E2 82 41 the
        // result is 2, and the 41 is left to be read by itself.
        if (byte(k) < low || byte(k) > high) return k;
        // From the third byte on, the full continuation range applies.
        low = 0x80, high = 0xBF;
    }
    return length;  // not reached for a sequence decode_utf8 refused
}

// UTF-8 as publishers write it: a lone byte among the windows-1252 punctuation and signs that
// their editors leave in otherwise UTF-8 pages is read as that character; anything else that
// is ill formed refuses the page.
Result<std::string> decode_lenient_utf8(std::string_view bytes) {
    static constexpr unsigned char stray[] = {0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0xA0, 0xA9, 0xAE};
    const SingleByteCharset* windows_1252 = single_byte_charset("windows-1252");
    std::string out;
    out.reserve(bytes.size());
    char32_t scalar;
    for (std::size_t at = 0; at < bytes.size();) {
        // Well-formed sequences are copied first, so a byte such as 0xA9 inside a proper character
        // is never taken for a stray one.
        const std::size_t length = unicode::decode_utf8(bytes, at, scalar);
        if (length > 0) {
            out.append(bytes.substr(at, length));
            at += length;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(bytes[at]);
        // A sequence cut off by the end of the page gives 0 and is refused here, as is a lead byte
        // with a wrong successor, because lead bytes are not in the stray list.
        if (invalid_utf8_length(bytes, at) != 1 || std::find(std::begin(stray), std::end(stray), b) == std::end(stray) ||
            windows_1252 == nullptr)
            return fail(std::string(invalid_characters));
        unicode::append_utf8(out, windows_1252->high[b - 0x80]);
        // Exactly one byte is consumed, so several stray bytes in a row are each converted.
        ++at;
    }
    return strip_leading_bom(std::move(out));
}

// Takes the bytes after any byte order mark. An odd length or an unpaired surrogate refuses the
// page; nothing is replaced.
Result<std::string> decode_utf16(std::string_view bytes, bool little_endian) {
    if (bytes.size() % 2 != 0) return fail(std::string(invalid_characters));
    std::string out;
    out.reserve(bytes.size());
    const auto unit = [&](std::size_t at) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
        return little_endian ? (b << 8 | a) : (a << 8 | b);
    };
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        char32_t c = unit(at);
        // A low surrogate is only legal directly after a high one, and that case consumes it
        // below.
        if (c >= 0xDC00 && c <= 0xDFFF) return fail(std::string(invalid_characters));
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (at + 2 >= bytes.size()) return fail(std::string(invalid_characters));
            const char32_t low = unit(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) return fail(std::string(invalid_characters));
            // For example D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            // Skips the low surrogate; the loop's own step then passes the high one.
            at += 2;
        }
        unicode::append_utf8(out, c);
    }
    return out;
}

Result<std::string> decode_single_byte(std::string_view bytes, const SingleByteCharset& charset) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        const char16_t c = charset.high[b - 0x80];
        if (c == undefined_byte) return fail(std::string(invalid_characters));
        unicode::append_utf8(out, c);
    }
    return out;
}

// The multi-byte encodings of the standard, decoded by ICU's converters of the same tables.
const char* icu_converter_name(std::string_view name) {
    // GB18030 contains GBK, so one converter reads both.
    if (name == "GBK" || name == "gb18030") return "GB18030";
    if (name == "Big5") return "Big5-HKSCS";
    if (name == "EUC-JP") return "EUC-JP";
    if (name == "Shift_JIS") return "windows-31j";
    if (name == "EUC-KR") return "windows-949";
    if (name == "ISO-2022-JP") return "ISO-2022-JP";
    return nullptr;
}

Result<std::string> decode_with_icu(std::string_view bytes, const char* converter_name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(converter_name, &status);
    if (U_FAILURE(status)) return fail(std::string(invalid_characters));
    // Stops at the first ill-formed sequence; ICU's default would put in a replacement character
    // and report success.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // No byte sequence of these encodings gives more than two UTF-16 units per byte.
    std::u16string units(bytes.size() * 2 + 16, u'\0');
    const char* source = bytes.data();
    UChar* target = units.data();
    // The flush argument is true because this is the whole input, so a character cut off at the
    // end is reported as an error. If setting the callback failed, the call does nothing and the
    // status still holds that failure.
    ucnv_toUnicode(converter, &target, units.data() + units.size(), &source, bytes.data() + bytes.size(), nullptr, true,
                   &status);
    // Closed before the status is examined, so the converter is released on failure too.
    ucnv_close(converter);
    if (U_FAILURE(status)) return fail(std::string(invalid_characters));
    units.resize(static_cast<std::size_t>(target - units.data()));
    std::string out;
    for (std::size_t at = 0; at < units.size(); ++at) {
        char32_t c = units[at];
        // Joins a surrogate pair into one scalar before encoding; two separate surrogates would
        // not be valid UTF-8.
        if (c >= 0xD800 && c <= 0xDBFF && at + 1 < units.size()) c = 0x10000 + ((c - 0xD800) << 10) + (units[++at] - 0xDC00);
        unicode::append_utf8(out, c);
    }
    return out;
}

bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Ignores surrounding ASCII white space and ASCII case. Nothing means an unknown label, and
// decode_publisher_page then tries the next declaration.
std::optional<std::string_view> encoding_for_label(std::string_view label) {
    while (!label.empty() && is_ascii_white_space(label.front())) label.remove_prefix(1);
    while (!label.empty() && is_ascii_white_space(label.back())) label.remove_suffix(1);
    std::string lower(label);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    for (const CharsetLabel& entry : charset_labels)
        if (entry.label == lower) return entry.name;
    return std::nullopt;
}

// ---- The tree ----

bool is_element(const GumboNode* node) { return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE; }
// Comments are neither text nor elements, so the walks pass over them.
bool is_text(const GumboNode* node) {
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}
// Only for a document or an element: the node's data is a union, and a text node has no children
// member to read.
const GumboVector& children_of(const GumboNode* node) {
    return node->type == GUMBO_NODE_DOCUMENT ? node->v.document.children : node->v.element.children;
}
// The node must have passed is_element, for the same reason as in children_of.
GumboTag tag_of(const GumboNode* node) { return node->v.element.tag; }

// Null means that the attribute is absent.
const char* attribute(const GumboNode* element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element->v.element.attributes, name);
    return found ? found->value : nullptr;
}

// The class list holds this token exactly (no case folding, quirks mode or not).
bool has_class(const GumboNode* element, std::string_view token) {
    const char* value = attribute(element, "class");
    if (!value) return false;
    std::string_view rest(value);
    while (!rest.empty()) {
        std::size_t start = 0;
        while (start < rest.size() && is_ascii_white_space(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && !is_ascii_white_space(rest[end])) ++end;
        // Whole tokens are compared: "verse first" holds "verse", while "verses" does not.
        if (end > start && rest.substr(start, end - start) == token) return true;
        rest.remove_prefix(end);
    }
    return false;
}

// Calls visit(node) for every node below `top` (not `top` itself) in document order. visit
// returns false to leave that node's descendants out.
template <typename F>
void for_each_descendant(const GumboNode* top, F&& visit) {
    std::vector<const GumboNode*> stack;
    const auto push_children = [&](const GumboNode* node) {
        if (node->type != GUMBO_NODE_DOCUMENT && !is_element(node)) return;
        const GumboVector& children = children_of(node);
        // Pushed last to first, so that the first child is popped first and its whole subtree is
        // visited before the second child.
        for (unsigned k = children.length; k-- > 0;) stack.push_back(static_cast<const GumboNode*>(children.data[k]));
    };
    push_children(top);
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        // Returning false does not end the walk: nodes already on the stack are still visited. A
        // search that has its answer must therefore keep returning false.
        if (visit(node)) push_children(node);
    }
}

// Joins the pieces without a separator, so "1<b>2</b>" reads "12".
std::string text_inside(const GumboNode* element) {
    std::string text;
    for_each_descendant(element, [&](const GumboNode* node) {
        if (is_text(node)) text += node->v.text.text;
        return true;
    });
    return text;
}

// The result is in document order and includes matches nested in other matches. The nodes belong
// to the document, which must outlive the list.
std::vector<const GumboNode*> elements_with_tag(const GumboNode* top, GumboTag tag, bool include_top) {
    std::vector<const GumboNode*> found;
    if (include_top && is_element(top) && tag_of(top) == tag) found.push_back(top);
    for_each_descendant(top, [&](const GumboNode* node) {
        if (is_element(node) && tag_of(node) == tag) found.push_back(node);
        return true;
    });
    return found;
}

// ---- The verse walk ----

struct PublisherPageState {
    // The raw text of the open verse; white space is only tidied when the verse is finished.
    std::string text;
    std::vector<PublisherVerse> verses;
    // The label of the open verse, or nothing before the first one. parse_publisher_chapter_page
    // also uses it to tell whether a walk found any verse.
    std::optional<std::string> label;
};

void finish_publisher_verse(PublisherPageState& state) {
    if (state.label) {
        state.verses.push_back({std::move(*state.label), join_words(state.text)});
        // Needed because an optional whose string was moved out still counts as holding a value.
        state.label.reset();
    }
    // Also cleared when no verse is open, which drops line breaks met before the first verse.
    state.text.clear();
}

Status start_publisher_verse(PublisherPageState& state, std::string_view label) {
    // Checked before the open verse is finished, so a refused label leaves the state as it was.
    if (!is_label(label)) return fail("The publisher supplied an invalid verse label.");
    finish_publisher_verse(state);
    state.label = std::string(label);
    return {};
}

const GumboNode* next_sibling(const GumboNode* node) {
    if (!node->parent) return nullptr;
    const GumboVector& siblings = children_of(node->parent);
    const unsigned next = static_cast<unsigned>(node->index_within_parent) + 1;
    // The last child has no next sibling and gives null.
    return next < siblings.length ? static_cast<const GumboNode*>(siblings.data[next]) : nullptr;
}

// A marker reading "12." between verse text, where the text right after it starts with the
// open verse's label, is part of the text (a cross-reference number, not a verse).
bool is_number_in_text(const PublisherPageState& state, const GumboNode* marker, std::string_view text) {
    // For example, with verse 5 open, a marker "12." followed by the text "5 and" is kept as text.
    if (text.size() <= 1 || text.back() != '.' || !state.label) return false;
    const std::string_view number = text.substr(0, text.size() - 1);
    if (number == "+" || number == "-" || !parse_decimal_u32(number)) return false;
    const GumboNode* next = next_sibling(marker);
    // Only a directly following text node counts; an element in between makes this an ordinary
    // marker.
    if (!next || !is_text(next)) return false;
    const auto words = words_of(next->v.text.text);
    return !words.empty() && words.front() == *state.label;
}

Status walk_marker(PublisherPageState& state, const GumboNode* marker) {
    const std::string text(unicode::trim(text_inside(marker)));
    // With an id, the visible text still wins if it is a usable label: text "5" gives "5", but
    // "5." falls back to the id. The text is not tested as a number inside a verse in this case.
    if (const char* id = attribute(marker, "id")) return start_publisher_verse(state, is_label(text) ? std::string_view(text) : id);
    if (text.empty()) return fail("The publisher verse label is missing.");
    if (is_number_in_text(state, marker, text)) {
        // The spaces keep the number from running into the words on either side.
        state.text += ' ';
        state.text += text;
        state.text += ' ';
        return {};
    }
    // A number such as "12." that is not part of the text ends here, because a full stop is not a
    // label character.
    if (!is_label(text)) return fail("The publisher verse label is missing.");
    return start_publisher_verse(state, text);
}

bool is_skipped(GumboTag tag) {
    return tag == GUMBO_TAG_H1 || tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3 || tag == GUMBO_TAG_H4 ||
           tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_SCRIPT;
}

// Reads one element into the state, which carries over between calls, so a verse may continue from
// one paragraph into the next. The element itself is handled like its descendants.
Status walk_publisher_element(PublisherPageState& state, const GumboNode* element) {
    std::vector<const GumboNode*> stack{element};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (is_text(node)) {
            if (!state.label) {
                // White space ahead of the first verse must not open one.
                if (unicode::trim(node->v.text.text).empty()) continue;
                // Text without a marker before it belongs to verse 1, as on pages that do not mark
                // their first verse.
                if (auto started = start_publisher_verse(state, "1"); !started) return started;
            }
            state.text += node->v.text.text;
            continue;
        }
        if (!is_element(node) || is_skipped(tag_of(node))) continue;
        if (has_class(node, "verse")) {
            if (auto read = walk_marker(state, node); !read) return read;
            // The marker's children are not pushed, so its number does not enter the verse text a
            // second time.
            continue;
        }
        // Keeps the words on both sides apart: "a<br>b" ends up as "a b".
        if (tag_of(node) == GUMBO_TAG_BR) state.text += '\n';
        const GumboVector& children = node->v.element.children;
        for (unsigned k = children.length; k-- > 0;) stack.push_back(static_cast<const GumboNode*>(children.data[k]));
    }
    return {};
}

bool has_verse_span(const GumboNode* element) {
    bool found = false;
    for_each_descendant(element, [&](const GumboNode* node) {
        // Nodes still on the stack are dismissed quickly once the answer is known.
        if (found) return false;
        if (is_element(node) && tag_of(node) == GUMBO_TAG_SPAN && has_class(node, "verse")) found = true;
        return !found;
    });
    return found;
}

const GumboNode* find_text_body(const GumboNode* root) {
    const GumboNode* found = nullptr;
    for_each_descendant(root, [&](const GumboNode* node) {
        // Keeps the first match in document order and lets the rest of the stack drain.
        if (found) return false;
        if (is_element(node)) {
            const char* id = attribute(node, "id");
            if (id && std::strcmp(id, "textBody") == 0) found = node;
        }
        return !found;
    });
    return found;
}

}  // namespace

std::optional<std::uint32_t> parse_chapter_page_number(std::string_view text) {
    // Without a "#", find gives npos and the whole text is kept.
    text = text.substr(0, text.find('#'));
    if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos) text.remove_prefix(slash + 1);
    // The test is case-sensitive, and a text with a query after the name fails it.
    if (!text.ends_with(".htm")) return std::nullopt;
    text.remove_suffix(4);
    while (!text.empty() && text.front() == 'C') text.remove_prefix(1);
    // For example "a/C012.htm#v3" has become "012" by now and gives 12; "index.htm" is refused
    // because it has other letters.
    const auto number = parse_decimal_u32(text);
    if (!number || *number < 1 || *number > 200) return std::nullopt;
    return number;
}

Result<std::string> decode_publisher_page(std::string_view bytes) {
    // Bytes that are valid UTF-8 are taken as such whatever the page declares. Everything below
    // handles only pages that are not.
    if (is_valid_utf8(bytes)) return strip_leading_bom(std::string(bytes));
    std::optional<std::string> encoding;
    // A byte order mark decides before any declaration in the page is considered.
    if (bytes.starts_with("\xEF\xBB\xBF")) encoding = "UTF-8";
    else if (bytes.starts_with("\xFF\xFE")) encoding = "UTF-16LE";
    else if (bytes.starts_with("\xFE\xFF")) encoding = "UTF-16BE";
    else {
        // The declarations are read from the page's start only, decoded leniently.
        std::string head;
        unicode::for_each_scalar(bytes.substr(0, sniff_bytes), [&](char32_t c, std::string_view) { unicode::append_utf8(head, c); });
        const HtmlDocument document = HtmlDocument::parse(head);
        // A start too complex to parse counts as one without declarations.
        const auto metas = document.root() ? elements_with_tag(document.root(), GUMBO_TAG_META, false)
                                           : std::vector<const GumboNode*>{};
        for (const GumboNode* meta : metas) {
            std::string_view value;
            if (const char* charset = attribute(meta, "charset")) {
                value = charset;
            } else if (const char* content = attribute(meta, "content")) {
                value = content;
                // Matched exactly as written, in lower case and without a space before the equals
                // sign; a content value without it belongs to some other meta element.
                const std::size_t at = value.find("charset=");
                if (at == std::string_view::npos) continue;
                // Eight is the length of "charset=".
                value.remove_prefix(at + 8);
            } else {
                continue;
            }
            value = unicode::trim(value);
            std::size_t end = 0;
            // Ends the label at white space, a quote or a semicolon, so "utf-8; x" gives "utf-8".
            while (end < value.size()) {
                std::size_t length = 1;
                const char32_t c = unicode::decode_at(value, end, length);
                if (unicode::is_white_space(c) || c == '"' || c == '\'' || c == ';') break;
                end += length;
            }
            value = value.substr(0, end);
            if (value.empty()) continue;
            // An unknown label does not end the search; the first known one does.
            if (auto name = encoding_for_label(value)) {
                encoding = std::string(*name);
                break;
            }
        }
    }
    // The fallback when neither a mark nor a known declaration was found.
    const std::string name = encoding.value_or("windows-1252");
    if (name == "UTF-8") return decode_lenient_utf8(bytes);
    if (name == "UTF-16LE" || name == "UTF-16BE") {
        // A mark in the bytes overrules the declared byte order, and is cut off so that it does
        // not become part of the text.
        if (bytes.starts_with("\xFF\xFE")) return decode_utf16(bytes.substr(2), true);
        if (bytes.starts_with("\xFE\xFF")) return decode_utf16(bytes.substr(2), false);
        return decode_utf16(bytes, name == "UTF-16LE");
    }
    if (const SingleByteCharset* charset = single_byte_charset(name)) return decode_single_byte(bytes, *charset);
    if (const char* converter = icu_converter_name(name)) return decode_with_icu(bytes, converter);
    // Any other name is handed to ICU as it stands; one that it cannot open is refused as invalid
    // characters.
    return decode_with_icu(bytes, name.c_str());
}

Result<std::vector<PublisherVerse>> parse_publisher_chapter_page(const HtmlDocument& document) {
    PublisherPageState state;
    const GumboNode* root = document.root();
    // The tree is missing when HtmlDocument::parse gave up on its limits.
    if (!root) return fail("The publisher page is too complex to read.");
    if (const GumboNode* body = find_text_body(root)) {
        // The text body may itself be a paragraph, so it is included in the search.
        for (const GumboNode* p : elements_with_tag(body, GUMBO_TAG_P, true))
            if (auto walked = walk_publisher_element(state, p); !walked) return std::move(walked).take_error();
        // No label means that the paragraphs held neither a marker nor visible text, so the whole
        // body is read instead. Doing this after a verse was found would read the paragraphs
        // twice.
        if (!state.label)
            if (auto walked = walk_publisher_element(state, body); !walked) return std::move(walked).take_error();
    } else {
        // Without a text body only paragraphs with a verse marker are read; otherwise any other
        // paragraph on the page, such as a menu, would be taken for verse 1.
        for (const GumboNode* p : elements_with_tag(root, GUMBO_TAG_P, false))
            if (has_verse_span(p))
                if (auto walked = walk_publisher_element(state, p); !walked) return std::move(walked).take_error();
        if (!state.label) return fail("The publisher page has no Bible text.");
    }
    // The last verse has no following marker to close it.
    finish_publisher_verse(state);
    // Single empty verses are kept; only a chapter in which every verse is empty is refused.
    const bool any_text = std::any_of(state.verses.begin(), state.verses.end(), [](const PublisherVerse& v) { return !v.text.empty(); });
    if (!any_text) return fail("The publisher chapter is empty.");
    return std::move(state.verses);
}

Result<std::map<std::uint32_t, std::string>> collect_chapter_page_links(const HtmlDocument& document,
                                                                        std::string_view base_url) {
    const auto base = downloads::parse_url(base_url);
    // A URL with an opaque path has no folder that links could be compared with.
    if (!base || base->opaque_path) return fail("Invalid publisher page URL.");
    const std::string base_path = base->path_text();
    const std::size_t base_slash = base_path.rfind('/');
    if (base_slash == std::string::npos) return fail("Invalid publisher page URL.");
    // A view into base_path, which must stay unchanged while the links are compared.
    const std::string_view base_folder = std::string_view(base_path).substr(0, base_slash);

    std::map<std::uint32_t, std::string> links;
    const GumboNode* root = document.root();
    if (root) {
        for (const GumboNode* link : elements_with_tag(root, GUMBO_TAG_A, false)) {
            const char* href = attribute(link, "href");
            if (!href) continue;
            // Relative links are resolved against the page's own URL.
            auto target = downloads::parse_url(href, &*base);
            if (!target || target->host != base->host || target->scheme != "https" || target->opaque_path) continue;
            const std::string path = target->path_text();
            const std::size_t slash = path.rfind('/');
            // The folder must be the same one, not a folder below it.
            if (slash == std::string::npos || std::string_view(path).substr(0, slash) != base_folder) continue;
            const auto chapter = parse_chapter_page_number(path);
            if (!chapter) continue;
            const std::string text = text_inside(link);
            const auto words = words_of(text);
            if (words.empty()) continue;
            // The last word of the link text must agree with the file name: "Chapter 3" fits
            // C03.htm, while "Next" pointing there is passed over.
            const auto number = parse_decimal_u32(words.back());
            if (!number || *number != *chapter) continue;
            // Links to different places in one chapter thus give the same URL.
            target->fragment.reset();
            // A later link to the same chapter replaces an earlier one.
            links[*chapter] = target->serialize();
        }
    }
    // Added last, so for its own chapter the page's URL as given replaces any link. It is added
    // even when the document has no tree.
    if (const auto own = parse_chapter_page_number(base_path)) links[*own] = std::string(base_url);
    return links;
}

}  // namespace eluvora::scripture
