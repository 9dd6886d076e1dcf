// The import_usx route as the dispatcher runs it: its argument read from the page's JSON, its
// answer the new id as JSON text, an unreadable request the host's argument error.
#include "support/route_call.hpp"
#include "translations/routes.hpp"
#include "support/json.hpp"
#include "usx_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace eluvora;
using namespace eluvora::usx_testing;

// Builds a new caller for each request, so the library file at the given path is all that carries
// over from one call to the next. An unknown route comes back as an error, before the pointer is
// used.
Result<std::string> call_import_usx(const std::string& library_path, const std::string& args_json) {
    eluvora::testing::RouteCaller caller(commands::translations_routes());
    caller.app().library_path = library_path;
    const commands::Route* route = caller.route("import_usx");
    if (!route) return fail("import_usx is not routed");
    EXPECT_EQ(route->runs, commands::Runs::Task);
    return caller.call("import_usx", args_json);
}

TEST(ImportUsxRoute, AnswersTheNewIdOrTheArgumentError) {
    TempLibrary library;
    std::string gen;
    // Writes the USX as a JSON string with its own quotes and escapes. That is why gen is joined
    // into the request without quotes around it; the raw markup's quotes would end the string
    // early.
    json::write_string(gen, book_usx("GEN"));
    const std::string request = R"({"request":{"metadata":{"name":"Test","abbreviation":"T","language":"en",)"
                                R"("attribution":"","direction":"ltr"},"files":[{"name":"GEN.usx","content":)" + gen + "}]}}";
    auto answer = call_import_usx(library.path(), request);
    ASSERT_TRUE(answer.ok()) << answer.error();
    EXPECT_EQ(*answer, "1");

    // The identical request meets the row written by the first call, so this error comes from the
    // install and not from reading the arguments.
    auto refused = call_import_usx(library.path(), request);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(),
              "A translation with this abbreviation and language is already installed. Use a different abbreviation for "
              "another edition.");

    // The empty file list would also be refused, but the missing metadata is found first, while
    // the request is still being read. Only the start is compared, because more text may follow
    // the field's name.
    auto unreadable = call_import_usx(library.path(), R"({"request":{"files":[]}})");
    ASSERT_FALSE(unreadable.ok());
    EXPECT_EQ(unreadable.error().rfind("invalid args `request` for command `import_usx`: missing field `metadata`", 0), 0u)
        << unreadable.error();

    // With the key absent altogether the message has the same opening but a different reason, and
    // here it is compared whole.
    auto missing = call_import_usx(library.path(), "{}");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "invalid args `request` for command `import_usx`: command import_usx missing required key request");
}

}  // namespace
