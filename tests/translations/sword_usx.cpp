// The SWORD-to-USX converter: reads mod2imp's entries in order and writes USX 3 books.
//
// OSIS in the module                                  USX written
//   milestone x-usfm-h / toc1 / toc2 / toc3            <para style="h|toc1|toc2|toc3">
//   title type="main" level=N                          <para style="mtN">
//   title type="psalm"                                 <para style="d">
//   title (other, e.g. Psalm 119's letters)            <para style="qa">
//   chapter sID (in the "C:0" entry)                   <chapter number style="c" sid>, and
//                                                      <chapter eid> before the next one
//   div type="x-p" sID, lb type="x-p"                  a new <para style="p">
//   l sID level=N                                      a new <para style="qN">
//   an entry "C:V"                                     <verse number style="v" sid> ... <verse eid>
//   w lemma="strong:H0430 …"                           <char style="w" strong="H0430,…">
//   transChange added / divineName / q who="Jesus"     <char style="add" | "nd" | "wj">
//   foreign                                            <char style="tl">
//   note placement="foot"                              <note caller="+" style="f"> with
//     reference type="annotateRef", the rest             <char style="fr">, <char style="ft">
// Everything between a preverse milestone's sID and eID comes before the verse's milestone.
// Other elements (seg, lg, milestones, div eIDs) pass their content through or are dropped.
#include "sword_usx.hpp"

#include <array>
#include <cctype>
#include <cstdio>
#include <optional>

namespace eluvora::testing {

namespace {

// A Tag holds its own copies of the name and values, so it stays usable after the text it was
// parsed from is gone.
struct Tag {
    enum class Kind { Start, End, Empty } kind = Kind::Start;
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;  // values still escaped

