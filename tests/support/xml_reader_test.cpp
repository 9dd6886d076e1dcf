// The XML pull reader: the events it gives for a table of documents, its errors, and its
// verdict on well-formedness checked against libxml2's xmllint.
#include "support/xml_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

using eluvora::xml::ErrorKind;
using eluvora::xml::Event;
using eluvora::xml::EventKind;
using eluvora::xml::Reader;

// One line per event: "<a x=1>", "</a>", "<a/>", "'text'", "[cdata]", "&name;", "!--", "?xml",
// "?pi", "!DOCTYPE", then "end" or "error:syntax"/"error:attribute".
std::string trace(std::string_view document) {
    // The reader runs until it gives an End event or an error, and the events gathered up to that
    // point are returned. A failing document therefore still shows what was read before the fault:
    // "<a></b>" gives "<a> error:syntax".
    Reader reader(document);
    Event event;
    std::string out;
    while (true) {
        // The blank goes in front of each item after the first, so the result has no trailing
        // blank. This works because each case below adds at least one character, leaving out empty
        // only on the first pass.
        if (!out.empty()) out += ' ';
        // A false result means an error and not the end of input, which arrives as an event of its
        // own. Any kind other than Syntax is printed as the attribute error.
        if (!reader.next(event)) {
            out += reader.error().kind == ErrorKind::Syntax ? "error:syntax" : "error:attribute";
            return out;
        }
        switch (event.kind) {
            case EventKind::StartTag:
            case EventKind::EmptyElement:
                out += "<" + std::string(event.name);
                // Values are written without quotes, so blanks inside a value look like the blanks
                // between events: x="t\tl\nc\r\nd" prints as x=t l c d. The loop keeps the order
                // in which the reader lists the attributes.
                for (const auto& attribute : event.attributes)
                    out += " " + std::string(attribute.name) + "=" + attribute.value;
                out += event.kind == EventKind::EmptyElement ? "/>" : ">";
                break;
            case EventKind::EndTag: out += "</" + std::string(event.name) + ">"; break;
            case EventKind::Text: out += "'" + std::string(event.text) + "'"; break;
            case EventKind::CData: out += "[" + std::string(event.text) + "]"; break;
            case EventKind::Reference: out += "&" + std::string(event.name) + ";"; break;
            case EventKind::Comment: out += "!--"; break;
            case EventKind::Declaration: out += "?xml"; break;
            case EventKind::ProcessingInstruction: out += "?" + std::string(event.name); break;
            case EventKind::Doctype: out += "!DOCTYPE"; break;
            // The one successful way out of the loop.
            case EventKind::End: out += "end"; return out;
        }
    }
}

// A document and the exact string trace must return for it, with events separated by single
// blanks.
struct TraceCase {
    std::string document;
    std::string expected;
};

