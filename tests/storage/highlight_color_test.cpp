// Which texts are highlight colours.
#include "storage/highlight_color.hpp"

#include <gtest/gtest.h>

#include <string>

using eluvora::library::is_valid_highlight_color;

// The custom rows change one field at a time. They pin down six lowercase hex digits, then a whole
// number from 1 to 100 without sign or leading zero, then a label that may contain colons but no
// control character and needs something besides white space.
TEST(HighlightColor, TokenTable) {
    const std::string euro = "\xE2\x82\xAC";  // three bytes in UTF-8
    std::string label240(240, 'a'), label241(241, 'a');
    // 80 euro signs are 80 * 3 = 240 bytes and pass, 81 are 243 bytes and fail. That is the same
    // limit as for the plain letters, so the label is measured in bytes, not characters.
    std::string wide80, wide81;
    for (int k = 0; k < 80; ++k) wide80 += euro;
    wide81 = wide80 + euro;
    // Some literals below are split, as in "\x7F" "b", because a hex escape would otherwise take
    // the b as another digit.
    struct Case {
        std::string token;
        bool valid;
    } cases[] = {
        {"yellow", true}, {"green", true}, {"blue", true}, {"orange", true}, {"pink", true},
        {"Yellow", false}, {"purple", false}, {"yellow ", false}, {"", false},
        {"custom:ff8800:50:Key verses", true},
        {"custom:FF8800:50:Key verses", false},
        {"custom:ff880:50:Key verses", false},
        {"custom:ff88000:50:Key verses", false},
        {"custom:ff88g0:50:x", false},
        {"custom:ff8800:1:x", true}, {"custom:ff8800:100:x", true},
        {"custom:ff8800:0:x", false}, {"custom:ff8800:101:x", false}, {"custom:ff8800:050:x", false},
        {"custom:ff8800:+50:x", false}, {"custom:ff8800:5.0:x", false}, {"custom:ff8800:256:x", false},
        {"custom:ff8800::x", false}, {"custom:ff8800:-5:x", false},
        {"custom:ff8800:50:a:b", true},
        {"custom:ff8800:50:   ", false},
        {"custom:ff8800:50:", false},
        {"custom:ff8800:50", false},
        {"custom:", false},
        {"Custom:ff8800:50:x", false},
        {"custom:ff8800:50:" + label240, true},
        {"custom:ff8800:50:" + label241, false},
        {"custom:ff8800:50:" + wide80, true},
        {"custom:ff8800:50:" + wide81, false},
        {"custom:ff8800:50:a\tb", false},
        {"custom:ff8800:50:ab\n", false},
        {"custom:ff8800:50:\tab", false},
        {"custom:ff8800:50:a\x7F" "b", false},
        {"custom:ff8800:50:a\xC2\x85" "b", false},           // U+0085, a C1 control
        {"custom:ff8800:50:\xE3\x80\x80\xE2\x80\xA8", false},  // only U+3000 and U+2028: white space
        {"custom:ff8800:50:  spaced  ", true},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_highlight_color(c.token), c.valid) << c.token;
}