    // Null means the attribute is absent, which differs from one that is present with an empty
    // value. The pointer refers into this Tag and must not outlive it. If a name is repeated, the
    // first one wins.
    const std::string* get(std::string_view key) const {
        for (const auto& [name_, value] : attributes)
            if (name_ == key) return &value;
        return nullptr;
    }
    bool has(std::string_view key) const { return get(key) != nullptr; }
    bool is(std::string_view key, std::string_view value) const {
        const std::string* v = get(key);
        return v && *v == value;
    }
};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Takes what stands between "<" and ">". For example, /w gives End "w", and lb type="x-p"/ gives
// Empty "lb" with one attribute. The slash is cut off before the name is read, so it never becomes
// part of a name.
Tag parse_tag(std::string_view body) {
    Tag tag;
    if (!body.empty() && body.front() == '/') {
        tag.kind = Tag::Kind::End;
        body.remove_prefix(1);
    } else if (!body.empty() && body.back() == '/') {
        tag.kind = Tag::Kind::Empty;
        body.remove_suffix(1);
    }
    std::size_t i = 0;
    while (i < body.size() && !is_space(body[i])) ++i;
    tag.name = std::string(body.substr(0, i));
    while (i < body.size()) {
        while (i < body.size() && is_space(body[i])) ++i;
        std::size_t name_start = i;
        while (i < body.size() && body[i] != '=' && !is_space(body[i])) ++i;
        std::string name(body.substr(name_start, i - name_start));
        while (i < body.size() && (is_space(body[i]) || body[i] == '=')) ++i;
        // An attribute without a quoted value ends the parse. The attributes read before it are
        // kept, so a damaged tag still has its name and can be handled.
        if (i >= body.size() || (body[i] != '"' && body[i] != '\'')) break;
        char quote = body[i];
        std::size_t close = body.find(quote, i + 1);
        if (close == std::string_view::npos) break;
        tag.attributes.emplace_back(std::move(name), std::string(body.substr(i + 1, close - i - 1)));
        i = close + 1;
    }
    return tag;
}

// Splits an OSIS fragment into text runs and tags; text stays escaped as the module has it.
struct Piece {
    bool is_tag = false;
    // A view into the fragment handed to split_fragment, so that fragment must outlive the pieces.
    // It is empty when is_tag is true.
    std::string_view text;
    Tag tag;
};

// Cuts the fragment at each "<" and the next ">", keeping the order. "a<w>b</w>" gives four
// pieces: the text "a", the start of w, the text "b" and the end of w. No empty text pieces are
// made.
std::vector<Piece> split_fragment(std::string_view fragment) {
    std::vector<Piece> pieces;
    std::size_t i = 0;
    while (i < fragment.size()) {
        std::size_t lt = fragment.find('<', i);
        if (lt == std::string_view::npos) lt = fragment.size();
        if (lt > i) pieces.push_back(Piece{false, fragment.substr(i, lt - i), {}});
        if (lt >= fragment.size()) break;
        std::size_t gt = fragment.find('>', lt);
        if (gt == std::string_view::npos) break;  // a cut-off tag: dropped
        pieces.push_back(Piece{true, {}, parse_tag(fragment.substr(lt + 1, gt - lt - 1))});
        i = gt + 1;
    }
    return pieces;
}

bool is_blank(std::string_view text) {
    for (char c : text)
        if (!is_space(c)) return false;
    return true;
}

// Keeps the escaped text well-formed: a stray "&" that begins no reference becomes "&amp;".
void append_text(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '&') {
            std::size_t semicolon = text.find(';', i);
            // A reference needs at least one character between "&" and ";", and the ";" at most 10
            // places on. In "a & b; c" the ";" is near enough, but the space between fails the
            // character check below, so the "&" is escaped.
            bool reference = semicolon != std::string_view::npos && semicolon - i <= 10 && semicolon > i + 1;
            for (std::size_t k = i + 1; reference && k < semicolon; ++k)
                if (!(std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '#')) reference = false;
            out += reference ? "&" : "&amp;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
}

// Keeps the "strong:" items of a lemma and joins their numbers with commas: "strong:H0430
// strong:H0853" becomes "H0430,H0853". Items with another prefix are skipped. The result is empty
// when there are none, and write_fragment then leaves out the strong attribute.
std::string strong_numbers(std::string_view lemma) {
    std::string out;
    std::size_t i = 0;
    while (i < lemma.size()) {
        while (i < lemma.size() && lemma[i] == ' ') ++i;
        std::size_t end = lemma.find(' ', i);
        if (end == std::string_view::npos) end = lemma.size();
        std::string_view item = lemma.substr(i, end - i);
        if (item.substr(0, 7) == "strong:") {
            if (!out.empty()) out += ',';
            out += item.substr(7);
        }
        i = end;
    }
    return out;
}

// Writes one book. Paragraphs are opened lazily, when content arrives, so that block markers
// with nothing after them leave no empty paragraph; character styles open when a paragraph
// closes under them are closed and opened again in the next paragraph.
class BookWriter {
public:
    // The document header is written at once, so even a book that receives no entries ends as a
    // complete document after finish(). The code is kept because each sid and eid repeats it.
    BookWriter(std::string code) : m_code(std::move(code)) {
        m_out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<usx version=\"3.0\">\n<book code=\"" + m_code +
                "\" style=\"id\">- King James Version (engKJV2006eb)</book>\n";
    }

    void book_heading(std::string_view text) { write_fragment(text, Place::BookHeading); }

    void chapter_heading(unsigned chapter, std::string_view text) {
        // Must run before m_chapter changes, because the end milestone is built from it. Going
        // from chapter 1 to 2 in Genesis writes the eid "GEN 1" first, then the start of chapter
        // 2.
        end_chapter();
        m_chapter = chapter;
        m_out += "<chapter number=\"" + std::to_string(chapter) + "\" style=\"c\" sid=\"" + m_code + " " +
                 std::to_string(chapter) + "\"/>\n";
        // Goes back to plain paragraphs, so a chapter that ended in poetry such as q2 does not
        // pass that style on to the next one.
        m_block = "p";
        write_fragment(text, Place::ChapterHeading);
    }

