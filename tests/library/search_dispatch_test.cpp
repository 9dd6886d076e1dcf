// The two search commands through the real dispatcher: argument errors of the host, the exact
// JSON of both replies, Amharic words and Amharic book names in chapter references.
#include "library/library_test_support.hpp"

#include "support/route_call.hpp"

using namespace eluvora;
using namespace eluvora::library::testing;

namespace {

class SearchDispatch : public ::testing::Test {
protected:
    // The library is filled before the dispatcher is pointed at it, so the first command already
    // finds the test Bible.
    SearchDispatch() {
        add_test_bible(m_path);
        m_caller.app().library_path = m_path;
    }

    // The answer is a local that start() takes by reference, so settle() has to finish with it
    // before the function returns.
    std::string call(const std::string& name, const std::string& args) {
        eluvora::testing::RouteAnswer answer;
        m_caller.start(name, args, answer);
        m_caller.settle({&answer});
        return answer.text;
    }

    TempFolder m_folder;
    // Members are initialised in the order of declaration, so m_folder must stay above m_path.
    std::string m_path = m_folder.file("library.sqlite");
    eluvora::testing::RouteCaller m_caller{commands::all_routes(), 2};
};

}  // namespace

TEST_F(SearchDispatch, AnswersWithTheExactJsonOfBothReplies) {
    EXPECT_EQ(call("search_bible", R"({"query":"shepherd","options":null})"),
              R"({"verses":[{"translationId":1,"bookCode":"PSA","chapter":23,"bookName":"Psalms",)"
              R"("abbreviation":"TST","language":"en","direction":"ltr","verse":"1",)"
              R"("text":"The LORD is my shepherd; I shall not want."}],"hasMore":false,"hasTranslations":true})");
    // The study reply begins with the same three fields as the verse reply and adds its own lists
    // and flags after them, present even when empty.
    EXPECT_EQ(call("search_study", R"({"query":"x","options":{"scope":"notes"}})"),
              R"({"verses":[],"hasMore":false,"hasTranslations":true,"notes":[],"resources":[],)"
              R"("moreNotes":false,"moreResources":false})");
}

TEST_F(SearchDispatch, AmharicWordsAndBookNames) {
    std::string word = call("search_bible", R"({"query":"በመጀመሪያ"})");
    EXPECT_NE(word.find(R"("bookName":"ዘፍጥረት","abbreviation":"SEC")"), std::string::npos) << word;
    // The typed name is just the beginning of ዘፍጥረት, which is enough for a reference. The English
    // Genesis of TST does not begin that way and must stay out.
    std::string reference = call("search_bible", R"({"query":"ዘፍጥ 1"})");
    EXPECT_NE(reference.find(R"("verse":"1","text":"በመጀመሪያ")"), std::string::npos) << reference;
    EXPECT_EQ(reference.find("TST"), std::string::npos) << reference;
}

TEST_F(SearchDispatch, BadArgumentsGetTheHostsArgumentError) {
    EXPECT_EQ(call("search_bible", "{}"),
              "error: invalid args `query` for command `search_bible`: command search_bible missing required key query");
    std::string unknown = call("search_study", R"({"query":"love","options":{"page":2}})");
    EXPECT_EQ(unknown.rfind("error: invalid args `options` for command `search_study`: unknown field `page`", 0), 0u)
        << unknown;
    // A null query is a wrong type, which has a different sentence from the missing key above. The
    // comparison stops where the parser's further wording would follow.
    std::string null_query = call("search_study", R"({"query":null})");
    EXPECT_EQ(null_query.rfind("error: invalid args `query` for command `search_study`: invalid type: null", 0), 0u)
        << null_query;
}
