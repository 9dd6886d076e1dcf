// download_catalog_bible and remove_bible as the dispatcher runs them: arguments read from
// the page's JSON, the program's own catalog (a built-in Bible, which needs no network), the
// answers as JSON text, and the removal giving the slot back.
#include "downloads/download_slot.hpp"
#include "support/route_call.hpp"
#include "translations/routes.hpp"
#include "usx_test_support.hpp"

#include <gtest/gtest.h>

#include <mutex>

namespace {

using namespace eluvora;

// Stands in for the page's progress channel and keeps each text in the order sent. The mutex
// guards the vector, so a command may send from a thread other than the one that reads.
class Messages : public host::Channel {
public:
    void send(std::string text) override {
        std::lock_guard lock(m_lock);
        m_texts.push_back(std::move(text));
    }
    // Hands back a copy taken under the lock, so a comparison works on a snapshot that later sends
    // can't change.
    std::vector<std::string> texts() {
        std::lock_guard lock(m_lock);
        return m_texts;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_texts;
};

TEST(CatalogRoutes, DownloadAndRemoveThroughTheDispatcher) {
    usx_testing::TempLibrary library;
    scripture::downloads::DownloadManager manager;
    auto messages = std::make_shared<Messages>();
    eluvora::testing::RouteCaller caller(commands::translations_routes());
    caller.app().library_path = library.path();
    caller.app().downloads = &manager;
    // The channel argument's JSON value is ignored, which is why the requests below can pass a
    // plain 1 as onProgress. The lambda's shared_ptr keeps the collector alive as long as the app
    // holds the factory.
    caller.app().make_channel = [messages](const json::Value&) -> std::shared_ptr<host::Channel> { return messages; };
    for (const char* name : {"download_catalog_bible", "remove_bible"}) {
        ASSERT_NE(caller.route(name), nullptr) << name;
        EXPECT_EQ(caller.route(name)->runs, commands::Runs::Task) << name;
    }

    // The same op-1 is accepted further down, so this refusal must leave nothing behind under that
    // identifier.
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("download_catalog_bible", R"({"catalogId":"kjv","operationId":"op-1"})")),
              "error: invalid args `onProgress` for command `download_catalog_bible`: command download_catalog_bible "
              "missing required key onProgress");
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("download_catalog_bible",
                                               R"({"catalogId":"no-such","operationId":"x","onProgress":1})")),
              "error: This Bible is outside the current download selection.");
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("download_catalog_bible",
                                               R"({"catalogId":"kjv","operationId":"not valid","onProgress":1})")),
              "error: Invalid download identifier.");

    // The answer is the new id as JSON text, so it can be spliced unquoted into the removal's
    // arguments below. A single "installing" message with nothing received and a null total is
    // expected, as no bytes are fetched.
    auto id = caller.call("download_catalog_bible", R"({"catalogId":"kjv","operationId":"op-1","onProgress":1})");
    ASSERT_TRUE(id.ok()) << id.error();
    EXPECT_EQ(messages->texts(), std::vector<std::string>{R"({"phase":"installing","received":0,"total":null})"});

    // A quoted id is refused rather than converted to a number. Comparing rfind(..., 0) with 0
    // checks the start of the message only and leaves its ending open.
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("remove_bible", R"({"translationId":"1"})")).rfind(
                  "error: invalid args `translationId` for command `remove_bible`", 0),
              0u);
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("remove_bible", "{\"translationId\":" + *id + "}")), "null");
    // The id is still well formed, so the repeat gets past argument reading and is refused by the
    // command itself.
    EXPECT_EQ(eluvora::testing::answer_text(caller.call("remove_bible", "{\"translationId\":" + *id + "}")),
              "error: This Bible is no longer installed.");
    // A new operation under another identifier must be able to begin on the same manager after all
    // the calls above.
    EXPECT_TRUE(scripture::downloads::begin_download_operation(manager, "free").ok());
}

}  // namespace
