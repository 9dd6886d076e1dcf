// The chapter records' JSON mapping. The readers recurse once per level of the content tree;
// the JSON reader has already bounded that at 127 levels.
#include "storage/records.hpp"

#include "support/unicode.hpp"

#include <cstdint>

namespace eluvora::library {

namespace {

// Converts reading positions and chapters between JSON and structs, and tests whether a chapter's
// text already has the exact form the writer gives it. Reading goes from Chapter::deserialize
// through ContentNode::deserialize to read_node and read_variant, which calls
// ContentNode::deserialize again for an element's children; the first failure ends the whole read
// through TRY. Writing mirrors this, with ContentNode::serialize and write_node calling each
// other. CanonicalScan walks the text without building nodes, so its literals must change together
// with the key order in Chapter::serialize and write_node.
const json::RecordShape position_shape{"ReadingPosition", {"translationId", "bookCode", "chapter"}};
const json::RecordShape chapter_shape{"Chapter", {"number", "content"}};
const json::RecordShape text_shape{"variant ContentNode::Text", {"text"}};
// The order of the names matters: read_node fills its pointer array in this order and read_variant
// picks the fields by index.
const json::RecordShape element_shape{"variant ContentNode::Element", {"tag", "attributes", "children"}};
constexpr std::string_view NODE_EXPECTATION = "internally tagged enum ContentNode";

Result<std::map<std::string, std::string>> read_attributes(const json::Value& value) {
    if (!value.is_object()) return json::invalid_type(value, "a map");
    std::map<std::string, std::string> attributes;
    for (const auto& [name, v] : value.members) {
        attributes.insert_or_assign(name, TRY(json::read_string(v)));  // a repeated name: the last stands
    }
    return attributes;
}

Result<ContentNode::Type> read_type_name(const json::Value& value) {
    if (!value.is_string()) return json::invalid_type(value, "variant identifier");
    if (value.text == "text") return ContentNode::Type::Text;
    if (value.text == "element") return ContentNode::Type::Element;
    return json::error_at(value, "unknown variant `" + json::shown_text(value.text) + "`, expected `text` or `element`");
}

// The variant's fields, by position: text → {text}; element → {tag, attributes, children}.
Result<ContentNode> read_variant(ContentNode::Type type, const json::Value* const* field) {
    if (type == ContentNode::Type::Text) return ContentNode::text_node(TRY(json::read_string(*field[0])));
    // The fields are read in turn, so when several are bad the error reported is that of the
    // earliest.
    auto tag = TRY(json::read_string(*field[0]));
    auto attributes = TRY(read_attributes(*field[1]));
    auto children = TRY(ContentNode::deserialize(*field[2]));
    return ContentNode::element(std::move(tag), std::move(attributes), std::move(children));
}

// Accepts a node in two forms: an object with "type" anywhere among its members, or an array with
// the type name first. Both {"type":"text","text":"Hi"} and ["text","Hi"] give the same text node.
Result<ContentNode> read_node(const json::Value& value) {
    if (value.is_object()) {
        const json::Value* type_value = nullptr;
        // The loop goes on after a match so that a second "type" is refused rather than ignored.
        for (const auto& [key, v] : value.members) {
            if (key != "type") continue;
            if (type_value) return json::error_at(v, "duplicate field `type`");
            type_value = &v;
        }
        if (!type_value) return json::error_at(value, "missing field `type`");
        auto type = TRY(read_type_name(*type_value));
        // "type" names no field of either variant, so the field reader skips it.
        const json::RecordShape& shape = type == ContentNode::Type::Text ? text_shape : element_shape;
        auto fields = TRY(json::Fields::read(value, shape));
        const json::Value* field[3] = {};
        // A text node fills only field[0]; the other two pointers stay null, and read_variant does
        // not touch them for that type.
        for (std::size_t k = 0; k < shape.fields.size(); ++k) field[k] = TRY(fields.require(shape.fields[k]));
        return read_variant(type, field);
    }
    if (value.is_array()) {
        // Must come before items[0] is read below.
        if (value.items.empty()) return json::invalid_length(value, 0, NODE_EXPECTATION);
        auto type = TRY(read_type_name(value.items[0]));
        std::size_t expected = type == ContentNode::Type::Text ? 1 : 3;
        // The type name is not counted: ["element","p",{},[]] has four items, so given is 3 and
        // passes, while ["text","Hi","x"] gives 2 against 1 and is refused.
        std::size_t given = value.items.size() - 1;
        if (given < expected) {
            return json::invalid_length(value, given,
                type == ContentNode::Type::Text ? "struct variant ContentNode::Text with 1 element"
                                                : "struct variant ContentNode::Element with 3 elements");
        }
        if (given > expected) return json::invalid_length(value, given, "fewer elements in array");
        const json::Value* field[3] = {};
        for (std::size_t k = 0; k < expected; ++k) field[k] = &value.items[k + 1];
        return read_variant(type, field);
    }
    return json::invalid_type(value, NODE_EXPECTATION);
}

// Writes only the fields of the node's own type. Attributes come out in the map's order, ascending
// by bytes, which is the order CanonicalScan::attributes demands.
void write_node(const ContentNode& node, json::Writer& w) {
    w.begin_object().key("type");
    if (node.type == ContentNode::Type::Text) {
        w.string("text").key("text").string(node.text);
    } else {
        w.string("element").key("tag").string(node.tag).key("attributes").begin_object();
        for (const auto& [name, value] : node.attributes) w.key(name).string(value);
        w.end_object().key("children");
        ContentNode::serialize(node.children, w);
    }
    w.end_object();
}

// Checks a text against the one form Chapter::serialize writes: no white space, the members in
// their order, attribute names strictly ascending by bytes (a repeated name would be rewritten),
// numbers in plain decimal, and strings with exactly the writer's escapes and valid UTF-8.
class CanonicalScan {
public:
    explicit CanonicalScan(std::string_view text) : m_s(text) {}

