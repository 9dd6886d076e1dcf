// Shared pieces of the notes tests: a real library file in a temporary folder (its folder not
// yet created, as on a first run) seeded with two small Bibles, a stepping clock, a small
// stand-in for the host's windows, and helpers that read requests and rows.
#pragma once

#include "host/windows.hpp"
#include "storage/database.hpp"
#include "notes/note.hpp"
#include "notes/note_windows.hpp"
#include "support/clock.hpp"
#include "support/json.hpp"
#include "support/sqlite.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace eluvora::notes::testing {

// The host's windows as records: labels that exist, what was created, shown, focused and
// emitted. A label in `fail_focus` makes focus fail with a host-like text.
class FakeWindows final : public host::Windows {
public:
    struct Emitted {
        std::string label, event, payload;
    };

    bool exists(const std::string& label) override {
        std::lock_guard lock(m_mutex);
        return m_windows.count(label) > 0;
    }
    std::vector<std::string> labels() override {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& [label, config] : m_windows) out.push_back(label);
        return out;
    }
    Status create(const host::WindowConfig& config) override {
        std::lock_guard lock(m_mutex);
        if (m_windows.count(config.label)) return fail("a window with label `" + config.label + "` already exists");
        m_windows[config.label] = config;
        created.push_back(config);
        return ok();
    }
    Status show(const std::string& label) override { return record(label, shown); }
    Status hide(const std::string& label) override { return record(label, hidden); }
    Status focus(const std::string& label) override {
        if (fail_focus.count(label)) return fail("window focus failed");
        return record(label, focused);
    }
    Status unminimize(const std::string& label) override { return record(label, hidden); }
    Status close(const std::string& label) override { return destroy(label); }
    Status set_size(const std::string& label, int, int) override { return record(label, hidden); }
    Status center(const std::string& label) override { return record(label, hidden); }
    Status reload_page(const std::string& label) override { return record(label, hidden); }
    Status set_decorated(const std::string& label, bool) override { return record(label, hidden); }
    std::optional<bool> is_visible(const std::string& label) override {
        if (!exists(label)) return std::nullopt;
        return true;
    }
    void emit_to(const std::string& label, const std::string& event, const std::string& payload) override {
        std::lock_guard lock(m_mutex);
        emitted.push_back({label, event, payload});
    }
    void emit_all(const std::string& event, const std::string& payload) override { emit_to("*", event, payload); }
    void exit(int) override {}
    void post_to_main(std::function<void()> work) override { work(); }

    void open(const std::string& label) {
        std::lock_guard lock(m_mutex);
        m_windows[label] = host::WindowConfig{};
    }
    Status destroy(const std::string& label) {
        std::lock_guard lock(m_mutex);
        if (!m_windows.erase(label)) return fail("window not found");
        return ok();
    }

    std::vector<host::WindowConfig> created;
    std::vector<std::string> shown, focused, hidden;
    std::vector<Emitted> emitted;
    std::set<std::string> fail_focus;

private:
    Status record(const std::string& label, std::vector<std::string>& into) {
        std::lock_guard lock(m_mutex);
        if (!m_windows.count(label)) return fail("window not found");
        into.push_back(label);
        return ok();
    }
    std::mutex m_mutex;
    std::map<std::string, host::WindowConfig> m_windows;
};

// A clock that starts at `start` and advances by `step` ms on every reading.
class SteppingClock {
public:
    explicit SteppingClock(Milliseconds start = 1'700'000'000'000, Milliseconds step = 1000) : m_next(start) {
        set_clock_for_testing([this, step] { return m_next.fetch_add(step); });
    }
    ~SteppingClock() { set_clock_for_testing({}); }
    void set(Milliseconds next) { m_next = next; }
    Milliseconds peek() const { return m_next; }

private:
    std::atomic<Milliseconds> m_next;
};

// A library in a folder that does not exist yet, seeded on first use:
//   translation 1 "TST" (en, ltr): JHN "John" chapter 3 with labels 1..5, chapter 4 with 1..2
//   translation 2 "SEC" (am, rtl): GEN "Genesis" chapter 1 with labels 1, 2, 2a, 3
class NotesLibrary : public ::testing::Test {
protected:
    NotesLibrary() { path = m_root.file("data/library.sqlite"); }