    // Writes one verse entry from start to end milestone. The chapter in both ids is m_chapter, so
    // chapter_heading must have run for this chapter before its first verse. The paragraph stays
    // open afterwards, and the next verse continues in it unless a block marker comes.
    void verse(std::string_view label, std::string_view text) {
        m_verse = std::string(label);
        m_verse_started = false;
        // The flag is cleared for each verse, so a pre-verse section whose eID never came cannot
        // hold back the start of this one.
        m_in_preverse = false;
        write_fragment(text, Place::Verse);
        // An entry with no content never triggers the lazy start, so the milestone is written
        // here. Each end milestone therefore has its start.
        if (!m_verse_started) start_verse();
        // Character styles still open are closed before the end milestone, so that it does not
        // land inside one of them and none of them runs on into the next verse.
        close_source_frames();
        // The paragraph may be closed at this point, because a block marker came last or a title
        // frame was just popped. The end milestone needs one around it.
        ensure_para();
        m_out += "<verse eid=\"" + m_code + " " + std::to_string(m_chapter) + ":" + m_verse + "\"/>";
    }

    // Moves the text out, so the writer is spent after this call. imp_to_usx replaces or drops it
    // afterwards.
    std::string finish() {
        end_chapter();
        m_out += "</usx>\n";
        return std::move(m_out);
    }

private:
    enum class Place { BookHeading, ChapterHeading, Verse };

    // One open OSIS element. The stack of frames follows the nesting of the source, whether or not
    // an element has a USX counterpart, so that end tags can be matched.
    struct Frame {
        std::string source;  // the OSIS element name this frame closes on
        std::string open;    // USX start tag, empty when the element writes nothing itself
        std::string close;
        // True while the start tag stands in the output without its end tag. close_para sets it
        // back to false, and ensure_para then writes the start tag again in the next paragraph.
        bool written = false;
        bool is_note = false;
        bool is_title = false;
        // The paragraph style in force when the title began. pop_frame puts it back, so a psalm
        // title does not turn the verses after it into "d" paragraphs.
        std::string block_before_title;
    };

    void end_chapter() {
        // The paragraph is closed first, since the chapter end stands between paragraphs and not
        // inside one. While m_chapter is 0 no chapter has begun, so only the paragraph is closed.
        close_para();
        if (m_chapter > 0) m_out += "<chapter eid=\"" + m_code + " " + std::to_string(m_chapter) + "\"/>\n";
    }

    void start_verse() {
        // Set before anything is written, so that each entry gets one start milestone however many
        // runs of text follow.
        m_verse_started = true;
        ensure_para();
        m_out += "<verse number=\"" + m_verse + "\" style=\"v\" sid=\"" + m_code + " " + std::to_string(m_chapter) +
                 ":" + m_verse + "\"/>";
    }

    bool in_title() const {
        for (const auto& frame : m_frames)
            if (frame.is_title) return true;
        return false;
    }

    // Looks through the whole stack and not just its top, because a note can hold further
    // elements, such as a reference, that lie above it.
    bool in_note() const {
        for (const auto& frame : m_frames)
            if (frame.is_note) return true;
        return false;
    }

    // Brings the output up to date with the state: opens the paragraph if needed, then writes the
    // pending start tags. With m_block "q1" and a waiting w frame it writes the q1 paragraph tag
    // and then the char tag. It must come before text or a verse milestone is appended.
    void ensure_para() {
        if (!m_para_open) {
            m_out += "<para style=\"" + m_block + "\">";
            m_para_open = true;
        }
        // Runs from the outermost frame to the innermost, the reverse of the order in close_para,
        // so the tags nest properly.
        for (auto& frame : m_frames) {
            if (!frame.written && !frame.open.empty()) {
                m_out += frame.open;
                frame.written = true;
            }
        }
    }

    void close_para() {
        if (!m_para_open) return;
        for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it) {
            if (it->written) m_out += it->close;
            it->written = false;
        }
        m_out += "</para>\n";
        m_para_open = false;
    }

