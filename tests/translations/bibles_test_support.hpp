// Shared pieces of the Bible catalog and package tests: ZIP archives built in memory with
// libzip (so each case's fault is visible in the test itself), a temporary folder, and a
// smallest-package builder.
#pragma once

#include "support/result.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace eluvora::bibles_testing {

struct ZipItem {
    std::string name;
    std::string content;
    bool deflate = true;
    std::uint32_t unix_mode = 0100644;  // regular file
};

using test_support::TempFolder;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes of a ZIP archive holding the items in order.
inline std::string make_zip(const std::vector<ZipItem>& items) {
    // libzip writes no file for an archive without entries: the archive is its end record.
    if (items.empty()) return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    TempFolder folder;
    const std::string path = folder.file("archive.zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(archive, nullptr);
    for (const ZipItem& item : items) {
        zip_source_t* source = zip_source_buffer(archive, item.content.data(), item.content.size(), 0);
        zip_int64_t index = zip_file_add(archive, item.name.c_str(), source, ZIP_FL_ENC_RAW);
        EXPECT_GE(index, 0) << item.name;
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), item.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, item.unix_mode << 16);
    }
    EXPECT_EQ(zip_close(archive), 0);
    return read_file(path);
}

// A JSON Bible envelope around the given "books" object text.
inline std::string envelope(const std::string& books) {
    return R"({"format":"eluvora-json","version":1,"books":)" + books + "}";
}

inline std::string error_of(const auto& result) { return result.ok() ? std::string("<ok>") : result.error(); }

}  // namespace eluvora::bibles_testing
