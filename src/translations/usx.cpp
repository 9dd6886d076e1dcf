// The USX parser's three stages: building the tree from the pull reader's events, reading the
// book and splitting its chapters, and the verse pass.
#include "translations/usx.hpp"

#include "support/unicode.hpp"
#include "support/xml_reader.hpp"
#include "support/ascii.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_set>
#include <utility>

namespace eluvora::scripture {

using library::Chapter;
using library::ContentNode;

namespace {

// Turns one USX document into a book, with parse_usx_book driving the whole run. TreeBuilder first
// folds the reader's events into a single root node, and the book's name and code are then read
// from that tree. After that split_chapters moves the root's children into chapters, so anything
// needed from the root must be read before it. Last, collect_usx_verses only reads the stored
// chapters and gathers raw verse texts, which join_words tidies at the end. The first failure ends
// the run with its message.
const char* const TOO_COMPLEX = "The USX document is too complex.";

// The pointer leads into the node's own attributes, so it must not be used once the node has been
// moved or changed. Null means the attribute is absent, while a present but empty one gives a
// pointer to an empty string.
const std::string* attribute(const ContentNode& node, std::string_view name) {
    auto it = node.attributes.find(std::string(name));
    return it == node.attributes.end() ? nullptr : &it->second;
}

bool is_element(const ContentNode& node, std::string_view tag) {
    return node.type == ContentNode::Type::Element && node.tag == tag;
}

bool is_blank(std::string_view text) { return unicode::trim(text).empty(); }

// Top-level paragraph styles that the stored chapters leave out.
bool is_dropped_top_level_style(std::string_view style) {
    // Three of these styles (h, toc1 and toc2) also carry the book's name, so find_usx_book_name
    // has to run before split_chapters drops them.
    return style == "h" || style == "rem" || style == "ide" || style == "toc1" || style == "toc2" ||
           style == "toc3" || style == "usfm";
}

// Section headings, major titles and the like: they give no verse text.
bool is_heading_style(std::string_view style) {
    // The s, ms and mt families match by prefix, so "s1", "ms2" and "mt3" count as headings. The
    // styles in the last line match only in full: "d" is a heading, "d1" is not.
    if (style.empty()) return false;
    if (style[0] == 's') return true;
    if (style.substr(0, 2) == "ms" || style.substr(0, 2) == "mt") return true;
    return style == "cl" || style == "cd" || style == "d" || style == "r";
}

// Alternate and published verse and chapter numbers: left out of verse text.
bool is_number_style(std::string_view style) {
    return style == "va" || style == "vp" || style == "ca" || style == "cp";
}

// An unsigned 32-bit decimal: an optional "+", then digits only.
std::optional<std::uint32_t> read_chapter_number(std::string_view text) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    // The sum is kept in 64 bits and tested after each digit, so it cannot wrap before the test.
    // "4294967295" is accepted; one more, "4294967296", passes the limit at its last digit and
    // gives nothing. "+007" gives 7.
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

// Splits at runs of White_Space and joins the words with single spaces.
std::string join_words(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // A space is only noted here and written when the next word starts. Leading white space is
    // dropped because out is still empty, and trailing white space because no word follows: "  In
    // the \n beginning " becomes "In the beginning".
    bool pending_space = false;
    std::size_t at = 0;
    while (at < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[at]);
        std::size_t length = 1;
        bool space;
        // ASCII bytes are judged directly. Only a longer sequence is decoded, and its byte length
        // then moves the loop on, so a character is copied whole.
        if (byte < 0x80) {
            space = byte == ' ' || (byte >= '\t' && byte <= '\r');
        } else {
            space = unicode::is_white_space(unicode::decode_at(text, at, length));
        }
        if (space) {
            pending_space = !out.empty();
        } else {
            if (pending_space) out += ' ';
            pending_space = false;
            out.append(text, at, length);
        }
        at += length;
    }
    return out;
}

// Stage 1: events to one root node.
class TreeBuilder {
public:
    explicit TreeBuilder(std::string_view content) : m_reader(content) {}

