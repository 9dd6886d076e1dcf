// Writers on one library file, each call on its own connection as the dispatcher runs it:
// two and twenty writers of different commands in flight together all succeed, since each
// write transaction waits for the write lock instead of being refused; a writer kept from the
// lock past the busy timeout fails with SQLite's message and stores nothing.
#include "library_test_support.hpp"

#include "support/route_call.hpp"

#include <chrono>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <utility>

using namespace eluvora;
using namespace eluvora::library;
using namespace eluvora::library::testing;

namespace {

struct Call {
    std::string name;
    std::string args;
};

std::string doc(const std::string& text) {
    return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]}]})";
}

std::string usx_import(const std::string& abbreviation) {
    std::string usx = R"(<usx version=\"3.0\"><book code=\"GEN\" style=\"id\"/><chapter number=\"1\" style=\"c\"/>)"
                      R"(<para style=\"p\"><verse number=\"1\" style=\"v\"/>In the beginning.</para></usx>)";
    return R"({"request":{"metadata":{"name":"Imported )" + abbreviation + R"(","abbreviation":")" + abbreviation +
           R"(","language":"en","attribution":"","direction":"ltr"},"files":[{"name":"GEN.usx","content":")" + usx +
           R"("}]}})";
}

// The writes a page makes, one kind per writer; `n` makes each call's data its own.
const std::vector<std::pair<std::string, std::function<std::string(int)>>>& writer_kinds() {
    static const std::vector<std::pair<std::string, std::function<std::string(int)>>> kinds = {
        {"save_reading_position",
         [](int n) {
             static const char* chapters[] = {R"("GEN",1)", R"("GEN",2)", R"("EXO",1)", R"("PSA",23)"};
             return R"({"position":[1,)" + std::string(chapters[n % 4]) + "]}";
         }},
        {"set_highlights",
         [](int n) {
             static const char* colors[] = {"blue", "green", "yellow", "pink"};
             return R"({"position":[1,"GEN",1],"verses":["1","2","3"],"color":")" + std::string(colors[n % 4]) + R"("})";
         }},
        {"autosave_note",
         [](int n) {
             return R"({"key":"draft-)" + std::to_string(n) + R"(","request":{"verses":[],"title":"Draft","content":)" +
                    doc("draft " + std::to_string(n)) + "}}";
         }},
        {"save_note",
         [](int n) {
             return R"({"request":{"position":[1,"GEN",1],"verses":["1"],"title":"Note","content":)" +
                    doc("note " + std::to_string(n)) + "}}";
         }},
        {"save_notebook", [](int n) { return R"({"name":"Notebook )" + std::to_string(n) + R"("})"; }},
        {"save_personal_item",
         [](int n) {
             return R"({"entry":{"kind":"sermon","item":{"id":"s)" + std::to_string(n) +
                    R"(","title":"S","outline":"","notes":"","quotations":[],"noteKeys":[],"resourceIds":[],"updatedAt":1}}})";
         }},
        {"save_daily_progress",
         [](int n) {
             char date[16];
             std::snprintf(date, sizeof date, "2024-%02d-%02d", 1 + n / 28 % 12, 1 + n % 28);
             return R"({"progress":{"date":")" + std::string(date) +
                    R"(","devotionalCompleted":true,"prayerStep":1,"updatedAt":1}})";
         }},
        {"import_usx", [](int n) { return usx_import("IMP" + std::to_string(n)); }},
    };
    return kinds;
}

class Writers : public ::testing::Test {
protected:
    Writers() {
        add_test_bible(m_path);
        m_caller.app().library_path = m_path;
        m_caller.app().data_dir = m_folder.file("");
    }
    ~Writers() override {
        m_caller.pool().wait_idle();
        set_connection_settings_for_testing(std::nullopt);
    }

    // Dispatches every call at once, then answers them all on this (main) thread: each
    // answer is the JSON value or "error: <sentence>".
    std::vector<std::string> run_together(const std::vector<Call>& calls) {
        std::vector<eluvora::testing::RouteAnswer> answers(calls.size());
        std::vector<eluvora::testing::RouteAnswer*> waiting;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            m_caller.start(calls[i].name, calls[i].args, answers[i]);
            waiting.push_back(&answers[i]);
        }
        m_caller.settle(waiting, std::chrono::seconds(60));
        std::vector<std::string> texts;
        for (const auto& answer : answers) texts.push_back(answer.text);
        return texts;
    }

    static void expect_all_succeeded(const std::vector<Call>& calls, const std::vector<std::string>& answers) {
        int failed = 0;
        for (std::size_t i = 0; i < calls.size(); ++i) {
            if (answers[i].rfind("error: ", 0) != 0) continue;
            ++failed;
            ADD_FAILURE() << calls[i].name << " " << calls[i].args << " answered " << answers[i];
        }
        EXPECT_EQ(failed, 0) << "of " << calls.size() << " calls";
    }

    std::int64_t count(const std::string& sql) {
        auto db = open_raw(m_path);
        return scalar(db, sql);
    }

    TempFolder m_folder;
    std::string m_path = m_folder.file("library.sqlite");
    eluvora::testing::RouteCaller m_caller;
};

}  // namespace