    // The chapter object is nesting level 1, so its content array starts at level 2. The final
    // position check refuses anything after the closing brace, even a line break.
    bool chapter() {
        return literal("{\"number\":") && chapter_number() && literal(",\"content\":") && nodes(2) && literal("}") &&
               m_i == m_s.size();
    }

private:
    // Below the JSON reader's own nesting limit, so that nothing it refuses passes here.
    static constexpr int max_depth = 120;

    // Moves forward only on a full match, so after a false the caller can try another word at the
    // same place. Near the end substr returns a shorter piece, which cannot match.
    bool literal(std::string_view word) {
        if (m_s.substr(m_i, word.size()) != word) return false;
        m_i += word.size();
        return true;
    }

    bool digit() const { return m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9'; }

    bool chapter_number() {
        if (!digit()) return false;
        // A zero must stand alone: "0" passes, "01" does not.
        if (m_s[m_i] == '0') {
            ++m_i;
            return !digit();
        }
        std::uint64_t value = 0;
        for (int count = 0; digit(); ++count) {
            // Stops at an eleventh digit. Ten digits reach at most 9999999999, which fits 64 bits,
            // so the range check below sees the true value: 4294967295 passes and 4294967296
            // fails.
            if (count == 10) return false;
            value = value * 10 + static_cast<unsigned>(m_s[m_i++] - '0');
        }
        return value <= UINT32_MAX;
    }

    // A string as the writer writes it; its text is appended to `decoded` when one is given.
    bool string(std::string* decoded) {
        if (!literal("\"")) return false;
        while (m_i < m_s.size()) {
            // Unsigned, because where char is signed a UTF-8 byte of 0x80 or more would be
            // negative and be taken for a control character.
            const unsigned char c = static_cast<unsigned char>(m_s[m_i]);
            if (c == '"') {
                ++m_i;
                return true;
            }
            if (c < 0x20) return false;
            if (c >= 0x80) {
                char32_t scalar;
                const std::size_t length = unicode::decode_utf8(m_s, m_i, scalar);
                if (length == 0) return false;
                if (decoded) decoded->append(m_s.substr(m_i, length));
                m_i += length;
                continue;
            }
            if (c != '\\') {
                if (decoded) decoded->push_back(static_cast<char>(c));
                ++m_i;
                continue;
            }
            if (m_i + 1 >= m_s.size()) return false;
            char plain;
            switch (m_s[m_i + 1]) {
            case '"': plain = '"'; break;
            case '\\': plain = '\\'; break;
            case 'b': plain = '\b'; break;
            case 't': plain = '\t'; break;
            case 'n': plain = '\n'; break;
            case 'f': plain = '\f'; break;
            case 'r': plain = '\r'; break;
            case 'u': {
                // The writer spells only the other control characters this way, in lower case.
                if (m_s.substr(m_i + 2, 2) != "00" || m_i + 6 > m_s.size()) return false;
                const auto hex = [](char h) { return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : -1; };
                const int high = hex(m_s[m_i + 4]);
                const int low = hex(m_s[m_i + 5]);
                if (high < 0 || high > 1 || low < 0) return false;
                const char code = static_cast<char>(high * 16 + low);
                if (code == '\b' || code == '\t' || code == '\n' || code == '\f' || code == '\r') return false;
                if (decoded) decoded->push_back(code);
                m_i += 6;
                continue;
            }
            // Other escapes that JSON allows, such as "\/", are not in the writer's form.
            default: return false;
            }
            if (decoded) decoded->push_back(plain);
            m_i += 2;
        }
        return false;
    }

    // Starts just after the opening brace, which node() has consumed, and consumes the closing
    // one.
    bool attributes() {
        if (literal("}")) return true;
        std::string previous;
        std::string name;
        // The first name needs its own flag: an empty name is allowed there, yet it would not
        // compare greater than the empty previous.
        for (bool first = true;; first = false) {
            // After the swap below, name still holds an older name, and string() only appends.
            name.clear();
            // Names are compared decoded, as the map sorts them before escaping. A line feed
            // (0x0A) sorts before "!" (0x21), although its escaped form starts with a backslash
            // (0x5C).
            if (!string(&name) || !literal(":") || !string(nullptr)) return false;
            if (!first && !(previous < name)) return false;
            previous.swap(name);
            if (literal("}")) return true;
            if (!literal(",")) return false;
        }
    }

    // A node object at nesting level `depth`.
    bool node(int depth) {
        // Counts one level more than the node itself, for the attributes object or children array
        // inside an element. A text node is held to the same limit.
        if (depth + 1 > max_depth) return false;
        // Once this prefix has matched, the element form is no longer tried, so a fault in the
        // text value refuses the whole chapter.
        if (literal("{\"type\":\"text\",\"text\":")) return string(nullptr) && literal("}");
        return literal("{\"type\":\"element\",\"tag\":") && string(nullptr) && literal(",\"attributes\":{") &&
               attributes() && literal(",\"children\":") && nodes(depth + 1) && literal("}");
    }

    // An array of nodes at nesting level `depth`.
    bool nodes(int depth) {
        // Each generation of children adds two levels, one for the array and one for the node.
        // Arrays therefore sit at even levels, and one at level 120 can only be empty, since a
        // node at 121 is refused.
        if (depth > max_depth || !literal("[")) return false;
        if (literal("]")) return true;
        // A comma must be followed by another node, so a trailing comma fails in node().
        for (;;) {
            if (!node(depth + 1)) return false;
            if (literal("]")) return true;
            if (!literal(",")) return false;
        }
    }

    std::string_view m_s;
    // Never passes the end of m_s, which keeps the substr calls in range. It is not reset, so one
    // object serves for one scan.
    std::size_t m_i = 0;
};

}  // namespace

Result<ReadingPosition> ReadingPosition::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, position_shape));
    ReadingPosition position;
    position.translation_id = TRY(json::required_field(fields, "translationId", json::read_i64));
    position.book_code = TRY(json::required_field(fields, "bookCode", json::read_string));
    position.chapter = TRY(json::required_field(fields, "chapter", json::read_u32));
    return position;
}