    // Keeps a stack of open elements and a shared list of finished nodes. A start tag pushes an
    // element, an end tag collects its children, and finish hands each completed node to whatever
    // encloses it.
    Result<ContentNode> build() {
        xml::Event event;
        std::uint32_t handled = 0;
        while (true) {
            // Tested before reading, so the end of input needs room in the budget too: after
            // 499,999 counted events it is still accepted, after 500,000 it is not even read. The
            // second test below catches a tag whose attributes jump past the limit.
            if (handled >= USX_MAX_EVENTS) return fail(TOO_COMPLEX);
            if (!m_reader.next(event)) {
                const xml::Error& error = m_reader.error();
                if (error.kind == xml::ErrorKind::Attribute) return fail(error.description);
                return fail("Invalid XML: " + error.description);
            }
            // Each attribute counts as an event: it costs as much to store as a text node, and a
            // budget that counted the tag once would let one tag carry the whole file.
            handled += 1 + static_cast<std::uint32_t>(event.attributes.size());
            if (handled > USX_MAX_EVENTS) return fail(TOO_COMPLEX);
            switch (event.kind) {
                case xml::EventKind::StartTag:
                case xml::EventKind::EmptyElement: {
                    // Refused here rather than at read-back: a stored chapter must stay readable.
                    if (m_stack.size() >= USX_MAX_ELEMENT_DEPTH) return fail(TOO_COMPLEX);
                    ContentNode node;
                    node.type = ContentNode::Type::Element;
                    node.tag = std::string(event.name);
                    for (const xml::Attribute& a : event.attributes)
                        node.attributes.emplace_hint(node.attributes.end(), std::string(a.name), a.value);
                    if (event.kind == xml::EventKind::StartTag) {
                        // The present size of m_pending marks where this element's children will
                        // start. For <a>x<b>y</b>z</a>, a starts at 0 and b at 1; closing b takes
                        // y from slot 1 and puts b there, so closing a finds x, b and z in order.
                        m_stack.push_back({std::move(node), m_pending.size()});
                    } else {
                        TRY(finish(std::move(node)));
                    }
                    break;
                }
                case xml::EventKind::EndTag: {
                    if (m_stack.empty()) return fail("Unexpected XML closing tag.");
                    // The element's children wait in m_pending; each moves once, into a list
                    // of exactly the right size.
                    ContentNode node = std::move(m_stack.back().element);
                    std::size_t first = m_stack.back().first_child;
                    m_stack.pop_back();
                    node.children.reserve(m_pending.size() - first);
                    std::move(m_pending.begin() + static_cast<std::ptrdiff_t>(first), m_pending.end(),
                              std::back_inserter(node.children));
                    // Cuts off the emptied slots, so that finish appends the element itself where
                    // its first child stood.
                    m_pending.resize(first);
                    // The element must be off the stack by now, because finish takes an empty
                    // stack to mean that the node is the root.
                    TRY(finish(std::move(node)));
                    break;
                }
                case xml::EventKind::Text:
                case xml::EventKind::CData:
                    // Text, CDATA and references each become a node of their own and are not
                    // merged with their neighbours. Later steps join them by appending in order,
                    // so "a&amp;b" is three nodes but reads as one text.
                    TRY(finish(ContentNode::text_node(std::string(event.text))));
                    break;
                case xml::EventKind::Reference:
                    TRY(finish(ContentNode::text_node(TRY(resolve_reference(event.name)))));
                    break;
                case xml::EventKind::Doctype:
                    // With no document type declaration a file cannot define entities of its own,
                    // so the five names in resolve_reference are enough.
                    return fail("USX files containing a document type declaration are not supported.");
                case xml::EventKind::Comment:
                case xml::EventKind::Declaration:
                case xml::EventKind::ProcessingInstruction:
                    break;
                case xml::EventKind::End:
                    if (!m_stack.empty()) return fail("The USX document is incomplete.");
                    if (!m_root) return fail("The USX file is empty.");
                    // The root is moved out, so a builder serves for one document only.
                    return std::move(*m_root);
            }
        }
    }

private:
    Result<std::string> resolve_reference(std::string_view name) {
        std::string text;
        if (!name.empty() && name[0] == '#') {
            std::string why;
            // A code point of 0 is the failure signal, and the reason is then in why. The reader's
            // location is added so the message points to the place in the file.
            char32_t code_point = xml::resolve_character_reference(name, why);
            if (code_point == 0) return fail(why + m_reader.location());
            unicode::append_utf8(text, code_point);
            return text;
        }
        if (name == "lt") return std::string("<");
        if (name == "gt") return std::string(">");
        if (name == "amp") return std::string("&");
        if (name == "quot") return std::string("\"");
        if (name == "apos") return std::string("'");
        return fail("Only standard XML character entities are supported.");
    }

    // Inside an open element a node waits in m_pending, blank text included, because white space
    // between words matters there. With nothing open, the node is a candidate for the root.
    Status finish(ContentNode node) {
        if (!m_stack.empty()) {
            m_pending.push_back(std::move(node));
            return ok();
        }
        if (node.type == ContentNode::Type::Text && is_blank(node.text)) return ok();
        // Also catches stray text beside the root element. If such text is the only top-level node
        // it becomes the root, and parse_usx_book then refuses it for not being a usx element.
        if (m_root) return fail("Expected one USX root element.");
        m_root = std::move(node);
        return ok();
    }

