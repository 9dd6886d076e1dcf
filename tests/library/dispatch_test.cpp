// The seven reading and highlight commands through the real dispatcher: each runs as a task
// on the worker pool with its own connection and is answered once, through the main-thread
// queue, with its JSON value or its sentence.
#include "library_test_support.hpp"

#include "support/route_call.hpp"
#include "support/clock.hpp"

using namespace eluvora;
using namespace eluvora::library::testing;

namespace {

// Holds one library file for a whole test, so later calls see what earlier ones stored. Calls
// either go one at a time through call, or are started together and then settled as a group.
class LibraryDispatch : public ::testing::Test {
protected:
    LibraryDispatch() {
        add_test_bible(m_path);
        // A fixed clock lets the expected history JSON name its visitedAt value exactly.
        set_clock_for_testing([] { return Milliseconds{1'700'000'000'000}; });
        m_caller.app().library_path = m_path;
    }
    ~LibraryDispatch() override {
        // A task still on the pool may read the clock or the library, so the pool must be idle
        // before the clock is reset and the members are destroyed.
        m_caller.pool().wait_idle();
        set_clock_for_testing({});
    }

    using Answer = eluvora::testing::RouteAnswer;  // the JSON value, or "error: <sentence>"

    void start(const std::string& name, const std::string& args, Answer& answer) { m_caller.start(name, args, answer); }
    void settle(const std::vector<Answer*>& answers) { m_caller.settle(answers); }
    // Starts one command and waits for its answer. The answer is a local that start takes by
    // reference, so settle has to deliver it before this method returns.
    std::string call(const std::string& name, const std::string& args = "{}") {
        Answer answer;
        start(name, args, answer);
        // Answers come through the main-thread queue, and this thread has not run that queue yet,
        // so a count above zero would mean the command answered directly from dispatch.
        EXPECT_EQ(answer.calls, 0) << "a task command answered inside dispatch";
        settle({&answer});
        return answer.text;
    }

    TempFolder m_folder;
    // Members are initialised in declaration order, so the folder must stay above the path built
    // from it. Destruction runs in reverse, so the caller goes before the folder.
    std::string m_path = m_folder.file("library.sqlite");
    eluvora::testing::RouteCaller m_caller{commands::all_routes(), 4};
};

}  // namespace

TEST_F(LibraryDispatch, TheSevenCommandsAnswerWithTheirJsonForms) {
    EXPECT_EQ(call("get_chapter", R"({"position":{"translationId":1,"bookCode":"GEN","chapter":1}})"), GEN_1);
    // A position may be an object with named fields, as above, or an array of translation, book
    // and chapter in that order.
    EXPECT_EQ(call("get_chapter", R"({"position":[1,"GEN",9]})"), "error: This chapter is not in your library.");
    EXPECT_EQ(call("save_reading_position", R"({"position":[1,"GEN",1]})"), "null");
    // Chapter 9 has no row, and here the database's own constraint message is the answer, not a
    // sentence about the library. The history read next shows that the refused save left no visit.
    EXPECT_EQ(call("save_reading_position", R"({"position":[1,"GEN",9]})"), "error: FOREIGN KEY constraint failed");
    EXPECT_EQ(call("get_reading_history"),
              R"([{"translationId":1,"bookCode":"GEN","chapter":1,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","visitedAt":1700000000000}])");
    EXPECT_EQ(call("clear_reading_history"), "null");
    EXPECT_EQ(call("get_reading_history"), "[]");
    EXPECT_EQ(call("set_highlight", R"({"position":[1,"GEN",1],"verse":"2","color":"green"})"), "null");
    EXPECT_EQ(call("set_highlights", R"({"position":[1,"GEN",1],"verses":["9"],"color":"green"})"),
              "error: This verse is not in your library.");
    EXPECT_EQ(call("set_highlights", R"({"position":[1,"GEN",1],"verses":[],"color":"green"})"),
              "error: Select between 1 and 200 verses to highlight.");
    EXPECT_EQ(call("set_highlight", R"({"position":[1,"GEN",1],"verse":"2","color":"purple"})"),
              "error: Choose one of the available highlight colors.");
    // Only verse 2 in green is listed, so the refused calls stored nothing and the refused purple
    // did not disturb the colour already there.
    EXPECT_EQ(call("get_highlights"),
              R"([{"translationId":1,"bookCode":"GEN","chapter":1,"bookName":"Genesis","abbreviation":"TST",)"
              R"("language":"en","direction":"ltr","verse":"2","text":"And the earth was without form, and void.",)"
              R"("color":"green"}])");
}

TEST_F(LibraryDispatch, CallsInFlightTogetherEachGetTheirOwnAnswer) {
    // One writer among readers: readers never block it, so every call succeeds.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"get_chapter", R"({"position":[1,"GEN",0]})"},
        {"get_chapter", R"({"position":[1,"PSA",23]})"},
        {"get_chapter", R"({"position":[2,"GEN",1]})"},
        {"set_highlights", R"({"position":[1,"GEN",1],"verses":["1","2","3"],"color":"blue"})"},
        {"get_highlights", "{}"},
        {"get_chapter", R"({"position":[1,"EXO",1]})"},
    };
    // Sized once before any call starts, because each call keeps a reference to its element;
    // growing the vector later would move the elements under running calls.
    std::vector<Answer> answers(calls.size());
    for (std::size_t i = 0; i < calls.size(); ++i) start(calls[i].first, calls[i].second, answers[i]);
    std::vector<Answer*> pointers;
    for (auto& answer : answers) pointers.push_back(&answer);
    settle(pointers);
    EXPECT_EQ(answers[0].text, R"({"number":0,"content":[]})");
    EXPECT_EQ(answers[1].text, R"({"number":23,"content":[]})");
    EXPECT_EQ(answers[2].text, R"({"number":1,"content":[]})");
    EXPECT_EQ(answers[3].text, "null");
    // The listing races with the write to three verses. It sees either an empty list of two
    // characters or entries, and a single entry is already longer than 100.
    EXPECT_TRUE(answers[4].text == "[]" || answers[4].text.size() > 100) << answers[4].text;  // before or after
    EXPECT_EQ(answers[5].text, R"({"number":1,"content":[]})");
    // A separate connection opened after settling sees only what was committed: one row for each
    // of the three verses.
    auto db = open_raw(m_path);
    EXPECT_EQ(scalar(db, "SELECT count(*) FROM highlights"), 3);
}
