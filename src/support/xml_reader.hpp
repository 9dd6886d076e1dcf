// A small XML pull reader over text in memory, for formats that must see every lexical event:
// each entity and character reference in text arrives as its own event (not merged into the
// text around it), and the XML declaration, comments, processing instructions and a document
// type declaration are reported rather than swallowed. It checks what a tokenizer can
// (markup syntax, names, characters, attributes, matching end tags) and leaves document-level
// rules (one root element, no text outside it, elements still open at the end) to its caller.
//
// Why not expat or libxml2's reader: both substitute the predefined entities and character
// references into the text around them, so a format that must keep "&amp;" or "&#160;" apart
// from its neighbours (USX verse text) cannot see where they stood.
//
//   event                    name               text                  attributes
//   StartTag  <a x="1">      element name       -                     decoded, in order
//   EmptyElement <a/>        element name       -                     decoded, in order
//   EndTag    </a >          element name       -                     -
//   Text                     -                  run of character data, line ends normalised
//   CData     <![CDATA[..]]> -                  contents, line ends normalised
//   Reference &amp; &#160;   "amp", "#160"      -                     -
//   Comment, Declaration (<?xml ...?> at the very start), ProcessingInstruction, Doctype
//   End                      end of input (elements may still be open)
//
// Views in an event stay valid until the next call to next(). A UTF-8 byte-order mark at the
// start is skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace eluvora::xml {

enum class EventKind {
    StartTag,
    EndTag,
    EmptyElement,
    Text,
    CData,
    Comment,
    Declaration,
    ProcessingInstruction,
    Doctype,
    Reference,
    End,
};

struct Attribute {
    std::string_view name;
    std::string value;  // normalised (tab, line feed, carriage return → space) with references resolved
};

struct Event {
    EventKind kind = EventKind::End;
    std::string_view name;  // element name, reference name (between "&" and ";"), or PI target
    std::string_view text;  // Text and CData contents
    std::span<const Attribute> attributes;  // StartTag and EmptyElement
};

// The most attributes one tag may carry. Real documents give an element a handful; the bound
// keeps one tag's cost small whatever the input (its attributes are read before the caller
// sees the tag, so a caller's own event budget cannot stop a tag that never ends).
inline constexpr std::size_t MAX_ATTRIBUTES = 256;

// Syntax: malformed markup, bad characters, mismatched or unexpected end tags, an unclosed
// reference. Attribute: a malformed attribute, an attribute given twice, more than
// MAX_ATTRIBUTES on one tag, or a bad reference inside an attribute value.
enum class ErrorKind { Syntax, Attribute };

struct Error {
    ErrorKind kind = ErrorKind::Syntax;
    std::string description;  // ends with " at line L column C"
};

class Reader {
public:
    explicit Reader(std::string_view text);

    // Reads the next event into event; false on an error (see error()). After End or an
    // error, further calls repeat it.
    bool next(Event& event);
    const Error& error() const { return m_error; }

    // Elements open in the reader's own bookkeeping.
    std::size_t depth() const { return m_open.size(); }
    // " at line L column C" for the start of the last event read.
    std::string location() const;

private:
    bool fail(ErrorKind kind, std::string message, std::size_t at);
    std::string location_of(std::size_t at) const;
    bool read_markup(Event& event);
    bool read_text(Event& event);
    bool read_reference(Event& event);
    bool read_start_tag(Event& event);
    bool read_end_tag(Event& event);
    bool read_comment(Event& event);
    bool read_cdata(Event& event);
    bool read_doctype(Event& event);
    bool read_processing_instruction(Event& event);
    bool read_declaration(std::size_t start, std::size_t end);
    bool read_attributes(std::size_t tag_start, std::size_t from, std::size_t to);
    bool check_characters(std::size_t from, std::size_t to);
    std::size_t scan_name(std::size_t at) const;
    std::string_view normalise_line_ends(std::string_view raw);

    std::string_view m_text;
    std::size_t m_pos = 0;
    std::size_t m_event_start = 0;
    bool m_at_start = true;
    bool m_done = false;
    bool m_failed = false;
    Error m_error;
    std::vector<std::string_view> m_open;
    std::vector<Attribute> m_attributes;
    std::size_t m_attribute_count = 0;
    // Names of the tag being read, filled only once it has more than LINEAR_NAME_CHECK.
    static constexpr std::size_t LINEAR_NAME_CHECK = 8;
    std::unordered_set<std::string_view> m_attribute_names;
    std::string m_buffer;
};

// The code point a character reference name ("#160", "#xA0") stands for, or 0 with a
// description in error when it is malformed: a sign, a bad digit, zero, a surrogate or a value
// beyond U+10FFFF. Hexadecimal takes a lower-case "x" only.
char32_t resolve_character_reference(std::string_view name, std::string& error);

}  // namespace eluvora::xml
