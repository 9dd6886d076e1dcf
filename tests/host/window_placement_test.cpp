// The kept window placement: what a run writes, the next reads back; anything else in the file
// means the window opens at its usual size.
#include "host/window_placement.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace eluvora::host {
namespace {

// Each test gets a directory of its own under the system temp path, named after the running test,
// so tests running at the same time in separate processes do not share a state file.
class WindowPlacementTest : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("placement-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // A run that was cut short can leave its directory behind; clearing it first is what makes
        // the "never written" case find no file.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so the text is flushed and the file closed when the statement
    // ends, before the reader opens it. Opening also truncates, so each looped text fully replaces
    // the one before.
    void write(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }
    std::filesystem::path file() const { return dir / "window-state.json"; }
    std::filesystem::path dir;
};

TEST_F(WindowPlacementTest, WhatIsWrittenReadsBack) {
    // Between them the cases cover a position with a negative coordinate, no position at all, and
    // both values of the last flag. The second write also lands on a file that already exists.
    const WindowPlacement cases[] = {
        {1280, 720, 40, -20, false},
        {900, 700, std::nullopt, std::nullopt, true},
    };
    for (const auto& placement : cases) {
        ASSERT_TRUE(write_window_placement(file(), placement).ok());
        EXPECT_EQ(read_window_placement(file()), placement);
    }
    // Only the file itself is left: the temporary name was renamed into place.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
}

TEST_F(WindowPlacementTest, AnythingImplausibleGivesNoPlacement) {
    EXPECT_EQ(read_window_placement(file()), std::nullopt);  // never written
    // Most object texts here spoil one field and keep the other plausible, so the refusal can only
    // come from the spoiled one. The last width does not fit in 32 bits and must be refused, not
    // wrapped into a plausible size.
    const char* refused[] = {
        "",
        "not json",
        "[1280, 720]",
        R"({"width":1280})",
        R"({"width":"1280","height":720})",
        R"({"width":1280.5,"height":720})",
        R"({"width":199,"height":720})",
        R"({"width":1280,"height":16385})",
        R"({"width":99999999999,"height":720})",
    };
    for (const char* text : refused) {
        write(text);
        EXPECT_EQ(read_window_placement(file()), std::nullopt) << text;
    }
}

TEST_F(WindowPlacementTest, APartialOrWildPositionIsDroppedAndTheSizeKept) {
    // One bad coordinate drops both: the good x of 10 or y of 5 is not kept alone. The flag after
    // them is still read as true.
    const char* texts[] = {
        R"({"width":1000,"height":800,"x":10,"maximized":true})",
        R"({"width":1000,"height":800,"x":10,"y":70000,"maximized":true})",
        R"({"width":1000,"height":800,"x":null,"y":5,"maximized":true})",
    };
    for (const char* text : texts) {
        write(text);
        EXPECT_EQ(read_window_placement(file()), (WindowPlacement{1000, 800, std::nullopt, std::nullopt, true})) << text;
    }
    // A flag of the wrong type counts as false and does not cost the size, unlike a width of the
    // wrong type, which refuses the whole file.
    write(R"({"width":1000,"height":800,"maximized":"yes"})");
    EXPECT_EQ(read_window_placement(file()), (WindowPlacement{1000, 800, std::nullopt, std::nullopt, false}));
}

}  // namespace
}  // namespace eluvora::host
