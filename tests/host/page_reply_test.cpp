// The envelope text the page receives: the same JSON value, one byte per character when only a
// few characters are beyond ASCII, and otherwise the envelope exactly as the command wrote it.
#include "host/hooks.hpp"
#include "host/page_reply.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

namespace eluvora::host {
namespace {

using namespace std::string_literals;

bool all_ascii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// The page parses what it receives with JSON.parse; the value must be the one the command wrote.
void expect_same_value(const std::string& envelope, const std::string& sent) {
    auto before = json::parse(envelope);
    auto after = json::parse(sent);
    ASSERT_TRUE(before.ok()) << before.error();
    ASSERT_TRUE(after.ok()) << after.error() << " in " << sent;
    EXPECT_TRUE(*before == *after) << sent;
}

TEST(PageReplyText, EscapesTheFewCharactersBeyondAscii) {
    struct Case {
        std::string envelope;
        std::string sent;
    };
    const std::string prose = "Blessed are the undefiled in the way, who walk in the law of the LORD. ";
    const Case cases[] = {
        {R"({"ok":"caf)"s + "\xC3\xA9" + prose + "\"}", R"({"ok":"caf\u00e9)" + prose + "\"}"},
        // The line and paragraph separators end a line in script source, not in JSON.parse.
        {R"({"ok":"a)"s + "\xE2\x80\xA8" + "b" + "\xE2\x80\xA9" + prose + "\"}", R"({"ok":"a\u2028b\u2029)" + prose + "\"}"},
        {R"({"ok":{")"s + "\xD7\x90" + "\":\"\xF0\x9F\x98\x80" + prose + "\"}}",
         R"({"ok":{"\u05d0":"\ud83d\ude00)" + prose + "\"}}"},
        // Quotes, backslashes, NUL and controls arrive already escaped and stay as written.
        {R"({"error":"say \"\u05d0\" \\ \u0000\n)"s + "\xE2\x80\x94" + prose + "\"}",
         R"({"error":"say \"\u05d0\" \\ \u0000\n\u2014)" + prose + "\"}"},
        {"{\"ok\":\"\xEF\xBF\xBF\xF4\x8F\xBF\xBF" + prose + prose + "\"}", R"({"ok":"\uffff\udbff\udfff)" + prose + prose + "\"}"},
    };
    for (const auto& c : cases) {
        const std::string sent = page_reply_text(c.envelope);
        EXPECT_EQ(sent, c.sent);
        EXPECT_TRUE(all_ascii(sent)) << sent;
        expect_same_value(c.envelope, sent);
    }
}

TEST(PageReplyText, LeavesOtherTextsAsWritten) {
    const std::string hebrew = "\xD7\x90\xD7\x91\xD7\x92\xD7\x93\xD7\x94\xD7\x95\xD7\x96\xD7\x97\xD7\x98\xD7\x99";
    const std::string amharic = "\xE1\x88\x98\xE1\x8C\xBD\xE1\x88\x90\xE1\x8D\x8D \xE1\x89\x85\xE1\x8B\xB1\xE1\x88\xB5";
    const std::string prose = " and the words of the LORD are pure words. ";
    const std::string cases[] = {
        R"({"ok":{"number":3,"text":"plain \"quoted\" \\ \u0000 \u2028"}})",
        "null",
        "",
        // Mostly beyond ASCII: escapes would outgrow the two-byte form.
        R"({"ok":")" + hebrew + "\"}",
        R"({"ok":")" + amharic + "\"}",
        // Not valid UTF-8 (a stray continuation byte, an overlong slash, an encoded surrogate, a
        // cut sequence, a byte past U+10FFFF): the page gets what it always got.
        "{\"ok\":\"\xC3\xA9\x80" + prose + "\"}",
        "{\"ok\":\"\xC3\xA9\xC0\xAF" + prose + "\"}",
        "{\"ok\":\"\xC3\xA9\xED\xA0\x80" + prose + "\"}",
        "{\"ok\":\"\xC3\xA9" + prose + "\xE2\x80\"}",
        "{\"ok\":\"\xC3\xA9\xF4\x90\x80\x80" + prose + "\"}",
        // A raw NUL is no JSON either, also inside a long run of ASCII before the first other byte.
        "{\"ok\":\"\xC3\xA9\0"s + prose + "\"}",
        "{\"ok\":\"plain words, plain\0words\xC3\xA9"s + prose + "\"}",
    };
    for (const auto& envelope : cases) EXPECT_EQ(page_reply_text(envelope), envelope);
}

TEST(PageReplyText, LargeChapterWithAHebrewHeadingArrivesWholeInAscii) {
    // Psalm 119's shape: a heading letter before each eight verses of English.
    json::Writer out;
    out.begin_object().key("ok").begin_array();
    const char* letters[] = {"\xD7\x90", "\xD7\x91", "\xD7\x92", "\xD7\xAA", "\xF0\x9F\x93\x96"};
    for (int verse = 1; verse <= 20000; ++verse) {
        if (verse % 8 == 1) out.string(std::string(letters[(verse / 8) % 5]) + " HEADING.");
        out.string("Verse " + std::to_string(verse) + ": Thy word is a lamp unto my feet, and a light unto my path.");
    }
    out.end_array().end_object();
    const std::string envelope = out.take();
    ASSERT_GT(envelope.size(), 1'500'000u);
    const std::string sent = page_reply_text(envelope);
    EXPECT_TRUE(all_ascii(sent));
    EXPECT_EQ(sent.size(), envelope.size() + 2000 * 4 + 500 * 8);
    expect_same_value(envelope, sent);
}

TEST(PageReplyEnvelope, WrapsTheAnswerOrTheSentence) {
    EXPECT_EQ(answer_envelope(std::string(R"({"a":[1,"\u0000"]})")), R"({"ok":{"a":[1,"\u0000"]}})");
    EXPECT_EQ(answer_envelope(std::string("null")), R"({"ok":null})");
    EXPECT_EQ(answer_envelope(Result<std::string>(fail("This verse is not in your library."))),
              R"({"error":"This verse is not in your library."})");
    EXPECT_EQ(error_envelope("say \"no\"\n"), R"({"error":"say \"no\"\n"})");
}

}  // namespace
}  // namespace eluvora::host