    xml::Reader m_reader;
    struct OpenElement {
        ContentNode element;
        std::size_t first_child;  // where its children start in m_pending
    };
    std::vector<OpenElement> m_stack;
    std::vector<ContentNode> m_pending;  // finished children of the open elements, innermost last
    std::optional<ContentNode> m_root;
};

// Stage 2, the chapter split.
Result<std::vector<Chapter>> split_chapters(std::vector<ContentNode> children, const std::string& code) {
    std::vector<Chapter> chapters;
    // Holds the chapter numbers seen so far. Numbers must be unique but need not rise, and
    // chapters keep their document order.
    std::unordered_set<std::uint32_t> started;
    Chapter current;  // number 0: the introduction
    // Set by an end milestone and cleared by the next start. End milestones are optional: a new
    // start closes the current chapter either way.
    bool ended = false;
    // A numbered chapter is kept even when empty, the introduction only with content. The reset
    // gives the next chapter a clean object, since the old one has been moved from.
    const auto close_current = [&] {
        if (current.number != 0 || !current.content.empty()) chapters.push_back(std::move(current));
        current = Chapter{};
    };
    for (ContentNode& node : children) {
        if (node.type == ContentNode::Type::Text) {
            if (is_blank(node.text)) continue;
        } else if (node.tag == "book") {
            continue;
        } else if (node.tag == "para") {
            const std::string* style = attribute(node, "style");
            if (style && is_dropped_top_level_style(*style)) continue;
        } else if (node.tag == "chapter") {
            if (node.attributes.empty()) return fail("Chapter number is missing.");
            if (const std::string* eid = attribute(node, "eid")) {
                // The end must name the chapter that is open, written with the upper-cased code
                // and the plain number: in chapter 3 of GEN only "GEN 3" is accepted.
                if (*eid != code + " " + std::to_string(current.number))
                    return fail("Mismatched chapter end '" + *eid + "'.");
                ended = true;
                continue;
            }
            const std::string* number_text = attribute(node, "number");
            if (!number_text) return fail("Chapter number is missing.");
            std::optional<std::uint32_t> number = read_chapter_number(*number_text);
            if (!number) return fail("Chapter number must be a positive integer.");
            // Zero is refused because it stands for the introduction. The insert both tests for a
            // repeat and records the number.
            if (*number == 0 || !started.insert(*number).second)
                return fail("Invalid or duplicate chapter " + std::to_string(*number) + ".");
            close_current();
            current.number = *number;
            ended = false;
            continue;
        }
        // Reached by what the branches above did not skip or use. Blank text, book elements and
        // dropped paragraph styles may therefore still follow a chapter end.
        if (ended) return fail("Found content after a chapter end without a new chapter.");
        current.content.push_back(std::move(node));
    }
    close_current();
    if (chapters.empty()) return fail("No readable chapters or introduction were found.");
    return chapters;
}

}  // namespace

// An end milestone carries no "number" and so does not count. The verse pass uses this to tell a
// plain heading from one that also holds scripture.
bool contains_verse_start(const ContentNode& node) {
    if (node.type == ContentNode::Type::Text) return false;
    if (node.tag == "verse" && node.attributes.count("number")) return true;
    for (const ContentNode& child : node.children)
        if (contains_verse_start(child)) return true;
    return false;
}

namespace {
void append_node_text(const ContentNode& node, std::string& out) {
    if (node.type == ContentNode::Type::Text) {
        out += node.text;
        return;
    }
    for (const ContentNode& child : node.children) append_node_text(child, out);
}
}  // namespace

std::string node_text(const ContentNode& node) {
    std::string out;
    append_node_text(node, out);
    return out;
}

std::optional<std::string> find_usx_book_name(const std::vector<ContentNode>& nodes,
                                              std::span<const std::string_view> styles) {
    // The order of styles decides, not the order in the document: a filled toc2 wins over an h
    // that stands before it, and a blank toc2 lets h be tried.
    for (std::string_view style : styles) {
        for (const ContentNode& node : nodes) {
            if (!is_element(node, "para")) continue;
            const std::string* node_style = attribute(node, "style");
            if (!node_style || *node_style != style) continue;
            std::string text = node_text(node);
            std::string_view trimmed = unicode::trim(text);
            if (!trimmed.empty()) return std::string(trimmed);
            break;  // later paragraphs of the same style are not consulted
        }
    }
    return std::nullopt;
}

