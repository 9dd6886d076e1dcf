// The markup rule of the build's study texts on small stand-in texts (placeholder words, not the
// modules'). The build's own outputs are compared with diatheke where they are installed and
// read (tests/study/real_data_test.cpp, tests/commentaries/download_test.cpp).
#include "../../tools/sword_markup.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace sword_markup {
void PrintTo(const Span& span, std::ostream* out) { *out << "[" << span.from << ", " << span.to << ", " << span.style << "]"; }
}  // namespace sword_markup

namespace {

using sword_markup::markup_text;
using sword_markup::resolve_braces;
using sword_markup::Span;
using sword_markup::styled_markup_text;

TEST(SwordMarkup, BracesAreTheDictionariesListCommas) {
    const std::pair<std::string, std::string> cases[] = {
        {"{alpha} X {beta} gamma", "alpha, X beta, gamma"},
        // The comma of a braced word at a bracket's end stands after the bracket.
        {"gamma ({-delta} {-eps}) X (very) {zeta}", "gamma (-delta, -eps), X (very) zeta,"},
        {"(or {eta}) an", "(or eta), an"},
        {"{theta}that {is} iota", "theta, that is, iota"},
        {"of {kappa}\" That", "of kappa,\" That"},
        // A brace without its pair is text.
        {"lambda } mu { nu", "lambda } mu { nu"},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(resolve_braces(source), expected) << source;
}

TEST(SwordMarkup, MarkupBecomesLinesOfWords) {
    const std::pair<std::string, std::string> cases[] = {
        // Emphasis keeps its words; a paragraph mark ends a line; source line breaks are blanks.
        {"<hi type=\"bold\">Alpha beta</hi><div eID=\"g1\" type=\"x-p\"/> <div sID=\"g2\" type=\"x-p\"/> Gamma\ndelta.",
         "Alpha beta\nGamma delta."},
        {"<title type=\"x-s\">Heading</title> <reference osisRef=\"Gen.1.1\">Ge 1:1</reference> &amp; &#233;&#x3b1; &bogus;",
         "Heading\nGe 1:1 & \xC3\xA9\xCE\xB1 &bogus;"},
        {"<list><item>one</item><item>two</item></list><row><cell>a</cell><cell>b</cell></row>", "one\ntwo\na b"},
    };
    for (const auto& [source, expected] : cases) EXPECT_EQ(markup_text(source), expected) << source;
    EXPECT_EQ(markup_text("<def>alpha<lb/> <hi rend=\"italic\">beta</hi></def>", false), "alpha beta");
}

// Each markup family's emphasis becomes stretches of the plain text, in UTF-16 code units (the
// page's string offsets): "é" and the Hebrew letters are one unit each but two bytes, and a
// character past U+FFFF is two units.
TEST(SwordMarkup, EmphasisBecomesStretchesBesideThePlainText) {
    struct Case {
        std::string source;
        std::string text;
        std::vector<Span> spans;
    };
    const Case cases[] = {
        // OSIS
        {"Let <hi type=\"italic\">alpha</hi> be <hi type=\"bold\">beta</hi>.", "Let alpha be beta.",
         {{4, 9, "italic"}, {13, 17, "bold"}}},
        {"<hi type=\"emphasis\">gamma</hi> <hi type=\"super\">2</hi> <hi type=\"small-caps\">Lord</hi>", "gamma 2 Lord",
         {{0, 5, "italic"}}},
        // Nested: the superscript's end tag closes only itself; bold italic is both.
        {"<hi type=\"bold\">a<hi type=\"super\">e</hi>b <hi type=\"italic\">c</hi></hi> d", "aeb c d",
         {{0, 5, "bold"}, {4, 5, "italic"}}},
        // TEI, with the blanks at a stretch's edges left out and a line break inside it.
        {"<hi rend=\"italic\"> delta </hi>x <hi rend=\"bold\">eps<lb/>zeta</hi>", "delta x eps\nzeta",
         {{0, 5, "italic"}, {8, 16, "bold"}}},
        {"<emph>eta</emph> theta", "eta theta", {{0, 3, "italic"}}},
        // ThML / HTML
        {"<i>iota</i> <em>kappa</em> <b>lambda</b> <strong>mu</strong>", "iota kappa lambda mu",
         {{0, 4, "italic"}, {5, 10, "italic"}, {11, 17, "bold"}, {18, 20, "bold"}}},
        // GBF
        {"<FI>nu<Fi> xi <FB>omicron<Fb>", "nu xi omicron", {{0, 2, "italic"}, {6, 13, "bold"}}},
        // Offsets after non-ASCII text and an entity, and across an astral character.
        {"&#233;\xD7\x90\xD7\x91 <hi type=\"italic\">\xD7\x92\xF0\x9D\x90\x80x</hi> y", "\xC3\xA9\xD7\x90\xD7\x91 \xD7\x92\xF0\x9D\x90\x80x y",
         {{4, 8, "italic"}}},
        // Asterisks of the source stay text and mark nothing.
        {"* not * <hi type=\"italic\">so</hi>", "* not * so", {{8, 10, "italic"}}},
        {"plain words", "plain words", {}},
    };
    for (const Case& c : cases) {
        const auto styled = styled_markup_text(c.source);
        EXPECT_EQ(styled.text, c.text) << c.source;
        EXPECT_EQ(styled.text, markup_text(c.source)) << c.source;
        EXPECT_EQ(sword_markup::emphasis_spans(styled), c.spans) << c.source;
    }
}

// The dictionaries' braces move text (a comma after the word, a bracket before the comma) and
// the stretches move with it.
TEST(SwordMarkup, BracesKeepTheEmphasisOnItsWords) {
    const auto styled = resolve_braces(styled_markup_text("<hi rend=\"italic\">{alpha}</hi> X ({beta}) <hi rend=\"bold\">gamma</hi>"));
    EXPECT_EQ(styled.text, "alpha, X (beta), gamma");
    EXPECT_EQ(sword_markup::emphasis_spans(styled), (std::vector<Span>{{0, 6, "italic"}, {17, 22, "bold"}}));
}

}  // namespace