    void new_block(std::string style) {
        // A paragraph break inside a footnote would cut the note in two, so block markers there
        // are ignored.
        if (in_note()) return;
        close_para();
        // Only the style is remembered here. If a paragraph marker is followed directly by a
        // poetry line of level 1, the second call replaces "p" with "q1", and just one paragraph
        // is written.
        m_block = std::move(style);
    }

    void close_source_frames() {
        while (!m_frames.empty()) pop_frame();
    }

    void pop_frame() {
        // The frame is taken off the stack before anything else, because close_para below walks
        // the stack and would write its end tag a second time.
        Frame frame = std::move(m_frames.back());
        m_frames.pop_back();
        if (frame.written) m_out += frame.close;
        if (frame.is_title) {
            close_para();
            m_block = frame.block_before_title;
        }
    }

    // Verse content begins with the first text or character style outside pre-verse material.
    void maybe_start_verse() {
        // A title inside a verse entry, such as a psalm's, is written ahead of the verse. The
        // place check keeps headings before the first verse from starting one with an empty label.
        if (m_place == Place::Verse && !m_verse_started && !m_in_preverse && !in_title()) start_verse();
    }

    void push(std::string source, std::string open, std::string close) {
        // Runs before the new frame is on the stack, so the verse milestone comes before the
        // character style and not inside it. Elements that write no tag of their own do not start
        // a verse; their text does.
        if (!open.empty()) maybe_start_verse();
        Frame frame;
        frame.source = std::move(source);
        frame.open = std::move(open);
        frame.close = std::move(close);
        m_frames.push_back(std::move(frame));
    }

    void text(std::string_view run) {
        // White space between block markers would otherwise open paragraphs holding nothing but
        // blanks. Inside an open paragraph it separates words and is kept.
        if (is_blank(run) && !m_para_open) return;
        maybe_start_verse();
        // Footnote text after its reference goes into an ft character style.
        if (!m_frames.empty() && m_frames.back().is_note && !is_blank(run)) {
            push("", "<char style=\"ft\">", "</char>");
            // The name begins with a control character, which no element name can contain, so no
            // end tag matches this frame. It is closed when the note below it closes.
            m_frames.back().source = "\x01ft";
        }
        ensure_para();
        append_text(m_out, run);
    }