void ReadingPosition::serialize(json::Writer& w) const {
    w.begin_object()
        .key("translationId").number(translation_id)
        .key("bookCode").string(book_code)
        .key("chapter").number(chapter)
        .end_object();
}

std::string ReadingPosition::serialize() const {
    json::Writer w;
    serialize(w);
    return w.take();
}

// Leaves tag, attributes and children at their defaults; write_node goes by type and does not look
// at them.
ContentNode ContentNode::text_node(std::string text) {
    ContentNode node;
    node.type = Type::Text;
    node.text = std::move(text);
    return node;
}

ContentNode ContentNode::element(std::string tag, std::map<std::string, std::string> attributes,
                                 std::vector<ContentNode> children) {
    ContentNode node;
    node.type = Type::Element;
    node.tag = std::move(tag);
    node.attributes = std::move(attributes);
    node.children = std::move(children);
    return node;
}

// Writes a bare array, so inside an object the caller must have written the key first, as
// Chapter::serialize and write_node do.
void ContentNode::serialize(const std::vector<ContentNode>& nodes, json::Writer& w) {
    w.begin_array();
    for (const ContentNode& node : nodes) write_node(node, w);
    w.end_array();
}

Result<std::vector<ContentNode>> ContentNode::deserialize(const json::Value& value) {
    return json::read_list<ContentNode>(value, read_node);
}

std::string Chapter::serialize() const {
    json::Writer w;
    w.begin_object().key("number").number(number).key("content");
    ContentNode::serialize(content, w);
    w.end_object();
    return w.take();
}

// Number is read before content, so a bad number is reported without walking the node tree.
Result<Chapter> Chapter::deserialize(const json::Value& value) {
    auto fields = TRY(json::Fields::read(value, chapter_shape));
    Chapter chapter;
    chapter.number = TRY(json::required_field(fields, "number", json::read_u32));
    chapter.content = TRY(json::required_field(fields, "content", ContentNode::deserialize));
    return chapter;
}

// False does not mean that the text is invalid, only that it differs from what serialize() would
// write or nests too deeply for the scan. A space after a colon is enough to give false.
bool Chapter::is_canonical_text(std::string_view text) { return CanonicalScan(text).chapter(); }

Result<Chapter> Chapter::deserialize(std::string_view text) {
    // Repeated members have to survive parsing: read_node looks for a second "type" itself, and
    // read_attributes lets the last of two equal names win.
    auto value = TRY(json::parse(text, json::Repeats::Keep));
    return deserialize(value);
}

}  // namespace eluvora::library