TEST_F(Writers, ANoteWindowAutosavingBesideTheReaderSavingItsPosition) {
    // The two writers of one reading session: the note's window autosaves one draft again and
    // again while the reader saves its position, 100 calls each, all in flight together.
    std::vector<Call> calls;
    for (int i = 0; i < 100; ++i) {
        calls.push_back({"autosave_note", R"({"key":"open-note","request":{"verses":[],"title":"T","content":)" +
                                              doc("version " + std::to_string(i)) + "}}"});
        calls.push_back({"save_reading_position", writer_kinds()[0].second(i)});
    }
    auto answers = run_together(calls);
    expect_all_succeeded(calls, answers);
    EXPECT_EQ(count("SELECT count(*) FROM notes"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM note_drafts WHERE note_id IS NOT NULL"), 1);
    // One visit row per chapter, each with a stamp of its own.
    EXPECT_EQ(count("SELECT count(DISTINCT visited_at) FROM reading_history"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM reading_positions"), 1);
}

TEST_F(Writers, TwentyWritersOfEveryKindAllCommit) {
    // Twenty writers, each of one kind (every kind more than once), five calls each.
    const auto& kinds = writer_kinds();
    std::vector<Call> calls;
    std::map<std::string, int> per_kind;
    for (int call = 0; call < 5; ++call) {
        for (int writer = 0; writer < 20; ++writer) {
            const auto& [name, args] = kinds[static_cast<std::size_t>(writer) % kinds.size()];
            const int n = per_kind[name]++;
            calls.push_back({name, args(n)});
        }
    }
    auto answers = run_together(calls);
    expect_all_succeeded(calls, answers);
    EXPECT_EQ(count("SELECT count(*) FROM reading_history"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM highlights"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM note_drafts"), per_kind["autosave_note"]);
    EXPECT_EQ(count("SELECT count(*) FROM notes"), per_kind["autosave_note"] + per_kind["save_note"]);
    EXPECT_EQ(count("SELECT count(*) FROM notebooks"), per_kind["save_notebook"]);
    EXPECT_EQ(count("SELECT count(*) FROM personal_items"), per_kind["save_personal_item"]);
    EXPECT_EQ(count("SELECT count(*) FROM translations"), 2 + per_kind["import_usx"]);
    auto db = open_raw(m_path);
    EXPECT_EQ(rows(db, "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
}

TEST_F(Writers, AWriterHeldPastTheBusyTimeoutFailsWithSqlitesMessageAndStoresNothing) {
    // The same timeout path as the program's 10000 ms, shortened for the test.
    set_connection_settings_for_testing(ConnectionSettings{400, true});
    std::string old_library = m_folder.file("old.sqlite");
    { auto db = make_library_at(old_library, 9); }

    // Other connections hold the write lock (readers may still read) for the whole wait.
    auto holder = open_raw(m_path);
    exec_ok(holder, "BEGIN IMMEDIATE; INSERT INTO bundled_resources VALUES ('held');");
    auto old_holder = open_raw(old_library);
    exec_ok(old_holder, "BEGIN IMMEDIATE; CREATE TABLE held(x);");

    const std::vector<Call> writes = {
        {"save_reading_position", R"({"position":[1,"GEN",1]})"},
        {"set_highlights", R"({"position":[1,"GEN",1],"verses":["1","2"],"color":"blue"})"},
        {"autosave_note", writer_kinds()[2].second(0)},
        {"save_notebook", R"({"name":"Held"})"},
        {"import_usx", usx_import("HELD")},
        {"get_chapter", R"({"position":[1,"GEN",1]})"},  // a reader beside them is not held
    };
    auto started = std::chrono::steady_clock::now();
    auto migrate = std::async(std::launch::async, [&] {
        auto opened = open_library_database(old_library);
        return opened.ok() ? std::string("opened") : opened.error();
    });
    auto answers = run_together(writes);
    for (std::size_t i = 0; i + 1 < writes.size(); ++i) EXPECT_EQ(answers[i], "error: database is locked") << writes[i].name;
    EXPECT_EQ(answers.back(), GEN_1);
    EXPECT_EQ(migrate.get(), "database is locked");
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(390));

    holder.rollback();
    old_holder.rollback();
    EXPECT_EQ(count("SELECT (SELECT count(*) FROM reading_positions) + (SELECT count(*) FROM highlights) + "
                    "(SELECT count(*) FROM notes) + (SELECT count(*) FROM note_drafts) + (SELECT count(*) FROM notebooks) "
                    "+ (SELECT count(*) FROM bundled_resources)"),
              0);
    EXPECT_EQ(count("SELECT count(*) FROM translations"), 2);
    auto old_db = open_raw(old_library);
    EXPECT_EQ(scalar(old_db, "PRAGMA user_version"), 9);

    // Once the lock is free the same calls succeed, with the program's own timeout: six writers
    // at once can wait longer than the shortened one on a loaded machine.
    set_connection_settings_for_testing(std::nullopt);
    answers = run_together(writes);
    expect_all_succeeded(writes, answers);
    EXPECT_TRUE(open_library_database(old_library).ok());
}