    // Turns one entry into calls on the frame stack. Block markers, header milestones and titles
    // are tested first, because most of them arrive as empty tags and the later "empty" branch
    // would drop them.
    void write_fragment(std::string_view fragment, Place place) {
        m_place = place;
        for (const Piece& piece : split_fragment(fragment)) {
            if (!piece.is_tag) {
                text(piece.text);
                continue;
            }
            const Tag& tag = piece.tag;
            if (tag.kind == Tag::Kind::End) {
                end_element(tag.name);
                continue;
            }
            bool empty = tag.kind == Tag::Kind::Empty;
            if (tag.name == "div" && tag.is("type", "x-milestone") && tag.is("subType", "x-preverse")) {
                if (tag.has("sID")) m_in_preverse = true;
                if (tag.has("eID")) {
                    m_in_preverse = false;
                    // The verse starts as soon as the pre-verse section ends, without waiting for
                    // text.
                    if (place == Place::Verse && !m_verse_started) start_verse();
                }
            } else if ((tag.name == "div" && tag.is("type", "x-p") && tag.has("sID")) ||
                       (tag.name == "lb" && tag.is("type", "x-p"))) {
                new_block("p");
            } else if (tag.name == "l" && tag.has("sID")) {
                const std::string* level = tag.get("level");
                new_block("q" + (level ? *level : std::string("1")));
            } else if (tag.name == "milestone") {
                static const std::array<std::pair<std::string_view, std::string_view>, 4> styles = {{
                    {"x-usfm-h", "h"}, {"x-usfm-toc1", "toc1"}, {"x-usfm-toc2", "toc2"}, {"x-usfm-toc3", "toc3"},
                }};
                for (const auto& [type, style] : styles) {
                    if (tag.is("type", type) && tag.has("n")) {
                        // These header paragraphs are complete in themselves and bypass the frame
                        // stack, so an open paragraph has to be closed first to avoid nesting.
                        close_para();
                        m_out += "<para style=\"" + std::string(style) + "\">";
                        append_text(m_out, *tag.get("n"));
                        m_out += "</para>\n";
                    }
                }
            } else if (tag.name == "title" && !empty) {
                Frame frame;
                frame.source = "title";
                frame.is_title = true;
                // Saved before m_block is changed below, or the title's own style would be
                // restored at its end.
                frame.block_before_title = m_block;
                std::string style = "qa";
                if (tag.is("type", "main")) {
                    const std::string* level = tag.get("level");
                    style = "mt" + (level ? *level : std::string("1"));
                } else if (tag.is("type", "psalm")) {
                    style = "d";
                }
                if (!in_note()) {
                    close_para();
                    // The title's paragraph is opened only when its text arrives. Its frame has no
                    // start tag, because the paragraph style does the work. A main title with
                    // level 2 gives "mt2", and one without a level "mt1".
                    m_block = style;
                }
                m_frames.push_back(std::move(frame));
            } else if (empty) {
                // chapter, lg, div eIDs and other milestones: nothing to write
            } else if (tag.name == "w") {
                std::string open = "<char style=\"w\"";
                if (const std::string* lemma = tag.get("lemma")) {
                    std::string numbers = strong_numbers(*lemma);
                    if (!numbers.empty()) open += " strong=\"" + numbers + "\"";
                }
                push("w", open + ">", "</char>");
            } else if (tag.name == "transChange") {
                push("transChange", "<char style=\"add\">", "</char>");
            } else if (tag.name == "divineName") {
                push("divineName", "<char style=\"nd\">", "</char>");
            } else if (tag.name == "q" && tag.is("who", "Jesus") && !tag.has("sID") && !tag.has("eID")) {
                push("q", "<char style=\"wj\">", "</char>");
            } else if (tag.name == "foreign") {
                push("foreign", "<char style=\"tl\">", "</char>");
            } else if (tag.name == "note") {
                push("note", "<note caller=\"+\" style=\"f\">", "</note>");
                // push has just added the note as the top frame, so back() is that note. The flag
                // must be set before any text is handled, since text() relies on it to open the ft
                // style.
                m_frames.back().is_note = true;
            } else if (tag.name == "reference" && in_note()) {
                push("reference", "<char style=\"fr\">", "</char>");
            } else {
                // The frame is pushed although it writes nothing, so that its end tag finds its
                // own start and does not close an outer element of the same name.
                push(tag.name, "", "");  // seg and the like: content passes through
            }
        }
    }

    // Closes the innermost open frame for this element (and any ft frame above it); an end tag
    // whose start tag the entry does not hold is ignored.
    void end_element(const std::string& name) {
        // Searches from the innermost frame outwards. With q and w open, an end tag for q closes w
        // first and then q; a later end tag for w finds nothing and is ignored. The output stays
        // nested even where the source overlaps.
        for (std::size_t i = m_frames.size(); i-- > 0;) {
            if (m_frames[i].source == name) {
                while (m_frames.size() > i) pop_frame();
                return;
            }
        }
    }

