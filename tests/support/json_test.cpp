// The strict JSON layer: reading rules and their error texts, the compact writer's escapes,
// key order, record fields in object and array form, integer bounds and deep trees.
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace eluvora;
using namespace eluvora::json;

namespace {

// An accepted text gives "(read)", so a case that should have been refused fails with a plain
// mismatch and error() is never asked of a successful result.
std::string parse_error(std::string_view text, Repeats repeats = Repeats::Keep) {
    auto r = parse(text, repeats);
    return r.ok() ? "(read)" : r.error();
}

// The "error: " prefix keeps a refusal from passing for written JSON. By default repeated keys are
// kept and members stay in stored order, so the output shows what the reader stored.
std::string round_trip(std::string_view text, KeyOrder order = KeyOrder::AsStored, Repeats repeats = Repeats::Keep) {
    auto r = parse(text, repeats);
    if (!r.ok()) return "error: " + r.error();
    return write(*r, order);
}

// nested(2, "1") gives "[[1]]". With no inner text the innermost array is empty, so depth equals
// the number of levels opened.
std::string nested(std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

}  // namespace

// Number kinds matter here: an integer within 64 bits keeps its digits, while a fraction or
// exponent makes a double, so "1e5" returns as "100000.0". "-0" becomes the double -0.0 because no
// integer holds a negative zero. "1e-400" underflows quietly to 0.0, whereas the too large "1e999"
// is refused in the next test.
TEST(JsonRead, AcceptedTextsReadBackCompactly) {
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {" \t\r\n[ 1 , 2 ]\n ", "[1,2]"},
        {"{ \"a\" : true , \"b\" : null }", "{\"a\":true,\"b\":null}"},
        {"\"\\u00e9\\ud83d\\ude00\\/\"", "\"\xC3\xA9\xF0\x9F\x98\x80/\""},
        {"\"a\\\"b\\\\c\\b\\f\\n\\r\\t\"", "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\""},
        {"{}", "{}"},
        {"[]", "[]"},
        {"[[],{}]", "[[],{}]"},
        {"-0", "-0.0"},
        {"18446744073709551615", "18446744073709551615"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1.50", "1.5"},
        {"1e5", "100000.0"},
        {"2E0", "2.0"},
        {"1e300", "1e300"},
        {"0.00015", "0.00015"},
        {"1.5e-7", "1.5e-7"},
        {"1e-400", "0.0"},
        // Integers beyond 64 bits come back as they were written, not as doubles.
        {"18446744073709551616", "18446744073709551616"},
        {"12345678901234567890123", "12345678901234567890123"},
        {"[-12345678901234567890123,0,-0]", "[-12345678901234567890123,0,-0.0]"},
        {"1e22", "1e22"},
        {"{\"a\":1,\"a\":2}", "{\"a\":1,\"a\":2}"},
    };
    for (const auto& c : cases) EXPECT_EQ(round_trip(c.text), c.written) << c.text;
}

TEST(JsonRead, RefusedTextsNameTheFaultAndWhere) {
    // The UTF-8 cases cover different faults: C0 80 is an overlong zero, ED A0 80 encodes a
    // surrogate, F4 90 80 80 lies above U+10FFFF and E2 82 is cut short. Each is reported at the
    // first byte of its sequence, column 2. A bad surrogate escape is instead reported at its last
    // digit: one quotation mark and six characters make column 7.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"   ", "EOF while parsing a value at line 1 column 3"},
        {"1 2", "trailing characters at line 1 column 3"},
        {"{} x", "trailing characters at line 1 column 4"},
        {"[1,]", "trailing comma at line 1 column 4"},
        {"{\"a\":1,}", "trailing comma at line 1 column 8"},
        {"[1 2]", "expected `,` or `]` at line 1 column 4"},
        {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        {"{\"a\" 1}", "expected `:` at line 1 column 6"},
        {"{1:2}", "key must be a string at line 1 column 2"},
        {"[1", "EOF while parsing a list at line 1 column 2"},
        {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        {"\"abc", "EOF while parsing a string at line 1 column 4"},
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
        {"\"\\x\"", "invalid escape at line 1 column 3"},
        {"\"\\u12g4\"", "invalid escape at line 1 column 6"},
        {"\"\\ud800\"", "lone leading surrogate in hex escape at line 1 column 7"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"\\udc00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
        {"\"\xFF\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\xC0\x80\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string at line 1 column 2"},
        {"\"\xE2\x82\"", "invalid UTF-8 in string at line 1 column 2"},
        {"tru", "EOF while parsing a value at line 1 column 3"},
        {"nul1", "expected ident at line 1 column 4"},
        {"+1", "expected value at line 1 column 1"},
        {"-x", "invalid number at line 1 column 2"},
        {"1.", "EOF while parsing a value at line 1 column 2"},
        {"1.e3", "invalid number at line 1 column 3"},
        {"01", "trailing characters at line 1 column 2"},
        {"1e999", "number out of range at line 1 column 5"},
        {"[\n  1,\n  x]", "expected value at line 3 column 3"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

// Arrays and objects share one limit of 127 levels, and the error points at the bracket or brace
// that opens level 128.
TEST(JsonRead, NestingStopsAt127Levels) {
    EXPECT_TRUE(parse(nested(127)).ok());
    EXPECT_EQ(parse_error(nested(128)), "recursion limit exceeded at line 1 column 128");
    std::string objects;
    for (int k = 0; k < 127; ++k) objects += "{\"a\":";
    EXPECT_TRUE(parse(objects + "1" + std::string(127, '}')).ok());
    // Each opening {"a": takes five characters, so the 127 outer ones fill 635 columns and the
    // refused brace stands at 636.
    EXPECT_EQ(parse_error("{\"a\":" + objects + "1" + std::string(128, '}')), "recursion limit exceeded at line 1 column 636");
}

// The reader stops at the 128th bracket, so the remaining depth costs no stack. The unclosed text
// gives the same error as the closed one because the limit is met long before the missing brackets
// are noticed.
TEST(JsonRead, HundredThousandLevelsAreRefusedWithoutCrashing) {
    EXPECT_EQ(parse_error(nested(100000)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(parse_error(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonRead, RepeatedKeysKeptOrLastWins) {
    EXPECT_EQ(round_trip("{\"b\":1,\"a\":2,\"b\":3}", KeyOrder::AsStored, Repeats::Keep), "{\"b\":1,\"a\":2,\"b\":3}");
    // The value 3 moves into the place of the first "b", so "b" still comes before "a". Dropping
    // the first member and keeping the second would turn the order round.
    EXPECT_EQ(round_trip("{\"b\":1,\"a\":2,\"b\":3}", KeyOrder::AsStored, Repeats::LastWins), "{\"b\":3,\"a\":2}");
    // Past the size where the reader indexes keys.
    std::string big = "{";
    // Forty different keys are followed by a second "k3", whose value is a string so that it can't
    // be confused with the number 3 stored first.
    for (int k = 0; k < 40; ++k) big += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
    big += "\"k3\":\"last\"}";
    auto r = parse(big, Repeats::LastWins);
    ASSERT_TRUE(r.ok());
    // A count of 41 would mean the repeat was appended. Index 3 shows that the last value took the
    // place of the first.
    EXPECT_EQ(r->members.size(), 40u);
    EXPECT_EQ(r->members[3].second.text, "last");

    auto kept = parse("[{\"x\":1,\"y\":{\"z\":1,\"z\":2},\"x\":3}]");
    ASSERT_TRUE(kept.ok());
    // The tree was read with both repeats kept; this call applies the last-wins rule afterwards,
    // down through arrays and nested objects, so the inner "z" is reduced to 2 as well.
    keep_last_of_repeats(*kept);
    EXPECT_EQ(write(*kept), "[{\"x\":3,\"y\":{\"z\":2}}]");
}

// Strings are scanned eight bytes at a time: a quotation mark, escape, control character or
// UTF-8 sequence must be seen at every offset within a word, and a run must be copied whole.
TEST(JsonRead, StringSpecialsAreSeenAtEveryOffsetInAWord) {
    struct Case {
        const char* special;  // as written inside the JSON string
        const char* read;     // what the string then holds at that place, or nullptr: refused
    } cases[] = {
        {"\\\"", "\""}, {"\\n", "\n"}, {"\\u00e9", "\xC3\xA9"}, {"\xC3\xA9", "\xC3\xA9"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, {"\x01", nullptr}, {"\x1F", nullptr}, {"\xC3", nullptr},
        {"\xED\xA0\x80", nullptr},
    };
    for (const auto& c : cases) {
        // Lengths 0 to 16 put the special at all eight offsets of a word, twice over, and then at
        // the start of a third word.
        for (std::size_t before = 0; before < 17; ++before) {
            const std::string head(before, 'a');
            const std::string tail = "0123456789abcdef";
            auto r = parse("\"" + head + c.special + tail + "\"");
            // Refused cases must leave the loop here, since adding a null pointer to a string
            // below would be undefined.
            if (!c.read) {
                EXPECT_FALSE(r.ok()) << before << " " << c.special;
                continue;
            }
            ASSERT_TRUE(r.ok()) << before << " " << c.special << ": " << r.error();
            EXPECT_EQ(r->text, head + c.read + tail) << before;
        }
    }
    // A closing quotation mark at each offset ends the string there, the rest is a fault.
    for (std::size_t at = 0; at < 17; ++at) {
        const std::string inner(at, 'b');
        // The second string is one byte longer than the first, so the two closing quotation marks
        // fall at different offsets in their strings.
        auto r = parse("[\"" + inner + "\",\"" + inner + "x\"]");
        ASSERT_TRUE(r.ok()) << at;
        EXPECT_EQ(r->items[0].text, inner);
        EXPECT_EQ(r->items[1].text, inner + "x");
        // The string takes at + 2 columns with its two quotation marks, so the stray x stands at
        // at + 3; for an empty string that is column 3.
        EXPECT_EQ(parse_error("\"" + inner + "\"x"), "trailing characters at line 1 column " + std::to_string(at + 3));
    }
}

// Children wait on one stack per kind until their container closes, and with LastWins a
// repeated key's value takes the first one's place there: nested containers under repeated
// keys, arrays inside objects inside arrays, and objects past the indexed size must all come
// out whole and in place.
TEST(JsonRead, NestedContainersUnderRepeatedKeysComeOutInPlace) {
    // In the first case the second "a" replaces an object with one that itself holds a repeated
    // "z". The inner repeat must be settled and the outer value must land before "b", although it
    // was read after it.
    struct Case {
        const char* text;
        const char* last_wins;
    } cases[] = {
        {"{\"a\":{\"x\":1},\"b\":[1,[2]],\"a\":{\"y\":[3,{\"z\":4,\"z\":5}]}}", "{\"a\":{\"y\":[3,{\"z\":5}]},\"b\":[1,[2]]}"},
        {"[{\"a\":[1,2],\"a\":[]},[{\"b\":{},\"b\":{\"c\":null}}],{}]", "[{\"a\":[]},[{\"b\":{\"c\":null}}],{}]"},
        {"[[[]],{\"k\":[[{\"k\":1}]],\"k\":\"s\"},[{\"k\":true}]]", "[[[]],{\"k\":\"s\"},[{\"k\":true}]]"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(round_trip(c.text, KeyOrder::AsStored, Repeats::LastWins), c.last_wins) << c.text;
        EXPECT_EQ(round_trip(c.text), c.text);  // Keep: everything as written
    }
    // Two objects past the indexed size one after the other in an array, each with repeats
    // whose values are containers: the second must not see the first one's keys.
    std::string big = "[";
    std::string expected = "[";
    // Object 0 has keys k0 to k19 and object 1 has k5 to k24, so fifteen names occur in both. Key
    // positions left over from the first object would send values of the second to the wrong
    // place.
    for (int object = 0; object < 2; ++object) {
        big += object ? ",{" : "{";
        expected += object ? ",{" : "{";
        for (int k = 0; k < 20; ++k) {
            const std::string key = "\"k" + std::to_string(k + object * 5) + "\":";
            big += key + "[" + std::to_string(k) + "],";
            // The repeated key is the one at place 2, k2 in the first object and k7 in the second.
            // Its object value is expected there and not at the end, so the comma stops after the
            // twentieth member.
            expected += key + (k == 2 ? "{\"last\":" + std::to_string(object) + "}" : "[" + std::to_string(k) + "]") + (k < 19 ? "," : "");
        }
        // The repeat comes last, when all twenty keys are already stored. Its value names the
        // object it belongs to, so a mix-up between the two would be visible.
        big += "\"k" + std::to_string(2 + object * 5) + "\":{\"last\":" + std::to_string(object) + "}}";
        expected += "}";
    }
    big += "]";
    expected += "]";
    EXPECT_EQ(round_trip(big, KeyOrder::AsStored, Repeats::LastWins), expected);
}

// Text read from a file is not terminated and may end on the last byte of a mapped page: the
// reader, with its eight-byte string scan, must never look past the text's end. Every prefix of
// these documents is placed so that it ends where the page before an inaccessible one ends; a
// read past it is a crash, and each prefix must read exactly as the same bytes elsewhere.
TEST(JsonRead, TextEndingAtAPageEdgeIsNeverReadPast) {
    const std::string documents[] = {
        "{\"window\":{\"width\":1200,\"height\":800,\"maximized\":false},\"x\":-12.5e+3,\"n\":null,\"t\":true}",
        "[\"a plain run of ascii text longer than two words\",\"caf\xC3\xA9 \\u00e9\\ud83d\\ude00 \\\"q\\\" \\n\",\"\xF0\x9F\x98\x80\"]",
        "\"0123456789abcdefghijklmnopqrstuvwxyz0123456789\"",
    };
    // The page size is asked for at run time because mprotect works on whole pages and the guard
    // must start exactly on a page boundary.
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    char* guard = static_cast<char*>(map) + page;
    // From here on a read of even one byte at guard or beyond stops the program. The first page
    // stays writable for the copies.
    ASSERT_EQ(mprotect(guard, page, PROT_NONE), 0);
    std::size_t prefixes = 0;
    for (const auto& document : documents) {
        // A document longer than a page would start before the mapping.
        ASSERT_LT(document.size(), page);
        // Both ends count: length 0 gives an empty view that points straight at the guard page, so
        // not even a first byte may be peeked at, and the full length gives the complete document.
        for (std::size_t length = 0; length <= document.size(); ++length) {
            const std::string copy = document.substr(0, length);
            // Placing the start at guard - length puts the last byte of the prefix right before
            // the guard, whatever the length.
            char* start = guard - length;
            std::copy(copy.begin(), copy.end(), start);
            for (Repeats repeats : {Repeats::Keep, Repeats::LastWins}) {
                auto at_edge = parse(std::string_view(start, length), repeats);
                // This copy is a std::string with a terminator after its text, so a reader that
                // relied on one would behave differently for the two inputs.
                auto elsewhere = parse(copy, repeats);
                // Most prefixes are cut off and must fail, so both the outcome and then the exact
                // error or written text are compared.
                ASSERT_EQ(at_edge.ok(), elsewhere.ok()) << copy;
                if (at_edge.ok()) {
                    EXPECT_EQ(write(*at_edge), write(*elsewhere)) << copy;
                } else {
                    EXPECT_EQ(at_edge.error(), elsewhere.error()) << copy;
                }
            }
            ++prefixes;
        }
        // The last pass of the loop left the whole document against the guard. It must be
        // accepted, otherwise the comparisons above might only have matched one error with
        // another.
        EXPECT_TRUE(parse(std::string_view(guard - document.size(), document.size())).ok()) << document;
    }
    // This guards against documents being shortened until the test proves little.
    EXPECT_GT(prefixes, 200u);
    munmap(map, 2 * page);
}

// A position is that of a value's last character, not its first: the array "a" ends at its bracket
// in column 16, and "xy" at its closing quotation mark in column 15.
TEST(JsonRead, PositionsMarkWhereEachValueEnds) {
    auto r = parse("{\n  \"a\": [1, \"xy\"],\n  \"b\": {}\n}");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r->end.line, 4u);
    EXPECT_EQ(r->end.column, 1u);
    const Value* a = r->find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->end.line, 2u);
    EXPECT_EQ(a->end.column, 16u);
    EXPECT_EQ(a->items[1].end.column, 15u);
    EXPECT_EQ(where(a->items[0]), " at line 2 column 9");
    // Forgetting works on the whole tree, so a nested value also loses its place and where() then
    // adds nothing to an error text.
    forget_positions(*r);
    EXPECT_EQ(where(*r->find("b")), "");
}

TEST(JsonWrite, EscapesExactlyTheControlsQuoteAndBackslash) {
    std::string all;
    // The first character is a zero byte that stays inside the string, so write_string has to go
    // by length and not stop at a terminator.
    for (int c = 0; c < 0x20; ++c) all += static_cast<char>(c);
    all += "\"\\/\x7F\xC3\xA9";
    std::string out;
    write_string(out, all);
    EXPECT_EQ(out,
              "\"\\u0000\\u0001\\u0002\\u0003\\u0004\\u0005\\u0006\\u0007\\b\\t\\n\\u000b\\f\\r\\u000e\\u000f"
              "\\u0010\\u0011\\u0012\\u0013\\u0014\\u0015\\u0016\\u0017\\u0018\\u0019\\u001a\\u001b\\u001c\\u001d"
              "\\u001e\\u001f\\\"\\\\/\x7F\xC3\xA9\"");
    // Reading the output back must restore the same bytes, which ties the writer's escapes to the
    // reader's.
    auto back = parse(out);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->text, all);
}

// The reader keeps both "b" members here, so it is the sorted writer that drops the earlier one.
// Bytes compare as unsigned: Z (5A), z (7A), then the letter starting with C3, which signed
// characters would put first.
TEST(JsonWrite, SortedKeysInByteOrderWithTheLastRepeatStanding) {
    EXPECT_EQ(round_trip("{\"b\":1,\"a\":{\"z\":1,\"\xC3\xA9\":2,\"Z\":3},\"ab\":2,\"b\":4}", KeyOrder::Sorted),
              "{\"a\":{\"Z\":3,\"z\":1,\"\xC3\xA9\":2},\"ab\":2,\"b\":4}");
}

// The expected texts are what JSON.stringify(JSON.parse(text)) gives in a JavaScript engine.
TEST(JsonWrite, ECMAScriptFormIsWhatAJavaScriptEngineWritesBack) {
    // The text is parsed with repeats kept, so removing them and moving index keys to the front is
    // left to the Writer. An error comes back as text and fails the comparison.
    auto ecmascript = [](std::string_view text, KeyOrder order) {
        auto value = parse(text);
        if (!value.ok()) return "error: " + value.error();
        Writer out(Form::ECMAScript);
        out.value(*value, order);
        return out.take();
    };
    struct Case { const char* text; const char* expected; };
    for (const Case& c : std::initializer_list<Case>{
             {"0", "0"}, {"-0", "0"}, {"-0.0", "0"}, {"1.0", "1"}, {"100000.0", "100000"}, {"2.50", "2.5"}, {"0.1", "0.1"},
             {"123456789012345678901234", "1.2345678901234569e+23"}, {"1e21", "1e+21"}, {"1e300", "1e+300"},
             {"1.5e-7", "1.5e-7"}, {"0.000001", "0.000001"}, {"0.0000001", "1e-7"}, {"5e-324", "5e-324"},
             {"1.7976931348623157e308", "1.7976931348623157e+308"},
             {"9007199254740993", "9007199254740992"}, {"-9007199254740993", "-9007199254740992"},
             {"12345678901234567890", "12345678901234567000"},
             {R"(["a\u0001\u001f\"\\/\u2028ሀ📖"])", "[\"a\\u0001\\u001f\\\"\\\\/\u2028ሀ📖\"]"}}) {
        EXPECT_EQ(ecmascript(c.text, KeyOrder::AsStored), c.expected) << c.text;
    }
    // One member per key (the last value at the first place), array indexes first in numeric
    // order, at every depth; keyed by stored order or by the program's sorted order first.
    const char* object = R"({"b":1,"2":2,"a":3,"10":4,"b":5,"01":6,"4294967295":7,"4294967294":8,"x":[{"1":0,"0":1.0}]})";
    // Only plain decimal keys up to 4294967294 count as array indexes. "01" has a leading zero and
    // "4294967295" is one too large, so both stay among the ordinary keys. "b" keeps its first
    // place with its last value, 5.
    EXPECT_EQ(ecmascript(object, KeyOrder::AsStored),
              R"({"2":2,"10":4,"4294967294":8,"b":5,"a":3,"01":6,"4294967295":7,"x":[{"0":1,"1":0}]})");
    // Sorting affects only the keys that aren't indexes. The indexes still lead in numeric order,
    // so "10" follows "2" although byte order would put it first.
    EXPECT_EQ(ecmascript(object, KeyOrder::Sorted),
              R"({"2":2,"10":4,"4294967294":8,"01":6,"4294967295":7,"a":3,"b":5,"x":[{"0":1,"1":0}]})");
    // A large object finds its repeats the same way.
    std::string many = "{";
    // Each of the fifty keys occurs twice, with k and then k + 50, so "k0" must end as 50 and
    // "k49" as 99.
    for (int k = 0; k < 100; ++k) many += "\"k" + std::to_string(k % 50) + "\":" + std::to_string(k) + ",";
    // The loop leaves a comma at the end; overwriting it closes the object.
    many.back() = '}';
    std::string expected = "{";
    for (int k = 0; k < 50; ++k) expected += "\"k" + std::to_string(k) + "\":" + std::to_string(k + 50) + ",";
    expected.back() = '}';
    EXPECT_EQ(ecmascript(many, KeyOrder::AsStored), expected);

    Writer records(Form::ECMAScript);
    // Numbers given straight to the Writer follow the same rules as parsed ones: the integer 2^53
    // + 1 is rounded and negative zero loses its sign. Infinity has no JSON form and becomes null.
    records.begin_array().number(std::int64_t{9007199254740993}).number(std::uint64_t{9007199254740992}).number(-7)
        .number_double(100000.0).number_double(-0.0).number_double(0.5).number_double(HUGE_VAL).end_array();
    EXPECT_EQ(records.take(), "[9007199254740992,9007199254740992,-7,100000,0,0.5,null]");
    // The program's own form is untouched.
    EXPECT_EQ(round_trip("[1.0,9007199254740993,-0]"), "[1.0,9007199254740993,-0.0]");
}

TEST(JsonWrite, WriterPlacesSeparators) {
    Writer w;
    // The chain passes each spot where a comma could be misplaced: after a key, at the first item,
    // after a closed container and after an empty one. raw() puts its text in as it stands but
    // still counts as a value, and an empty optional becomes null.
    w.begin_object().key("a").number(1).key("b").begin_array().string("x").null().boolean(false).number_double(0.1)
        .end_array().key("c").begin_object().end_object().key("d").raw("[1]").key("e")
        .optional_string(std::optional<std::string>()).end_object();
    EXPECT_EQ(w.take(), "{\"a\":1,\"b\":[\"x\",null,false,0.1],\"c\":{},\"d\":[1],\"e\":null}");
    Writer n;
    // The lowest 64-bit integer is spelled as a subtraction because its digits without the minus
    // sign don't fit a signed 64-bit type. Unlike the ECMAScript form, this one writes 1e21
    // without a plus sign.
    n.begin_array().number(std::int64_t{-9223372036854775807 - 1}).number(std::uint64_t{18446744073709551615u})
        .number_double(1e21).number_double(-2.5).number_double(123456789012345678.0).end_array();
    EXPECT_EQ(n.take(), "[-9223372036854775808,18446744073709551615,1e21,-2.5,1.2345678901234568e17]");
}

TEST(JsonValue, DeepTreesAreCopiedComparedAndFreedWithoutRecursion) {
    // Built by hand: the reader refuses such depth, but code may still build one.
    Value root = Value::array();
    // This pointer follows the innermost array. Each array gets just one child, so no later
    // push_back moves an element the pointer has passed to.
    Value* at = &root;
    for (int k = 0; k < 200'000; ++k) {
        at->items.push_back(Value::array());
        at = &at->items.back();
    }
    at->items.push_back(Value::from_string("leaf"));
    // Copying, comparing and freeing must each get through 200,000 levels; one call per level
    // could exhaust the stack.
    Value copy = root;
    EXPECT_TRUE(copy == root);
    // Only the leaf of root changes. The comparison must go all the way down to notice it, and the
    // copy must not share the leaf.
    at->items.back().text = "changed";
    EXPECT_FALSE(copy == root);
    Value moved = std::move(copy);
    // The source lives inside the target, so the assignment has to take the child out before it
    // frees the old contents.
    moved = std::move(moved.items[0]);  // assigning a child of itself
    EXPECT_TRUE(moved.is_array());
    std::string text = write(moved);
    // Root plus 200,000 nested arrays made 200,001 levels, and the move took off the outermost.
    // That leaves 400,000 brackets and six characters for "leaf" with its quotation marks; the
    // copy was made before the leaf changed.
    EXPECT_EQ(text.size(), 2 * 200'000 + 6u);  // the arrays and "leaf"
}

TEST(JsonValue, FindAndSet) {
    Value v = Value::object();
    v.set("a", Value::from_int(1));
    v.set("b", Value::from_int(2));
    // Setting an existing key replaces its value where it stands, so "a" stays before "b" and no
    // second member appears.
    v.set("a", Value::from_int(3));
    EXPECT_EQ(write(v), "{\"a\":3,\"b\":2}");
    EXPECT_EQ(v.find("a")->text, "3");
    EXPECT_EQ(v.find("c"), nullptr);
    // Numbers compare by kind and text, not by amount: 2 and 2.0 are different values.
    EXPECT_TRUE(Value::number_literal("2") == Value::number_literal("2"));
    EXPECT_FALSE(Value::number_literal("2") == Value::number_literal("2.0"));
}

TEST(JsonRecords, IntegerReadersKeepToTheirRange) {
    // Each text is read as both types, and a column holds either the number or the full error.
    // 4294967296 is one too large for u32 but fine for i64.
    struct Case {
        const char* text;
        const char* u32;
        const char* i64;
    } cases[] = {
        {"0", "0", "0"},
        {"-0", "0", "0"},
        {"4294967295", "4294967295", "4294967295"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 10", "4294967296"},
        {"-1", "invalid value: integer `-1`, expected u32 at line 1 column 2", "-1"},
        {"9223372036854775807", "invalid value: integer `9223372036854775807`, expected u32 at line 1 column 19", "9223372036854775807"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected u32 at line 1 column 19",
         "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u32 at line 1 column 20", "-9223372036854775808"},
        {"-9223372036854775809", "invalid value: integer `-9223372036854775809`, expected u32 at line 1 column 20",
         "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 20"},
        {"1.0", "invalid type: floating point `1.0`, expected u32 at line 1 column 3", "invalid type: floating point `1.0`, expected i64 at line 1 column 3"},
        {"1e2", "invalid type: floating point `100.0`, expected u32 at line 1 column 3", "invalid type: floating point `100.0`, expected i64 at line 1 column 3"},
        {"\"5\"", "invalid type: string \"5\", expected u32 at line 1 column 3", "invalid type: string \"5\", expected i64 at line 1 column 3"},
        {"null", "invalid type: null, expected u32 at line 1 column 4", "invalid type: null, expected i64 at line 1 column 4"},
        {"true", "invalid type: boolean `true`, expected u32 at line 1 column 4", "invalid type: boolean `true`, expected i64 at line 1 column 4"},
        {"[]", "invalid type: sequence, expected u32 at line 1 column 2", "invalid type: sequence, expected i64 at line 1 column 2"},
        {"{}", "invalid type: map, expected u32 at line 1 column 2", "invalid type: map, expected i64 at line 1 column 2"},
    };
    // Whole-valued doubles are refused too: "1.0" and "1e2" are floating point by their spelling,
    // and the message shows the value as the writer would put it, `100.0`. "-0" is the exception
    // and reads as 0.
    for (const auto& c : cases) {
        auto v = parse(c.text);
        ASSERT_TRUE(v.ok()) << c.text;
        auto u = read_u32(*v);
        EXPECT_EQ(u.ok() ? std::to_string(*u) : u.error(), c.u32) << c.text;
        auto i = read_i64(*v);
        EXPECT_EQ(i.ok() ? std::to_string(*i) : i.error(), c.i64) << c.text;
    }
    // The reader is a generic parameter because each integer type has its own result type; all are
    // brought down to text. The literals passed in must be valid JSON, since the parse result is
    // used unchecked.
    auto small = [](const char* text, auto reader) {
        auto v = parse(text);
        auto r = reader(*v);
        return r.ok() ? std::to_string(*r) : r.error();
    };
    // Each pair takes a type's limit and the first value beyond it, where a plain cast would wrap:
    // 256 would become 0 as a u8.
    EXPECT_EQ(small("255", read_u8), "255");
    EXPECT_EQ(small("256", read_u8), "invalid value: integer `256`, expected u8 at line 1 column 3");
    EXPECT_EQ(small("65535", read_u16), "65535");
    EXPECT_EQ(small("65536", read_u16), "invalid value: integer `65536`, expected u16 at line 1 column 5");
    EXPECT_EQ(small("-2147483648", read_i32), "-2147483648");
    EXPECT_EQ(small("2147483648", read_i32), "invalid value: integer `2147483648`, expected i32 at line 1 column 10");
    EXPECT_EQ(small("18446744073709551615", read_u64), "18446744073709551615");
    // This value doesn't fit any 64-bit integer, yet the message quotes all its digits because the
    // reader kept them as text.
    EXPECT_EQ(small("18446744073709551616", read_u64), "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 20");
    EXPECT_EQ(small("-1", read_u64), "invalid value: integer `-1`, expected u64 at line 1 column 2");
}

namespace {

// The order of the names matters: it says which array element belongs to which field when a record
// is written as a list.
const RecordShape pair_shape{"Pair", {"first", "second"}};
const RecordShape strict_shape{"Options", {"scope", "offset"}, UnknownKeys::Refuse};
// The final 1 lets one field at the end be left out of the array form: two elements are enough for
// these three fields, one is not.
const RecordShape tail_shape{"Tail", {"a", "b", "c"}, UnknownKeys::Skip, 1};

// "first=<u32> second=<string>" or the error.
std::string read_pair(const Value& v) {
    // The record as a whole is checked first, so a repeated field or wrong array length is
    // reported before any field's type. The fields then go in order, which is why "{}" complains
    // of `first`.
    auto fields = Fields::read(v, pair_shape);
    if (!fields.ok()) return fields.error();
    auto first = required_field(*fields, "first", read_u32);
    if (!first.ok()) return first.error();
    auto second = required_field(*fields, "second", read_string);
    if (!second.ok()) return second.error();
    return "first=" + std::to_string(*first) + " second=" + *second;
}

std::string read_pair_text(std::string_view text) {
    auto v = parse(text);
    if (!v.ok()) return v.error();
    return read_pair(*v);
}

}  // namespace

TEST(JsonRecords, FieldsInObjectAndArrayForm) {
    // Skipped keys may even repeat, as "other" does, while a repeated known field is an error
    // placed at the end of its second value, column 20. A missing field is placed at the end of
    // the object. Null does not count as missing for a required field; it fails as a wrong type.
    struct Case {
        const char* text;
        const char* result;
    } cases[] = {
        {"{\"first\":1,\"second\":\"x\"}", "first=1 second=x"},
        {"{\"second\":\"x\",\"first\":1}", "first=1 second=x"},
        {"{\"other\":[1,{}],\"first\":1,\"other\":2,\"second\":\"x\"}", "first=1 second=x"},
        {"[1,\"x\"]", "first=1 second=x"},
        {"{\"first\":1,\"first\":2,\"second\":\"x\"}", "duplicate field `first` at line 1 column 20"},
        {"{\"first\":1}", "missing field `second` at line 1 column 11"},
        {"{\"second\":\"x\"}", "missing field `first` at line 1 column 14"},
        {"{}", "missing field `first` at line 1 column 2"},
        {"{\"first\":null,\"second\":\"x\"}", "invalid type: null, expected u32 at line 1 column 13"},
        {"[1]", "invalid length 1, expected struct Pair with 2 elements at line 1 column 3"},
        {"[]", "invalid length 0, expected struct Pair with 2 elements at line 1 column 2"},
        {"[1,\"x\",3]", "trailing characters at line 1 column 8"},
        {"\"x\"", "invalid type: string \"x\", expected struct Pair at line 1 column 3"},
        {"null", "invalid type: null, expected struct Pair at line 1 column 4"},
        {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
        {"[\"x\",\"y\"]", "invalid type: string \"x\", expected u32 at line 1 column 4"},
    };
    for (const auto& c : cases) EXPECT_EQ(read_pair_text(c.text), c.result) << c.text;

    // The same value given as an argument (no positions): an over-long array is a length fault.
    auto v = parse("[1,\"x\",3]");
    // Without positions the surplus element can't be pointed at, so the error gives the array's
    // length instead of "trailing characters" and a column.
    forget_positions(*v);
    EXPECT_EQ(read_pair(*v), "invalid length 3, expected fewer elements in array");
    auto missing = parse("{\"first\":1}");
    forget_positions(*missing);
    EXPECT_EQ(read_pair(*missing), "missing field `second`");
}

TEST(JsonRecords, UnknownKeysRefusedWhereTheRecordSaysSo) {
    auto v = parse("{\"scope\":1,\"bogus\":2}");
    auto f = Fields::read(*v, strict_shape);
    ASSERT_FALSE(f.ok());
    // The column is where the unknown key's value ends, not where the key begins.
    EXPECT_EQ(f.error(), "unknown field `bogus`, expected one of `scope`, `offset` at line 1 column 20");
    auto tail = parse("[1,2]");
    auto t = Fields::read(*tail, tail_shape);
    ASSERT_TRUE(t.ok());
    // The field left off the end of the array is reported as a null pointer and not as an error,
    // so callers must check it before use.
    EXPECT_EQ(t->get("c"), nullptr);
    auto short_tail = parse("[1]");
    auto s = Fields::read(*short_tail, tail_shape);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "invalid length 1, expected struct Tail with 3 elements at line 1 column 3");
}

TEST(JsonRecords, ListsAndOptionals) {
    // The lambda fixes the element reader, so read_list applies read_string to each item and
    // passes on the first failure.
    auto reader = [](const Value& v) { return read_list<std::string>(v, read_string); };
    auto ok_list = parse("[\"a\",\"b\"]");
    EXPECT_EQ(reader(*ok_list)->size(), 2u);
    auto not_list = parse("{\"a\":1}");
    EXPECT_EQ(reader(*not_list).error(), "invalid type: map, expected a sequence at line 1 column 7");
    auto bad_item = parse("[\"a\",1]");
    // The position is that of the bad item, column 6, and not that of the list around it.
    EXPECT_EQ(reader(*bad_item).error(), "invalid type: integer `1`, expected a string at line 1 column 6");
    auto null_value = parse("null");
    // A JSON null and an absent field, passed as a null pointer, both succeed with an empty
    // optional. A caller can't tell them apart afterwards.
    auto o = read_optional<std::int64_t>(&*null_value, read_i64);
    ASSERT_TRUE(o.ok());
    EXPECT_FALSE(o->has_value());
    EXPECT_FALSE(read_optional<std::int64_t>(nullptr, read_i64)->has_value());
    auto number = parse("7");
    // The first star opens the result and the second the optional inside it.
    EXPECT_EQ(**read_optional<std::int64_t>(&*number, read_i64), 7);
}

namespace {

// Walks `{"k":[item, ...], ...}` with the cursor, reading each item whole: the items written
// back compactly, or the first error.
std::string walk(std::string_view text) {
    Cursor cursor(text);
    std::string out;
    // TRY leaves the enclosing function with an error Status, which walk can't return itself, so
    // the steps run inside this lambda.
    auto run = [&]() -> Status {
        TRY(cursor.begin_object());
        std::string key;
        // next_member fills key and gives false at the closing brace. Each member's array must be
        // walked to its end before the next call, since the cursor only moves forward through the
        // text.
        while (TRY(cursor.next_member(key))) {
            out += key + ":";
            TRY(cursor.begin_array());
            while (TRY(cursor.next_item())) out += write(TRY(cursor.value())) + ";";
        }
        // The last closing brace doesn't end the check: finish() is what refuses the x in
        // `{"a":[1]} x`.
        return cursor.finish();
    };
    // Items gathered before a fault are dropped, so a failed walk shows only its error.
    auto done = run();
    return done.ok() ? out : "error: " + done.error();
}

}  // namespace

TEST(JsonCursor, WalksContainersAndReadsEachItemWholeByTheReadersRules) {
    // Items come back in compact form with escapes decoded, and the empty array leaves just its
    // key.
    EXPECT_EQ(walk(R"( {"a": [1, {"b":[true]}, "x\u00e9"], "c":[]} )"), "a:1;{\"b\":[true]};\"x\xc3\xa9\";c:");
    EXPECT_EQ(walk(R"({"a":[1,]})"), "error: trailing comma at line 1 column 9");
    EXPECT_EQ(walk(R"({"a":[1 2]})"), "error: expected `,` or `]` at line 1 column 9");
    EXPECT_EQ(walk(R"({"a":[1],})"), "error: trailing comma at line 1 column 10");
    EXPECT_EQ(walk(R"({"a":[1]} x)"), "error: trailing characters at line 1 column 11");
    EXPECT_EQ(walk(R"({"a":[1])"), "error: EOF while parsing an object at line 1 column 8");
    EXPECT_EQ(walk(R"({"a":[{"b":}]})"), "error: expected value at line 1 column 12");
    // Levels are counted from the outermost value of the text, the walked ones included.
    EXPECT_EQ(walk(R"({"a":[)" + nested(125) + "]}"), "a:" + nested(125) + ";");
    // The object and its array already take two levels, so 125 more reach the limit of 127. The
    // 126th inner bracket follows six characters of text and is refused at column 132.
    EXPECT_EQ(walk(R"({"a":[)" + nested(126) + "]}"), "error: recursion limit exceeded at line 1 column 132");
}
