// Reading the texts of a page message from the JSON literals the web view gives the host.
#include "host/hooks.hpp"

#include <gtest/gtest.h>

namespace eluvora::host {
namespace {

using namespace std::string_literals;

TEST(PageMessageTexts, ReadWholeWithTheirLength) {
    struct Case {
        const char* literal;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {R"("get_library")", "get_library"s},
        {R"("get_library\u0000xyz")", "get_library\0xyz"s},
        {R"("\u0000")", "\0"s},
        {R"("caf\u00e9 \ud83d\ude00")", "caf\xC3\xA9 \xF0\x9F\x98\x80"s},
        {R"("")", ""s},
        {R"("get_\ud800library")", std::nullopt},
        {R"("get_library\udc00")", std::nullopt},
        {"42", std::nullopt},
        {"", std::nullopt},
        {R"("unterminated)", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(read_message_text(c.literal), c.text) << c.literal;
}

TEST(PageMessageTexts, NamesThatCannotBeReadStayNoCommandsName) {
    EXPECT_EQ(message_name(R"("get_library")"), "get_library");
    EXPECT_EQ(message_name(R"("get_library\u0000xyz")"), "get_library\0xyz"s);
    EXPECT_EQ(message_name(R"("get_\ud800library")"), R"(get_\ud800library)");
    EXPECT_EQ(message_name(""), "");
}

}  // namespace
}  // namespace eluvora::host
