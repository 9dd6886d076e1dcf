// The XML pull reader: a hand-written tokenizer over text in memory. Each call to next()
// finds one construct at the current position, checks its syntax and its characters, and
// reports it without building anything; names and unchanged text are views into the input.
#include "support/xml_reader.hpp"

#include "support/unicode.hpp"

#include <cstring>

namespace eluvora::xml {

namespace {

// Splits XML text into events, one per call of next(), moving a position through the input. The
// first character picks a reader for markup, a reference or text; that reader sets the event and
// moves the position past the construct, and next() then checks the characters of the stretch just
// consumed. Names of open elements are kept on a stack so that end tags can be matched. The first
// failure is recorded with its line and column, and after it every call of next() returns false.
// Text and attribute values may live in buffers that later events overwrite, so a caller must copy
// what it keeps.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_ascii_name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

// A digit, "-" or "." may continue a name but not start one: "a-1" is a name, "1a" is not.
// scan_name() relies on that difference.
bool is_ascii_name_char(unsigned char c) {
    return is_ascii_name_start(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// XML 1.0 (fifth edition) NameStartChar and NameChar beyond ASCII.
bool is_name_start(char32_t c) {
    if (c < 0x80) return is_ascii_name_start(static_cast<unsigned char>(c));
    // The gaps are deliberate parts of the standard's table: U+00D7 and U+00F7, the multiplication
    // and division signs, fall between the first three ranges.
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool is_name_char(char32_t c) {
    if (c < 0x80) return is_ascii_name_char(static_cast<unsigned char>(c));
    return is_name_start(c) || c == 0xB7 || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// The five entities XML defines without a declaration. out is written only on a match, so it must
// not be read after false.
bool is_predefined_entity(std::string_view name, char& out) {
    if (name == "lt") return out = '<', true;
    if (name == "gt") return out = '>', true;
    if (name == "amp") return out = '&', true;
    if (name == "quot") return out = '"', true;
    if (name == "apos") return out = '\'', true;
    return false;
}

bool starts_with(std::string_view text, std::size_t at, std::string_view prefix) {
    // Needs at <= text.size(), or the subtraction wraps around. The length test comes first
    // because compare() would otherwise work on a shortened piece.
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

}  // namespace

// Takes the name without "&" and ";", such as "#65" or "#x41", both giving U+0041. Zero is the
// failure value, which is free for that use because the reference to zero is itself refused; error
// is written only on failure.
char32_t resolve_character_reference(std::string_view name, std::string& error) {
    const auto malformed = [&](std::string_view why) {
        error = "invalid character reference `&";
        error += name;
        error += ";`: ";
        error += why;
        return char32_t{0};
    };
    if (name.size() < 2 || name[0] != '#') return malformed("expected a decimal or hexadecimal number");
    std::string_view digits = name.substr(1);
    int base = 10;
    // Only a small "x" marks a hexadecimal number. "#X41" stays decimal and fails at the "X",
    // while the digits themselves may be in either case.
    if (digits[0] == 'x') {
        base = 16;
        digits.remove_prefix(1);
        if (digits.empty()) return malformed("expected hexadecimal digits");
    }
    std::uint32_t value = 0;
    for (char c : digits) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return malformed(base == 16 ? "not a hexadecimal digit" : "not a decimal digit");
        value = value * base + digit;
        // Tested after every digit, so a long run cannot overflow: the value is at most 0x10FFFF
        // before the next step, and 16 times that plus 15 still fits in 32 bits.
        if (value > 0x10FFFF) return malformed("beyond U+10FFFF");
    }
    if (value == 0) return malformed("zero is not a character");
    if (value >= 0xD800 && value <= 0xDFFF) return malformed("a surrogate is not a character");
    return value;
}


Reader::Reader(std::string_view text) : m_text(text) {
    // A UTF-8 byte order mark is stepped over without using up the start of the document, so an
    // XML declaration may still follow it.
    if (starts_with(m_text, 0, "\xEF\xBB\xBF")) m_pos = 3;
}

std::string Reader::location() const { return location_of(m_event_start); }

std::string Reader::location_of(std::size_t at) const {
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    // Walks from the start of the input each time, which costs time in proportion to the position;
    // the reader itself asks only when it fails.
    for (std::size_t i = 0; i < at && i < m_text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(m_text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Returns false so that a reader can record the error and leave in one statement. The position is
// given as an offset and turned into line and column here.
bool Reader::fail(ErrorKind kind, std::string message, std::size_t at) {
    m_error.kind = kind;
    m_error.description = std::move(message) + location_of(at);
    m_failed = true;
    return false;
}

bool Reader::next(Event& event) {
    if (m_failed) return false;
    // Cleared for each event, so that a field the next construct does not set cannot still show
    // the previous one.
    event.name = {};
    event.text = {};
    event.attributes = {};
    // The end is an event of its own with a true result, and asking again gives it again; false is
    // kept for errors.
    if (m_pos >= m_text.size()) {
        m_done = true;
        event.kind = EventKind::End;
        return true;
    }
    std::size_t start = m_pos;
    m_event_start = start;
    bool read = m_text[m_pos] == '<' ? read_markup(event) : m_text[m_pos] == '&' ? read_reference(event) : read_text(event);
    // Cleared after the read, because the declaration check in read_processing_instruction() needs
    // it still set for the first construct.
    m_at_start = false;
    if (!read) return false;
    // Runs over the raw input, so it also covers parts the event does not show, such as white
    // space inside a tag. A bad character makes the call fail although the event is already filled
    // in.
    return check_characters(start, m_pos);
}

// Plain ASCII is passed byte by byte, and only bytes from 0x80 up go to the decoder. Control
// characters below 0x20 are refused, except tab, line feed and carriage return.
bool Reader::check_characters(std::size_t from, std::size_t to) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(m_text.data());
    std::size_t i = from;
    while (i < to) {
        unsigned char b = bytes[i];
        if (b >= 0x20 && b < 0x80) {
            ++i;
            continue;
        }
        if (b < 0x20) {
            if (b == '\t' || b == '\n' || b == '\r') {
                ++i;
                continue;
            }
            return fail(ErrorKind::Syntax, "invalid character " + unicode::code_point_label(b), i);
        }
        char32_t c;
        std::size_t length = unicode::decode_utf8(m_text, i, c);
        if (length == 0) return fail(ErrorKind::Syntax, "invalid UTF-8", i);
        // These two decode as correct UTF-8 but are not characters in XML, so the decoder alone
        // would let them pass.
        if (c == 0xFFFE || c == 0xFFFF) return fail(ErrorKind::Syntax, "invalid character " + unicode::code_point_label(c), i);
        i += length;
    }
    return true;
}

// Returns the offset just past the name, or at itself when no name starts there; callers compare
// the two to find a missing name. Ill-formed UTF-8 simply ends the name.
std::size_t Reader::scan_name(std::size_t at) const {
    std::size_t i = at;
    while (i < m_text.size()) {
        unsigned char b = static_cast<unsigned char>(m_text[i]);
        if (b < 0x80) {
            // The first character has the stricter rule, and i == at is what marks it.
            if (i == at ? !is_ascii_name_start(b) : !is_ascii_name_char(b)) break;
            ++i;
            continue;
        }
        char32_t c;
        std::size_t length = unicode::decode_utf8(m_text, i, c);
        if (length == 0 || (i == at ? !is_name_start(c) : !is_name_char(c))) break;
        i += length;
    }
    return i;
}

// Each CR LF pair and each lone CR becomes one LF: "a\r\nb\rc" gives "a\nb\nc". Without a CR the
// input view itself is returned; otherwise the result points into m_buffer, which the next such
// call overwrites.
std::string_view Reader::normalise_line_ends(std::string_view raw) {
    if (raw.find('\r') == std::string_view::npos) return raw;
    m_buffer.clear();
    m_buffer.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            m_buffer += '\n';
            // Skips the LF of a pair, which would otherwise give a second line end.
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        } else {
            m_buffer += raw[i];
        }
    }
    return m_buffer;
}

bool Reader::read_text(Event& event) {
    std::size_t start = m_pos;
    std::size_t i = m_pos;
    const std::size_t size = m_text.size();
    while (i < size) {
        char c = m_text[i];
        if (c == '<' || c == '&') break;
        // The bound keeps the look back inside this run of text, so brackets before its start do
        // not count and the index cannot go below zero.
        if (c == '>' && i >= start + 2 && m_text[i - 1] == ']' && m_text[i - 2] == ']')
            return fail(ErrorKind::Syntax, "\"]]>\" is not allowed in text", i - 2);
        ++i;
    }
    m_pos = i;
    event.kind = EventKind::Text;
    event.text = normalise_line_ends(m_text.substr(start, i - start));
    return true;
}

bool Reader::read_reference(Event& event) {
    std::size_t start = m_pos;
    std::size_t i = m_pos + 1;
    // A numeric reference is only delimited here, so "&#zz;" passes as an event; its digits are
    // judged by resolve_character_reference(). A named one must have the form of a name but need
    // not be a known entity.
    if (i < m_text.size() && m_text[i] == '#') {
        ++i;
        while (i < m_text.size() && m_text[i] != ';' && m_text[i] != '<' && m_text[i] != '&' && !is_space(m_text[i])) ++i;
    } else {
        std::size_t end = scan_name(i);
        if (end == i) return fail(ErrorKind::Syntax, "\"&\" does not begin a reference", start);
        i = end;
    }
    // The scan above stops at the first character that cannot belong to the reference, so "&amp b"
    // fails here at the space and not at some far later semicolon.
    if (i >= m_text.size() || m_text[i] != ';') return fail(ErrorKind::Syntax, "unclosed reference", start);
    event.kind = EventKind::Reference;
    // The name leaves out "&" and ";" but keeps the "#", the form resolve_character_reference()
    // takes.
    event.name = m_text.substr(start + 1, i - start - 1);
    m_pos = i + 1;
    return true;
}

bool Reader::read_markup(Event& event) {
    std::size_t at = m_pos;
    if (starts_with(m_text, at, "</")) return read_end_tag(event);
    if (starts_with(m_text, at, "<?")) return read_processing_instruction(event);
    if (starts_with(m_text, at, "<!--")) return read_comment(event);
    if (starts_with(m_text, at, "<![CDATA[")) return read_cdata(event);
    if (starts_with(m_text, at, "<!DOCTYPE")) return read_doctype(event);
    // Must come after the three longer "<!" forms, which it would otherwise catch. Keywords are
    // matched in capitals only, so "<!doctype" ends here.
    if (starts_with(m_text, at, "<!")) return fail(ErrorKind::Syntax, "unknown markup declaration", at);
    return read_start_tag(event);
}

bool Reader::read_start_tag(Event& event) {
    std::size_t start = m_pos;
    std::size_t name_end = scan_name(start + 1);
    if (name_end == start + 1) return fail(ErrorKind::Syntax, "expected an element name after \"<\"", start);
    // Find the closing ">" outside quoted values; attributes are read once the tag's end is known.
    std::size_t i = name_end;
    const std::size_t size = m_text.size();
    while (i < size) {
        char c = m_text[i];
        // Only a ">" outside quotes ends the tag: in <a b="x>y"> the quoted part is jumped over
        // and the last character is the one found.
        if (c == '>') break;
        if (c == '"' || c == '\'') {
            const void* close = std::memchr(m_text.data() + i + 1, c, size - i - 1);
            if (!close) return fail(ErrorKind::Syntax, "unclosed attribute value", i);
            i = static_cast<const char*>(close) - m_text.data() + 1;
            continue;
        }
        // A "<" inside quotes has been jumped over by now; read_attributes() refuses it later as
        // an attribute error.
        if (c == '<') return fail(ErrorKind::Syntax, "\"<\" inside a tag", i);
        ++i;
    }
    if (i >= size) return fail(ErrorKind::Syntax, "unclosed start tag", start);
    // The slash must stand directly before the ">", and it is left out of the range given to
    // read_attributes(). In "<a/ >" it stays in that range and is refused there.
    bool empty = m_text[i - 1] == '/' && i - 1 >= name_end;
    std::size_t attributes_end = empty ? i - 1 : i;
    if (!read_attributes(start, name_end, attributes_end)) return false;
    event.kind = empty ? EventKind::EmptyElement : EventKind::StartTag;
    event.name = m_text.substr(start + 1, name_end - start - 1);
    // Taken after the attributes are read, because adding to the vector may move its storage. The
    // count limits the span, since the vector may still hold entries from an earlier, longer tag.
    event.attributes = std::span<const Attribute>(m_attributes.data(), m_attribute_count);
    // An empty element has no end tag, so it is not put on the stack.
    if (!empty) m_open.push_back(event.name);
    m_pos = i + 1;
    return true;
}

// Reads name and value pairs between from and to, the stretch read_start_tag() has already
// delimited. Values are decoded on the way: references are replaced and white space characters
// become spaces.
bool Reader::read_attributes(std::size_t tag_start, std::size_t from, std::size_t to) {
    // Values are decoded into strings kept across events, so their capacity is reused.
    m_attribute_count = 0;
    if (!m_attribute_names.empty()) m_attribute_names.clear();
    std::size_t i = from;
    while (true) {
        std::size_t space_start = i;
        while (i < to && is_space(m_text[i])) ++i;
        if (i >= to) break;
        // No white space was passed although more follows, as in a="1"b="2" at the "b".
        if (i == space_start)
            return fail(ErrorKind::Attribute, "attributes must be separated by white space", i);
        std::size_t name_start = i;
        std::size_t name_end = scan_name(i);
        if (name_end == name_start) return fail(ErrorKind::Attribute, "malformed attribute", i);
        std::string_view name = m_text.substr(name_start, name_end - name_start);
        i = name_end;
        while (i < to && is_space(m_text[i])) ++i;
        if (i >= to || m_text[i] != '=')
            return fail(ErrorKind::Attribute, "attribute `" + std::string(name) + "` has no value", name_start);
        ++i;
        while (i < to && is_space(m_text[i])) ++i;
        if (i >= to || (m_text[i] != '"' && m_text[i] != '\''))
            return fail(ErrorKind::Attribute, "value of attribute `" + std::string(name) + "` is not quoted", i);
        char quote = m_text[i];
        std::size_t value_start = i + 1;
        std::size_t value_end = m_text.find(quote, value_start);  // the tag scan saw the closing quote
        if (m_attribute_count == MAX_ATTRIBUTES) {
            const std::string_view element = m_text.substr(tag_start + 1, from - tag_start - 1);
            return fail(ErrorKind::Attribute,
                        "element `" + std::string(element) + "` carries more than " + std::to_string(MAX_ATTRIBUTES) +
                            " attributes",
                        tag_start);
        }
        // A few names are compared one by one; past them a set keeps the check linear.
        bool repeated = false;
        // The set is filled with all earlier names when the count first reaches the limit, and
        // from then on each insert both tests and records the name. It has to be emptied for every
        // tag, or names of one element would count as duplicates in the next.
        if (m_attribute_count < LINEAR_NAME_CHECK) {
            for (std::size_t k = 0; k < m_attribute_count && !repeated; ++k) repeated = m_attributes[k].name == name;
        } else {
            if (m_attribute_names.empty())
                for (std::size_t k = 0; k < m_attribute_count; ++k) m_attribute_names.insert(m_attributes[k].name);
            repeated = !m_attribute_names.insert(name).second;
        }
        if (repeated) return fail(ErrorKind::Attribute, "duplicate attribute `" + std::string(name) + "`", name_start);
        // Entries are reused from earlier tags, and a new one is added only when this tag has more
        // attributes than any before it.
        if (m_attribute_count == m_attributes.size()) m_attributes.emplace_back();
        Attribute& attribute = m_attributes[m_attribute_count++];
        attribute.name = name;
        std::string& value = attribute.value;
        // The entry may hold the value of an earlier tag; clearing removes it.
        value.clear();
        for (std::size_t k = value_start; k < value_end; ++k) {
            char c = m_text[k];
            // A CR LF pair gives one space, as a single line end would: "a\r\nb" becomes "a b".
            if (c == '\r') {
                value += ' ';
                if (k + 1 < value_end && m_text[k + 1] == '\n') ++k;
            } else if (c == '\t' || c == '\n') {
                value += ' ';
            } else if (c == '<') {
                return fail(ErrorKind::Attribute, "\"<\" in the value of attribute `" + std::string(name) + "`", k);
            } else if (c == '&') {
                std::size_t semicolon = m_text.find(';', k);
                // The semicolon must lie inside this value. In a="x&amp" b="y;" the one found
                // belongs to the next attribute, so the reference counts as unclosed.
                if (semicolon == std::string_view::npos || semicolon >= value_end)
                    return fail(ErrorKind::Attribute, "unclosed reference in attribute `" + std::string(name) + "`", k);
                std::string_view reference = m_text.substr(k + 1, semicolon - k - 1);
                if (!reference.empty() && reference[0] == '#') {
                    std::string why;
                    char32_t code_point = resolve_character_reference(reference, why);
                    if (code_point == 0) return fail(ErrorKind::Attribute, why, k);
                    // Added directly, without the white space rule above, so "&#10;" keeps a real
                    // line feed in the value where a typed one becomes a space.
                    unicode::append_utf8(value, code_point);
                } else {
                    char predefined;
                    if (!is_predefined_entity(reference, predefined))
                        return fail(ErrorKind::Attribute,
                                    "unsupported entity `&" + std::string(reference) + ";` in attribute `" +
                                        std::string(name) + "`",
                                    k);
                    value += predefined;
                }
                // The loop's own step then moves past the semicolon.
                k = semicolon;
            } else {
                value += c;
            }
        }
        i = value_end + 1;
    }
    return true;
}

bool Reader::read_end_tag(Event& event) {
    std::size_t start = m_pos;
    std::size_t name_end = scan_name(start + 2);
    if (name_end == start + 2) return fail(ErrorKind::Syntax, "expected an element name after \"</\"", start);
    std::size_t i = name_end;
    while (i < m_text.size() && is_space(m_text[i])) ++i;
    if (i >= m_text.size() || m_text[i] != '>') return fail(ErrorKind::Syntax, "malformed end tag", start);
    std::string_view name = m_text.substr(start + 2, name_end - start - 2);
    if (m_open.empty()) return fail(ErrorKind::Syntax, "end tag `" + std::string(name) + "` has no start tag", start);
    // Names are compared as written, prefix included, and only with the innermost open element, so
    // "<a><b></a>" fails at "</a>".
    if (m_open.back() != name)
        return fail(ErrorKind::Syntax,
                    "end tag `" + std::string(name) + "` does not match start tag `" + std::string(m_open.back()) + "`",
                    start);
    // Done only after every check has passed, so a refused end tag leaves the stack as it was.
    m_open.pop_back();
    event.kind = EventKind::EndTag;
    event.name = name;
    m_pos = i + 1;
    return true;
}

bool Reader::read_comment(Event& event) {
    // The search starts after the four opening characters, so their dashes cannot also serve as
    // the end: "<!-->" is not a whole comment.
    std::size_t end = m_text.find("-->", m_pos + 4);
    if (end == std::string_view::npos) return fail(ErrorKind::Syntax, "unclosed comment", m_pos);
    event.kind = EventKind::Comment;
    event.text = m_text.substr(m_pos + 4, end - m_pos - 4);
    m_pos = end + 3;
    return true;
}

bool Reader::read_cdata(Event& event) {
    // Nine characters open the section, and the first "]]>" ends it. References inside are not
    // looked at, so "&amp;" stays five characters of text.
    std::size_t end = m_text.find("]]>", m_pos + 9);
    if (end == std::string_view::npos) return fail(ErrorKind::Syntax, "unclosed CDATA section", m_pos);
    event.kind = EventKind::CData;
    event.text = normalise_line_ends(m_text.substr(m_pos + 9, end - m_pos - 9));
    m_pos = end + 3;
    return true;
}

bool Reader::read_doctype(Event& event) {
    std::size_t start = m_pos;
    std::size_t i = m_pos + 9;
    // White space must follow the nine characters of the keyword, so "<!DOCTYPEhtml>" is refused.
    if (i >= m_text.size() || !is_space(m_text[i]))
        return fail(ErrorKind::Syntax, "malformed document type declaration", start);
    int brackets = 0;
    while (i < m_text.size()) {
        char c = m_text[i];
        if (c == '"' || c == '\'') {
            std::size_t close = m_text.find(c, i + 1);
            if (close == std::string_view::npos) break;
            i = close + 1;
            continue;
        }
        // Brackets enclose the internal subset, whose own declarations also end in ">". In
        // "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first ">" is met at depth 1 and passed over, the
        // last at depth 0.
        if (c == '[') ++brackets;
        else if (c == ']') --brackets;
        else if (c == '>' && brackets <= 0) break;
        ++i;
    }
    if (i >= m_text.size()) return fail(ErrorKind::Syntax, "unclosed document type declaration", start);
    event.kind = EventKind::Doctype;
    event.text = m_text.substr(start + 9, i - start - 9);
    m_pos = i + 1;
    return true;
}

bool Reader::read_processing_instruction(Event& event) {
    std::size_t start = m_pos;
    std::size_t target_end = scan_name(start + 2);
    if (target_end == start + 2)
        return fail(ErrorKind::Syntax, "expected a processing instruction target", start);
    // Starts at the end of the target, so "<?a?>" is found with end equal to target_end and has
    // empty text.
    std::size_t end = m_text.find("?>", target_end);
    if (end == std::string_view::npos) return fail(ErrorKind::Syntax, "unclosed processing instruction", start);
    // When there is content, white space must part it from the target: "<?a b?>" passes, "<?a+b?>"
    // does not.
    if (end != target_end && !is_space(m_text[target_end]))
        return fail(ErrorKind::Syntax, "malformed processing instruction", start);
    std::string_view target = m_text.substr(start + 2, target_end - start - 2);
    // Only this exact spelling is the declaration; "xml-stylesheet" scans as a longer name and is
    // an ordinary instruction.
    if (target == "xml") {
        // Even one space or line end before the declaration is an event of its own and clears the
        // flag.
        if (!m_at_start)
            return fail(ErrorKind::Syntax, "the XML declaration is allowed only at the start of the document", start);
        if (!read_declaration(target_end, end)) return false;
        event.kind = EventKind::Declaration;
    } else {
        event.kind = EventKind::ProcessingInstruction;
    }
    event.name = target;
    // Everything between the target and "?>", including the white space that follows the target.
    event.text = m_text.substr(target_end, end - target_end);
    m_pos = end + 2;
    return true;
}

// version (required), then encoding and standalone (optional), in that order.
bool Reader::read_declaration(std::size_t from, std::size_t to) {
    std::size_t i = from;
    const auto malformed = [&](std::size_t at) { return fail(ErrorKind::Syntax, "malformed XML declaration", at); };
    // One pseudo-attribute: white space, the name, "=", a quoted value.
    const auto pseudo = [&](std::string_view name, std::string_view& value) {
        // Works on a copy of the position and stores it in i only on success. A failed attempt
        // thus leaves i in place, and the next name can be tried from the same point.
        std::size_t k = i;
        if (k >= to || !is_space(m_text[k])) return false;
        while (k < to && is_space(m_text[k])) ++k;
        if (!starts_with(m_text, k, name)) return false;
        k += name.size();
        while (k < to && is_space(m_text[k])) ++k;
        if (k >= to || m_text[k] != '=') return false;
        ++k;
        while (k < to && is_space(m_text[k])) ++k;
        if (k >= to || (m_text[k] != '"' && m_text[k] != '\'')) return false;
        std::size_t close = m_text.find(m_text[k], k + 1);
        // The search for the quote runs over the whole input, so a match at or past to lies
        // outside the declaration and does not count.
        if (close == std::string_view::npos || close >= to) return false;
        value = m_text.substr(k + 1, close - k - 1);
        i = close + 1;
        return true;
    };
    std::string_view value;
    if (!pseudo("version", value)) return malformed(from);
    // Accepts "1." followed by at least one digit, so "1.0" and "1.1" pass while "1." and "2.0" do
    // not.
    if (value.size() < 3 || value.substr(0, 2) != "1.") return malformed(from);
    for (char c : value.substr(2))
        if (c < '0' || c > '9') return malformed(from);
    // False may mean absent or badly written. Neither fails here: a badly written one is left
    // unread and is caught by the check at the end.
    if (pseudo("encoding", value)) {
        if (value.empty() || !((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z')))
            return malformed(from);
        // An encoding name is a letter followed by letters, digits, ".", "_" or "-". The name test
        // also allows ":", which is therefore taken out.
        for (char c : value)
            if (!(is_ascii_name_char(static_cast<unsigned char>(c)) && c != ':')) return malformed(from);
    }
    if (pseudo("standalone", value)) {
        if (value != "yes" && value != "no") return malformed(from);
    }
    while (i < to && is_space(m_text[i])) ++i;
    // Anything left over is an error, including an unknown name, a repeated one, or "encoding"
    // placed after "standalone".
    if (i != to) return malformed(i);
    return true;
}

}  // namespace eluvora::xml