TEST(XmlReader, GivesOneEventPerConstruct) {
    // An expected string that ends in "end" says the reader accepted the input, which is weaker
    // than being a well-formed document: "<a><b>" and "word" both pass here and are turned down by
    // reads_as_one_document further down.
    const std::vector<TraceCase> cases = {
        {"", "end"},
        {"<a/>", "<a/> end"},
        {"<a></a>", "<a> </a> end"},
        {"\xEF\xBB\xBF<a/>", "<a/> end"},
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>", "?xml '\n' <a/> end"},
        {"<?xml version='1.0' standalone='yes' ?><a/>", "?xml <a/> end"},
        {"<!-- c -- d --><a/>", "!-- <a/> end"},  // comments are not checked for "--"
        {"<?target data?><a/>", "?target <a/> end"},
        {"<!DOCTYPE a [<!ENTITY e \"x>\">]><a/>", "!DOCTYPE <a/> end"},
        // References come as their own events between the text around them.
        {"<p>a &amp; b</p>", "<p> 'a ' &amp; ' b' </p> end"},
        {"<p>&#160;&#xA0;&nbsp;</p>", "<p> &#160; &#xA0; &nbsp; </p> end"},
        {"<p><![CDATA[<&>]]></p>", "<p> [<&>] </p> end"},
        // Line ends in text and CDATA become line feeds.
        {"<p>a\r\nb\rc</p>", "<p> 'a\nb\nc' </p> end"},
        {"<p><![CDATA[a\r\nb]]></p>", "<p> [a\nb] </p> end"},
        // Attribute values: white space normalised, references resolved, order kept.
        {"<a z=\"1\" b='2'/>", "<a z=1 b=2/> end"},
        {"<a x=\"t\tl\nc\r\nd\"/>", "<a x=t l c d/> end"},
        {"<a x=\"&lt;&amp;&#65;&#x42;&quot;&apos;\"/>", "<a x=<&AB\"'/> end"},
        {"<a x = \"1\"/>", "<a x=1/> end"},
        {"<a x=\"&#10;\"/>", "<a x=\n/> end"},
        {"<a></a   >", "<a> </a> end"},
        // Document-level rules are the caller's: two roots, top-level text, open elements.
        {"<a/><b/>", "<a/> <b/> end"},
        {"word", "'word' end"},
        {"<a><b>", "<a> <b> end"},
        {"<ns:a xmlns:ns='u'/>", "<ns:a xmlns:ns=u/> end"},
        {"<\xC3\xA9l\xC3\xA9ment/>", "<\xC3\xA9l\xC3\xA9ment/> end"},
        {"<p>a > b</p>", "<p> 'a > b' </p> end"},
        // Errors.
        {"<a></b>", "<a> error:syntax"},
        {"</a>", "error:syntax"},
        {"<a>&</a>", "<a> error:syntax"},
        {"<a>&amp</a>", "<a> error:syntax"},
        {"<a>&#12</a>", "<a> error:syntax"},
        {"<a", "error:syntax"},
        {"<a x=\"1></a>", "error:syntax"},
        {"<!-- open", "error:syntax"},
        {"<a><![CDATA[x</a>", "<a> error:syntax"},
        {"<a><?pi</a>", "<a> error:syntax"},
        {"<!ELEMENT a>", "error:syntax"},
        {"< a/>", "error:syntax"},
        {"<1a/>", "error:syntax"},
        {"<a/> <?xml version=\"1.0\"?>", "<a/> ' ' error:syntax"},
        {"<?xml encoding=\"utf-8\"?><a/>", "error:syntax"},
        {"<?xml version=\"2.0\"?><a/>", "error:syntax"},
        {"<a>]]></a>", "<a> error:syntax"},
        {"<a>\x01</a>", "<a> error:syntax"},
        {"<a>\xC3</a>", "<a> error:syntax"},
        {"<a>\xED\xA0\x80</a>", "<a> error:syntax"},  // an encoded surrogate
        {"<a x=\"1\" x=\"2\"/>", "error:attribute"},
        {"<a x/>", "error:attribute"},
        {"<a x=1/>", "error:attribute"},
        {"<a x=\"1\"y=\"2\"/>", "error:attribute"},
        {"<a x=\"&nbsp;\"/>", "error:attribute"},
        {"<a x=\"&#0;\"/>", "error:attribute"},
        {"<a x=\"&amp\"/>", "error:attribute"},
        {"<a x=\"<\"/>", "error:attribute"},
    };
    for (const auto& c : cases) EXPECT_EQ(trace(c.document), c.expected) << c.document;
}

TEST(XmlReader, ErrorsSayWhereTheyAre) {
    // The position is that of the end tag and counts from one. On the second line two blanks fill
    // columns 1 and 2 and <b> fills 3 to 5, so </c> starts at column 6.
    Reader reader("<a>\n  <b></c>");
    Event event;
    // Both conditions are needed: next returns false at the error, and the End check stops the
    // loop if the reader wrongly accepts the document.
    while (reader.next(event) && event.kind != EventKind::End) {}
    EXPECT_EQ(reader.error().description, "end tag `c` does not match start tag `b` at line 2 column 6");
}

