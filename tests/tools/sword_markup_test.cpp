// The markup rule of the build's study texts on small stand-in texts (placeholder words, not the
// modules'). The build's own outputs are compared with diatheke where they are installed and
// read (tests/study/real_data_test.cpp, tests/commentaries/download_test.cpp).
#include "../../tools/sword_markup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using sword_markup::markup_text;
using sword_markup::resolve_braces;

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

}  // namespace