    std::string m_code;
    std::string m_out;
    // Zero until the first chapter_heading, which is how end_chapter knows there is no chapter to
    // end.
    unsigned m_chapter = 0;
    std::string m_verse;
    bool m_verse_started = false;
    bool m_in_preverse = false;
    bool m_para_open = false;
    // The style for the next paragraph to be opened, not necessarily that of the one open now.
    std::string m_block = "p";
    Place m_place = Place::BookHeading;
    std::vector<Frame> m_frames;
};

// A chapter of 0 stands for the book's own heading, and a verse of 0 for a chapter's heading.
// imp_to_usx chooses the writer's method by these zeros.
struct Key {
    std::string book;
    unsigned chapter = 0;
    unsigned verse = 0;
};

std::optional<Key> parse_key(std::string_view line) {
    // The last space is the one that counts, because book names contain spaces: "I Samuel 3:1"
    // splits into "I Samuel" and "3:1".
    std::size_t space = line.rfind(' ');
    if (space == std::string_view::npos) return std::nullopt;
    std::string_view reference = line.substr(space + 1);
    std::size_t colon = reference.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    Key key;
    key.book = std::string(line.substr(0, space));
    // stoul throws when there are no digits or the number is too large. Both cases become an empty
    // result, which the callers handle in their own ways.
    try {
        key.chapter = static_cast<unsigned>(std::stoul(std::string(reference.substr(0, colon))));
        key.verse = static_cast<unsigned>(std::stoul(std::string(reference.substr(colon + 1))));
    } catch (...) {
        return std::nullopt;
    }
    return key;
}

std::string_view code_of(std::string_view sword_name) {
    for (const auto& book : sword_book_names())
        if (book.sword_name == sword_name) return book.code;
    // An empty view means the name is not in the table. Otherwise the view points at a string
    // literal, so it stays valid for the whole run.
    return {};
}

// Calls f(key line without "$$$", entry text) for every entry.
template <typename F>
void for_each_entry(std::string_view imp, F&& f) {
    std::size_t at = 0;
    while (at < imp.size()) {
        std::size_t key_start = imp.find("$$$", at);
        if (key_start == std::string_view::npos) return;
        std::size_t key_end = imp.find('\n', key_start);
        if (key_end == std::string_view::npos) key_end = imp.size();
        // The search starts at the newline that ends the key line, not after it. For an entry
        // without text, that same newline stands before the next "$$$", so next equals key_end and
        // the body is empty.
        std::size_t next = imp.find("\n$$$", key_end);
        std::size_t body_end = next == std::string_view::npos ? imp.size() : next;
        std::string_view body = key_end < body_end ? imp.substr(key_end + 1, body_end - key_end - 1) : std::string_view{};
        f(imp.substr(key_start + 3, key_end - key_start - 3), body);
        // Steps over the newline, so the next search begins right at the following "$$$".
        at = next == std::string_view::npos ? imp.size() : next + 1;
    }
}

}  // namespace

const std::vector<SwordBookName>& sword_book_names() {
    // The names must match the spelling in the key lines exactly. A book whose name differs gets
    // no code, and both imp_to_usx and imp_verse_counts pass over it without an error.
    static const std::vector<SwordBookName> names = {
        {"GEN", "Genesis"}, {"EXO", "Exodus"}, {"LEV", "Leviticus"}, {"NUM", "Numbers"},
        {"DEU", "Deuteronomy"}, {"JOS", "Joshua"}, {"JDG", "Judges"}, {"RUT", "Ruth"},
        {"1SA", "I Samuel"}, {"2SA", "II Samuel"}, {"1KI", "I Kings"}, {"2KI", "II Kings"},
        {"1CH", "I Chronicles"}, {"2CH", "II Chronicles"}, {"EZR", "Ezra"}, {"NEH", "Nehemiah"},
        {"EST", "Esther"}, {"JOB", "Job"}, {"PSA", "Psalms"}, {"PRO", "Proverbs"},
        {"ECC", "Ecclesiastes"}, {"SNG", "Song of Solomon"}, {"ISA", "Isaiah"}, {"JER", "Jeremiah"},
        {"LAM", "Lamentations"}, {"EZK", "Ezekiel"}, {"DAN", "Daniel"}, {"HOS", "Hosea"},
        {"JOL", "Joel"}, {"AMO", "Amos"}, {"OBA", "Obadiah"}, {"JON", "Jonah"},
        {"MIC", "Micah"}, {"NAM", "Nahum"}, {"HAB", "Habakkuk"}, {"ZEP", "Zephaniah"},
        {"HAG", "Haggai"}, {"ZEC", "Zechariah"}, {"MAL", "Malachi"}, {"MAT", "Matthew"},
        {"MRK", "Mark"}, {"LUK", "Luke"}, {"JHN", "John"}, {"ACT", "Acts"},
        {"ROM", "Romans"}, {"1CO", "I Corinthians"}, {"2CO", "II Corinthians"}, {"GAL", "Galatians"},
        {"EPH", "Ephesians"}, {"PHP", "Philippians"}, {"COL", "Colossians"}, {"1TH", "I Thessalonians"},
        {"2TH", "II Thessalonians"}, {"1TI", "I Timothy"}, {"2TI", "II Timothy"}, {"TIT", "Titus"},
        {"PHM", "Philemon"}, {"HEB", "Hebrews"}, {"JAS", "James"}, {"1PE", "I Peter"},
        {"2PE", "II Peter"}, {"1JN", "I John"}, {"2JN", "II John"}, {"3JN", "III John"},
        {"JUD", "Jude"}, {"REV", "Revelation of John"},
    };
    return names;
}