TEST(XmlReader, ResolvesCharacterReferences) {
    struct Case {
        std::string name;
        char32_t expected;  // 0: malformed
    };
    // Names are given as the reader delivers them, without the ampersand and semicolon. The limits
    // are tested from both sides: 1114111 is 0x10FFFF, the last code point, and 1114112 is one
    // past it. An upper-case X, a sign, a surrogate and trailing letters are malformed. Zero can
    // stand for failure because a reference to U+0000 is itself refused.
    const std::vector<Case> cases = {
        {"#65", 'A'},       {"#x41", 'A'},         {"#xa0", 0xA0},     {"#1114111", 0x10FFFF},
        {"#x10FFFF", 0x10FFFF}, {"#1", 1},         {"#0", 0},          {"#x0", 0},
        {"#X41", 0},        {"#-5", 0},            {"#+5", 0},         {"#xD800", 0},
        {"#1114112", 0},    {"#99999999999", 0},   {"#", 0},           {"#x", 0},
        {"#12a", 0},        {"amp", 0},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_EQ(eluvora::xml::resolve_character_reference(c.name, error), c.expected) << c.name;
        // The message must be filled exactly when the result is 0, so a caller may test either
        // one. The string is new in each pass, so no earlier message can leak in.
        EXPECT_EQ(error.empty(), c.expected != 0) << c.name;
    }
}