// Walks depth first and shares open_verse and labels with its recursive calls, so a verse opened
// inside one paragraph goes on collecting text in the next. Text met while no verse is open is
// left out.
Status collect_usx_verses(const std::vector<ContentNode>& nodes, std::string_view book_code, std::uint32_t chapter,
                          std::optional<std::size_t>& open_verse, std::unordered_set<std::string>& labels,
                          std::vector<ParsedVerse>& verses) {
    for (const ContentNode& node : nodes) {
        if (node.type == ContentNode::Type::Text) {
            if (open_verse) verses[*open_verse].text += node.text;
            continue;
        }
        if (node.tag == "note") continue;
        const std::string* style = attribute(node, "style");
        if (style && is_number_style(*style)) continue;
        if (node.tag == "para" && style && is_heading_style(*style)) {
            if (!contains_verse_start(node)) continue;  // the open verse goes on after the heading
            // The heading's words before its first milestone belong to no verse. Closing the open
            // verse keeps them out of it, and the walk below then finds the verse start inside.
            open_verse.reset();
        } else if (node.tag == "verse") {
            if (const std::string* eid = attribute(node, "eid")) {
                if (!open_verse) return fail("Verse end '" + *eid + "' has no matching start.");
                std::string expected(book_code);
                expected += ' ';
                expected += std::to_string(chapter);
                expected += ':';
                expected += verses[*open_verse].label;
                // The end is matched against the label exactly as the start wrote it, for example
                // "GEN 3:16", or "GEN 3:16-17" for a start numbered "16-17".
                if (*eid != expected) return fail("Mismatched verse end '" + *eid + "'.");
                open_verse.reset();
                continue;
            }
            const std::string* number = attribute(node, "number");
            if (!number || number->empty() || number->size() > 32) return fail("Verse number is missing or invalid.");
            if (chapter == 0) return fail("Found a verse before the first chapter.");
            if (!labels.insert(*number).second)
                return fail("Duplicate verse " + std::string(book_code) + " " + std::to_string(chapter) + ":" + *number +
                            ".");
            verses.push_back(ParsedVerse{*number, chapter, {}});
            // An index, not a pointer, because later push_backs may move the vector's elements. A
            // start also replaces a verse still open, so documents without end milestones work.
            open_verse = verses.size() - 1;
            continue;
        }
        TRY(collect_usx_verses(node.children, book_code, chapter, open_verse, labels, verses));
        // Keeps the last word of one paragraph or cell from running into the first of the next.
        // Other elements add no space, since a char may style part of a word: "L" followed by a
        // char "ORD" must stay "LORD". Surplus spaces go in join_words.
        if ((node.tag == "para" || node.tag == "cell") && open_verse) verses[*open_verse].text += ' ';
    }
    return ok();
}

Result<UsxBook> parse_usx_book(std::string_view content) {
    ContentNode root = TRY(TreeBuilder(content).build());

    if (!is_element(root, "usx")) return fail("Expected a <usx> root element.");
    const std::string* version_attribute = attribute(root, "version");
    std::string version = version_attribute ? *version_attribute : std::string();
    // Takes what stands before the first dot, or the whole text without one: "3.0" gives "3" and
    // "2" stays "2", while "30.1" gives "30" and is refused. A missing version is empty and
    // refused as well.
    std::string_view major = std::string_view(version).substr(0, version.find('.'));
    if (major != "2" && major != "3") return fail("USX version '" + version + "' is unsupported. Use USX 2 or 3.");

    // Points into root.children, so it is valid only until split_chapters takes them; the code is
    // copied out before that.
    const ContentNode* book = nullptr;
    std::size_t books = 0;
    for (const ContentNode& child : root.children) {
        if (is_element(child, "book")) {
            book = &child;
            ++books;
        }
    }
    if (books != 1) return fail("Each USX file must contain exactly one book.");
    const std::string* code_attribute = attribute(*book, "code");
    std::string code = unicode::to_upper(code_attribute ? std::string_view(*code_attribute) : std::string_view());
    // Upper-cased first, so small letters given in the file are taken.
    if (!ascii::is_book_code(code))
        return fail("The book needs a three-character USFM code.");

    UsxBook result;
    // Must come before the next line, which moves the children away and drops the paragraphs that
    // hold the name.
    result.name = find_usx_book_name(root.children, USX_BOOK_NAME_STYLES).value_or(code);
    result.chapters = TRY(split_chapters(std::move(root.children), code));

    for (const Chapter& chapter : result.chapters) {
        // Fresh for each chapter, so verse "1" may occur once in every chapter but not twice in
        // one.
        std::unordered_set<std::string> labels;
        std::optional<std::size_t> open_verse;  // a verse never runs on into the next chapter
        TRY(collect_usx_verses(chapter.content, code, chapter.number, open_verse, labels, result.verses));
    }
    // Joining waits until all chapters are walked, because one verse's text arrives in pieces from
    // several nodes and paragraphs.
    for (ParsedVerse& verse : result.verses) verse.text = join_words(verse.text);
    result.code = std::move(code);
    return result;
}

}  // namespace eluvora::scripture