    void SetUp() override {
        auto db = open();
        exec(db, R"(
            INSERT INTO translations VALUES (1, 'Test Bible', 'TST', 'en', '', 'ltr');
            INSERT INTO translations VALUES (2, 'Second Bible', 'SEC', 'am', '', 'rtl');
            INSERT INTO books VALUES (1, 'JHN', 'John', 43), (2, 'GEN', 'Genesis', 1);
            INSERT INTO chapters VALUES (1, 'JHN', 3, '{"number":3,"content":[]}'),
                                        (1, 'JHN', 4, '{"number":4,"content":[]}'),
                                        (2, 'GEN', 1, '{"number":1,"content":[]}');
            INSERT INTO verses VALUES (1, 'JHN', 3, '1', 1, 'a'), (1, 'JHN', 3, '2', 2, 'b'), (1, 'JHN', 3, '3', 3, 'c'),
                                      (1, 'JHN', 3, '4', 4, 'd'), (1, 'JHN', 3, '5', 5, 'e'),
                                      (1, 'JHN', 4, '1', 6, 'f'), (1, 'JHN', 4, '2', 7, 'g'),
                                      (2, 'GEN', 1, '1', 1, 'h'), (2, 'GEN', 1, '2', 2, 'i'),
                                      (2, 'GEN', 1, '2a', 3, 'j'), (2, 'GEN', 1, '3', 4, 'k');
        )");
    }

    sqlite::Database open() {
        auto db = library::open_library_for_command(path);
        if (!db.ok()) ADD_FAILURE() << db.error();
        return std::move(db).value();
    }
    static void exec(sqlite::Database& db, const std::string& sql) {
        auto done = db.exec(sql);
        ASSERT_TRUE(done.ok()) << done.error();
    }
    // Every row of a query, columns joined by "|" (NULL as "∅").
    std::vector<std::string> rows(const std::string& sql) {
        auto db = open();
        auto statement = db.prepare(sql);
        EXPECT_TRUE(statement.ok()) << (statement.ok() ? "" : statement.error());
        std::vector<std::string> out;
        if (!statement.ok()) return out;
        while (true) {
            auto row = statement->step();
            EXPECT_TRUE(row.ok()) << (row.ok() ? "" : row.error());
            if (!row.ok() || !*row) break;
            std::string line;
            for (int c = 0; c < statement->column_count(); ++c) {
                if (c) line += "|";
                line += statement->is_null(c) ? "∅" : statement->column_text(c);
            }
            out.push_back(line);
        }
        return out;
    }
    std::string one(const std::string& sql) {
        auto all = rows(sql);
        return all.empty() ? "<no row>" : all.front();
    }

    std::string path;
    FakeWindows windows;
    SteppingClock clock;
    const std::string main_label = "main";
    CallingWindow from_main{windows, main_label};

private:
    test_support::TempFolder m_root;
};

inline json::Value value(const std::string& text) {
    auto parsed = json::parse(text);
    if (!parsed.ok()) ADD_FAILURE() << text << ": " << parsed.error();
    return std::move(parsed).value();
}

// A request read as the command argument would be.
inline SaveNoteRequest request(const std::string& text) {
    auto read = SaveNoteRequest::deserialize(value(text));
    if (!read.ok()) ADD_FAILURE() << text << ": " << read.error();
    return std::move(read).value();
}

// A one-paragraph document holding `text` (may be empty: an empty paragraph).
inline std::string doc(const std::string& text) {
    if (text.empty()) return R"({"type":"doc","content":[{"type":"paragraph"}]})";
    return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" + text + R"("}]}]})";
}

template <typename T>
T must(Result<T> result) {
    if (!result.ok()) ADD_FAILURE() << result.error();
    return std::move(result).value();
}
inline void must(Status status) {
    if (!status.ok()) ADD_FAILURE() << status.error();
}
template <typename T>
std::string error_of(const Result<T>& result) {
    return result.ok() ? "<ok>" : result.error();
}

}  // namespace eluvora::notes::testing