// One tag: up to MAX_ATTRIBUTES distinct names, each name once, whether the repeat sits among
// the first few names or far past them.
TEST(XmlReader, BoundsTheAttributesOfOneTag) {
    // Builds one empty element with the names a0, a1 and so on up to count - 1, then optionally
    // one more attribute whose name the caller picks from those. An empty repeated adds nothing.
    const auto tag = [](std::size_t count, std::string repeated = "") {
        std::string out = "<para";
        for (std::size_t k = 0; k < count; ++k) out += " a" + std::to_string(k) + "=\"v\"";
        if (!repeated.empty()) out += " " + repeated + "=\"w\"";
        return out + "/>";
    };
    // Reads a single event and returns "read" or the error description. The count is zeroed first,
    // so a refused tag reports 0 attributes.
    const auto read = [](const std::string& document, std::size_t& attributes) {
        Reader reader(document);
        Event event;
        attributes = 0;
        if (!reader.next(event)) return reader.error().description;
        attributes = event.attributes.size();
        return std::string("read");
    };
    // The columns below follow from the text tag builds: "<para" takes 5 and each one-digit
    // attribute takes 7. For tag(3, "a1") that is 5 + 21 = 26, then a blank at 27, so the repeated
    // name starts at column 28. An excess of attributes is reported at the start of the element
    // instead. The last case holds 255 names plus the repeat, exactly 256, so the duplicate is
    // what gets reported and not the limit.
    const std::size_t most = eluvora::xml::MAX_ATTRIBUTES;
    struct Case {
        std::string document;
        std::string expected;
        std::size_t attributes;
    } cases[] = {
        {tag(most), "read", most},
        {tag(most + 1), "element `para` carries more than 256 attributes at line 1 column 1", 0},
        {tag(550'000), "element `para` carries more than 256 attributes at line 1 column 1", 0},
        {tag(3, "a1"), "duplicate attribute `a1` at line 1 column 28", 0},
        {tag(9, "a0"), "duplicate attribute `a0` at line 1 column 70", 0},
        {tag(200, "a150"), "duplicate attribute `a150` at line 1 column 1697", 0},
        {tag(most - 1, "a" + std::to_string(most - 2)), "duplicate attribute `a254` at line 1 column 2192", 0},
    };
    for (const Case& c : cases) {
        std::size_t attributes = 0;
        // Only the first 60 characters are printed on failure, since the largest document holds
        // 550,000 attributes.
        EXPECT_EQ(read(c.document, attributes), c.expected) << c.document.substr(0, 60);
        EXPECT_EQ(attributes, c.attributes) << c.document.substr(0, 60);
    }
    // The set that takes over past the first few names is emptied for each tag.
    const std::string two_tags = "<a>" + tag(20) + tag(20) + "</a>";
    Reader reader(two_tags);
    Event event;
    // The three events are <a> and the two para tags. Both para tags use the names a0 to a19, so a
    // name remembered from the first would make the second fail as a duplicate. The size check
    // also shows that the reused event holds 20 attributes and not 40.
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(reader.next(event)) << reader.error().description;
        if (k > 0) {
            EXPECT_EQ(event.attributes.size(), 20u);
        }
    }
}

// Character references keep tab, line feed and carriage return through attribute
// normalisation; entity references give back the markup characters.
TEST(XmlReader, EscapedTextReadsBack) {
    const std::string original = "a<b>&\"c\"\td\ne\r";
    // Tab, line feed and carriage return must be written as references here, because the same
    // characters typed directly into an attribute value are turned into blanks.
    const std::string document = "<a x=\"a&lt;b&gt;&amp;&quot;c&quot;&#9;d&#10;e&#13;\">x&lt;y&amp;z&gt;</a>";
    Reader reader(document);
    Event event;
    ASSERT_TRUE(reader.next(event));
    ASSERT_EQ(event.attributes.size(), 1u);
    EXPECT_EQ(event.attributes[0].value, original);
    std::string text;
    // Text between tags arrives in pieces, here x, lt, y, amp, z and gt, so it has to be joined
    // before it can be compared.
    while (reader.next(event) && event.kind != EventKind::EndTag) {
        if (event.kind == EventKind::Text) text += event.text;
        // Any name other than lt and gt is taken as an ampersand, which is enough for this
        // document; a new reference in it needs its own branch.
        if (event.kind == EventKind::Reference) text += event.name == "lt" ? "<" : event.name == "gt" ? ">" : "&";
    }
    EXPECT_EQ(text, "x<y&z>");
}

// Drives the reader over a whole document the way a caller that wants one well-formed root
// would: one root element, only white space, comments and PIs outside it, nothing left open.
bool reads_as_one_document(std::string_view document) {
    Reader reader(document);
    Event event;
    int roots = 0;
    while (reader.next(event)) {
        switch (event.kind) {
            // A document with no element at all ends with roots at 0, and one with an unclosed
            // element ends at a depth above 0; both are refused.
            case EventKind::End: return roots == 1 && reader.depth() == 0;
            case EventKind::StartTag:
            case EventKind::EmptyElement:
                // The depth is read after the event. A start tag has already raised it, so a root
                // shows depth 1, while an empty element leaves it unchanged and shows 0 as a root.
                // In "<a><b/></a>", b is seen at depth 1 and is not counted.
                if (reader.depth() == (event.kind == EventKind::StartTag ? 1u : 0u)) ++roots;
                if (roots > 1) return false;
                break;
            case EventKind::Text:
            case EventKind::CData:
            case EventKind::Reference:
                // Outside the root a CDATA section or a reference is refused even if it stands for
                // a blank; plain text may be white space.
                if (reader.depth() == 0) {
                    if (event.kind != EventKind::Text) return false;
                    // Carriage return is missing from the list because the reader has already
                    // turned line ends into line feeds.
                    for (char c : event.text)
                        if (c != ' ' && c != '\t' && c != '\n') return false;
                }
                break;
            default: break;
        }
        // The reader passes any entity name through as an event, such as nbsp, so the limit to
        // XML's five predefined names is applied here.
        if (event.kind == EventKind::Reference && event.name[0] != '#') {
            const auto n = event.name;
            if (n != "lt" && n != "gt" && n != "amp" && n != "quot" && n != "apos") return false;
        }
        // Numeric references in text also arrive unresolved, so the character they name is checked
        // here; otherwise "&#0;" could pass.
        if (event.kind == EventKind::Reference && event.name[0] == '#') {
            std::string error;
            if (eluvora::xml::resolve_character_reference(event.name, error) == 0) return false;
        }
    }
    // Reached when next returns false, so any reader error counts as not well-formed.
    return false;
}

bool xmllint_accepts(const std::string& document) {
    // The process id keeps test processes running side by side from overwriting each other's file.
    // Within one process the name is the same for each call, so calls must not overlap.
    auto path = std::filesystem::temp_directory_path() / ("usx_oracle_" + std::to_string(::getpid()) + ".xml");
    {
        // The inner scope closes the stream, and so flushes it, before xmllint opens the file.
        // Binary mode keeps bytes such as \r\n as the document has them.
        std::ofstream out(path, std::ios::binary);
        out << document;
    }
    std::string command = "xmllint --noout --nonet '" + path.string() + "' > /dev/null 2>&1";
    // Any non-zero status counts as a refusal, including the shell failing to find xmllint. The
    // calling test therefore checks for the program first.
    int status = std::system(command.c_str());
    std::filesystem::remove(path);
    return status == 0;
}

TEST(XmlReader, AgreesWithXmllintOnWellFormedness) {
    if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
    // No verdicts are listed: each document is judged by both parsers and the two answers must
    // match, so accepting too much fails just as refusing too much does.
    const std::vector<std::string> documents = {
        "<a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<usx version=\"3.0\"><book code=\"GEN\"/></usx>\n",
        "\xEF\xBB\xBF<a/>",
        "<!-- lead --><a/><?pi x?>\n",
        "<a>x &amp; y &#160; &#x2014; &lt;&gt;&quot;&apos;</a>",
        "<a b=\"1\" c='2' d = \"&amp;&#65;\"/>",
        "<a><![CDATA[ <not> &markup; ]]></a>",
        "<a>\r\n</a>",
        "<a></a >",
        "<\xC3\xA9/>",
        "<a\xCC\x81/>",       // a combining mark may follow the first letter of a name
        "<\xCC\x81/>",        // but not start it
        "<a>\xEF\xBF\xBE</a>", // U+FFFE is not a character
        "<a>\x0B</a>",
        "<a>\xC0\x80</a>",    // overlong
        "<a></b>",
        "</a>",
        "<a>",
        "<a/><b/>",
        "text",
        "<a/>tail",
        "<a>&</a>",
        "<a>&amp</a>",
        "<a>&#0;</a>",
        "<a>&#xD800;</a>",
        "<a>&#x110000;</a>",
        "<a>&#X41;</a>",
        "<a>]]></a>",
        "<a x=\"1\" x=\"2\"/>",
        "<a x/>",
        "<a x=1/>",
        "<a x=\"1\"y=\"2\"/>",
        "<a x=\"<\"/>",
        "<a x=\"&#0;\"/>",
        "<a/ >",
        "< a/>",
        "<a><!-- open</a>",
        "<a><![CDATA[x</a>",
        " <?xml version=\"1.0\"?><a/>",
        "<?xml version=\"1.0\" standalone=\"maybe\"?><a/>",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" version=\"1.0\"?><a/>",
        "<a><?xml version=\"1.0\"?></a>",
        "<a>\t\n</a>",
        "<a x=\">\" y='\"'/>",
        "<a>&#x1F600;&#55296;</a>",
        "<a><?pi?><?pi-x data?></a>",
        "<a>x</a>\n<!-- after -->\n",
        "<a:b:c/>",
        "<a>\xF0\x9F\x98\x80 \xE2\x80\xA8</a>",
        "<a>\xF4\x90\x80\x80</a>",  // beyond U+10FFFF
    };
    for (const auto& document : documents)
        EXPECT_EQ(reads_as_one_document(document), xmllint_accepts(document)) << document;
}

}  // namespace