Result<std::string> read_sword_module(std::string_view module) {
    // The name becomes part of a shell command line, where a space or a semicolon would have a
    // meaning of its own, so only letters and digits are accepted.
    for (char c : module)
        if (!std::isalnum(static_cast<unsigned char>(c))) return fail("Not a SWORD module name.");
    std::string command = "mod2imp " + std::string(module) + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return fail("mod2imp could not be started.");
    std::string out;
    std::array<char, 65536> block;
    std::size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), pipe)) > 0) out.append(block.data(), n);
    int status = ::pclose(pipe);
    // popen starts a shell, so a missing mod2imp shows up here as a non-zero exit status and not
    // as a null pipe. Output without a single key marker counts as a failure too.
    if (status != 0 || out.find("$$$") == std::string::npos)
        return fail("mod2imp " + std::string(module) + " failed; install libsword-utils and the module's package.");
    return out;
}

Result<std::vector<scripture::UsxFile>> imp_to_usx(std::string_view imp) {
    std::vector<scripture::UsxFile> files;
    std::optional<BookWriter> writer;
    std::string current;
    // for_each_entry cannot be stopped from inside, so the first error is kept here and the
    // remaining calls return at once.
    std::optional<Error> error;
    for_each_entry(imp, [&](std::string_view key_line, std::string_view body) {
        // Empty keys and keys that begin with "[" are passed over before parse_key sees them, so
        // they do not raise the unreadable-key error.
        if (error || key_line.empty() || key_line.front() == '[') return;
        auto key = parse_key(key_line);
        if (!key) {
            error = fail("Unreadable mod2imp key: " + std::string(key_line));
            return;
        }
        std::string_view code = code_of(key->book);
        if (code.empty()) return;  // a book outside the 66
        // A change of code ends one file and begins the next, so the entries of a book must stand
        // together. The files come out in the order of the input.
        if (code != current) {
            if (writer) files.push_back({current + ".usx", writer->finish()});
            current = std::string(code);
            writer.emplace(current);
        }
        // The order of the entries matters: the writer learns its chapter from the "C:0" entry
        // only, and the chapter number of a verse key is not passed on.
        if (key->chapter == 0) writer->book_heading(body);
        else if (key->verse == 0) writer->chapter_heading(key->chapter, body);
        else writer->verse(std::to_string(key->verse), body);
    });
    if (error) return std::move(*error);
    // No later book follows the last one to trigger its output, so it is finished here. Input
    // without any known book gives an empty list and not an error.
    if (writer) files.push_back({current + ".usx", writer->finish()});
    return files;
}

std::map<std::string, std::size_t> imp_verse_counts(std::string_view imp) {
    std::map<std::string, std::size_t> counts;
    for_each_entry(imp, [&](std::string_view key_line, std::string_view) {
        auto key = parse_key(key_line);
        // Unlike imp_to_usx, this skips a key it cannot read and reports nothing. It counts from
        // the keys alone and does not use the writer, so the numbers can serve as a check on the
        // converted files.
        if (!key || key->chapter == 0 || key->verse == 0) return;
        std::string_view code = code_of(key->book);
        if (!code.empty()) ++counts[std::string(code)];
    });
    return counts;
}

}  // namespace eluvora::testing
