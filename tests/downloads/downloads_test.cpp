// The download slot, cancel_download and the progress record.
#include "downloads/download_slot.hpp"

#include <gtest/gtest.h>

namespace eluvora::scripture::downloads {
namespace {

// Exercises the single download slot through its whole life. Beginning an operation checks the
// identifier, takes the slot and returns a guard that holds it until destroyed; cancelling finds
// the running operation by its identifier and sets a flag, which the work reads through
// check_download_cancelled. Each test has its own manager, so no slot is shared between tests.
TEST(DownloadOperations, IdentifierRule) {
    EXPECT_TRUE(is_valid_operation_id(std::string(100, 'a')));
    EXPECT_TRUE(is_valid_operation_id("op-1-Z"));
    for (std::string bad : {std::string(101, 'a'), std::string(), std::string("a_b"), std::string("a b"), std::string("é")}) {
        EXPECT_FALSE(is_valid_operation_id(bad)) << bad;
    }
    DownloadManager manager;
    auto running = begin_download_operation(manager, "first");
    ASSERT_TRUE(running.ok());
    // The id is checked before the slot is looked at.
    EXPECT_EQ(begin_download_operation(manager, "a b").error(), "Invalid download identifier.");
}

TEST(DownloadOperations, OneAtATimeAndTheSlotFreesWithTheGuard) {
    DownloadManager manager;
    {
        auto first = begin_download_operation(manager, "op-1");
        ASSERT_TRUE(first.ok());
        EXPECT_EQ(begin_download_operation(manager, "op-1").error(),
                  "Another download is in progress. Wait for it to finish or cancel it first.");
        EXPECT_EQ(begin_download_operation(manager, "op-2").error(),
                  "Another download is in progress. Wait for it to finish or cancel it first.");
    }
    // The block above has destroyed the guard, and an identifier that was used before may be used
    // again.
    auto again = begin_download_operation(manager, "op-1");
    EXPECT_TRUE(again.ok());
}

TEST(DownloadOperations, CancelSetsOnlyTheMatchingFlag) {
    DownloadManager manager;
    // Cancelling something that is not running succeeds, so a cancel that arrives after the
    // download has ended is no error.
    EXPECT_TRUE(cancel_download(manager, "nothing-running").ok());
    auto operation = begin_download_operation(manager, "op-7");
    ASSERT_TRUE(operation.ok());
    EXPECT_TRUE(cancel_download(manager, "op-8").ok());
    // Identifiers are compared with their case, so this leaves the flag of "op-7" unset.
    EXPECT_TRUE(cancel_download(manager, "OP-7").ok());
    EXPECT_TRUE(check_download_cancelled(*operation->cancel_flag()).ok());
    EXPECT_TRUE(cancel_download(manager, "op-7").ok());
    auto cancelled = check_download_cancelled(*operation->cancel_flag());
    ASSERT_FALSE(cancelled.ok());
    EXPECT_EQ(cancelled.error(), "Download cancelled.");
}

TEST(DownloadProgressRecord, Form) {
    EXPECT_EQ(serialize({DownloadPhase::Downloading, 0, 300000}),
              R"({"phase":"downloading","received":0,"total":300000})");
    EXPECT_EQ(serialize({DownloadPhase::Validating, 300000, 300000}),
              R"({"phase":"validating","received":300000,"total":300000})");
    // An unknown total is written as null and the key is kept.
    EXPECT_EQ(serialize({DownloadPhase::Installing, 0, std::nullopt}),
              R"({"phase":"installing","received":0,"total":null})");
}

}  // namespace
}  // namespace eluvora::scripture::downloads
