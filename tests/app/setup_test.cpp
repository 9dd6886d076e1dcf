// The setup hook: the library path is fixed once, under the XDG data folder, and nothing is
// created on disk.
#include "app/run.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace eluvora::app {
namespace {

using namespace commands;

TEST(SetupLibraryPath, JoinsTheDataFolderAndCreatesNothing) {
    auto base = std::filesystem::temp_directory_path() / "eluvora-setup-test-missing";
    std::filesystem::remove_all(base);
    ::setenv("XDG_DATA_HOME", base.c_str(), 1);
    AppHandle app;
    ASSERT_TRUE(setup_library_path(app).ok());
    EXPECT_EQ(app.library_path, (base / "org.eluvora.desktop" / "library.sqlite").string());
    EXPECT_EQ(app.data_dir, (base / "org.eluvora.desktop").string());
    EXPECT_FALSE(std::filesystem::exists(base)) << "the setup hook only computes the path";
}

TEST(SetupLibraryPath, ASecondRegistrationKeepsTheFirstValue) {
    AppHandle app;
    app.library_path = "/first/library.sqlite";
    ASSERT_TRUE(setup_library_path(app).ok());
    EXPECT_EQ(app.library_path, "/first/library.sqlite");
}

}  // namespace
}  // namespace eluvora::app
