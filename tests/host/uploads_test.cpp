// The upload scheme's rules as its handler drives them: one body per token, the limit held
// while the bytes arrive, nothing left of a refused or broken body, the file taken once by the
// command and window it was issued for, and tokens that expire.
#include "host/uploads.hpp"
#include "support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

using namespace eluvora;
using namespace eluvora::host;

namespace {

class UploadRules : public ::testing::Test {
protected:
    std::filesystem::path dir() const { return folder.path() / "uploads"; }
    std::size_t files_left() const {
        std::error_code ignored;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(dir(), ignored); it != std::filesystem::directory_iterator(); ++it)
            ++count;
        return count;
    }
    std::string path_of(const IssuedUpload& issued) const { return std::string(UPLOAD_PATH_PREFIX) + issued.token; }

    std::unique_ptr<UploadReceiver> receive(const IssuedUpload& issued, std::optional<std::uint64_t> length = {}) {
        auto begun = uploads.begin_receive("PUT", path_of(issued), length);
        if (auto* refusal = std::get_if<UploadRefusal>(&begun)) {
            ADD_FAILURE() << refusal->status << " " << refusal->message;
            return nullptr;
        }
        return std::move(std::get<std::unique_ptr<UploadReceiver>>(begun));
    }
    int refusal_status(std::string_view method, const std::string& path, std::optional<std::uint64_t> length = {}) {
        auto begun = uploads.begin_receive(method, path, length);
        auto* refusal = std::get_if<UploadRefusal>(&begun);
        return refusal ? refusal->status : 0;
    }

    // One piece: its receiver, or the refusal's status.
    std::variant<std::unique_ptr<UploadReceiver>, UploadRefusal> piece(const IssuedUpload& issued, std::string_view range,
                                                                        std::optional<std::uint64_t> length = {}) {
        return uploads.begin_receive("PUT", path_of(issued), length, range);
    }
    // Sends one whole piece; answers the size received so far, or the refusal's status.
    std::string send_piece(const IssuedUpload& issued, std::string_view range, std::string_view bytes) {
        auto begun = piece(issued, range, bytes.size());
        if (auto* refusal = std::get_if<UploadRefusal>(&begun)) return std::to_string(refusal->status);
        auto& receiver = std::get<std::unique_ptr<UploadReceiver>>(begun);
        if (auto written = receiver->write(bytes); !written.ok()) return written.error();
        auto size = receiver->finish();
        return size.ok() ? "size " + std::to_string(size.value()) : size.error();
    }

    test_support::TempFolder folder;
    std::int64_t now = 1'000;
    Uploads uploads{(folder.path() / "uploads").string(), [this] { return now; }};
};

TEST_F(UploadRules, ABodyArrivesOnceAndIsTakenOnceByItsCommand) {
    auto issued = uploads.issue("import_study_resources", "main", 100).value();
    EXPECT_EQ(issued.url, "eluvora://localhost/upload/" + issued.token);
    auto receiver = receive(issued, 11);
    ASSERT_TRUE(receiver);
    ASSERT_TRUE(receiver->write("%PDF-1.4").ok());
    ASSERT_TRUE(receiver->write(" ok").ok());
    // While the body arrives, and after, nobody can send a second one under the token.
    EXPECT_EQ(refusal_status("PUT", path_of(issued)), 409);
    EXPECT_EQ(receiver->finish().value(), 11u);
    EXPECT_EQ(refusal_status("PUT", path_of(issued)), 409);

    // Another command or another window cannot take it, and trying does not spend it.
    EXPECT_EQ(uploads.take(issued.token, "import_media_file", "main").error(), UPLOAD_UNAVAILABLE);
    EXPECT_EQ(uploads.take(issued.token, "import_study_resources", "note-editor-1").error(), UPLOAD_UNAVAILABLE);
    {
        auto file = uploads.take(issued.token, "import_study_resources", "main");
        ASSERT_TRUE(file.ok()) << file.error();
        EXPECT_EQ(file->read().value(), "%PDF-1.4 ok");
        EXPECT_EQ(files_left(), 1u);
        EXPECT_EQ(uploads.take(issued.token, "import_study_resources", "main").error(), UPLOAD_UNAVAILABLE);
    }
    // The taker's file goes with it; the token is spent.
    EXPECT_EQ(files_left(), 0u);
    EXPECT_EQ(uploads.pending(), 0u);
    EXPECT_EQ(refusal_status("PUT", path_of(issued)), 404);
}

TEST_F(UploadRules, RefusesRequestsThatNameNoIssuedUpload) {
    auto issued = uploads.issue("import_study_resources", "main", 100).value();
    std::string upper = issued.token;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string_view method;
        std::string path;
        int status;
    } cases[] = {
        {"GET", path_of(issued), 405},
        {"DELETE", path_of(issued), 405},
        {"PUT", "/upload/", 404},
        {"PUT", "/upload/" + std::string(64, '0'), 404},
        {"PUT", "/upload/" + upper, 404},
        {"PUT", path_of(issued) + "/x", 404},
        {"PUT", "/uploads/" + issued.token, 404},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal_status(c.method, c.path), c.status) << c.method << " " << c.path;
    // None of them spent the real token; taking before the body arrived is refused.
    EXPECT_EQ(uploads.take(issued.token, "import_study_resources", "main").error(), UPLOAD_UNAVAILABLE);
    EXPECT_TRUE(receive(issued));
}

TEST_F(UploadRules, TheLimitHoldsWhileTheBytesArrive) {
    // Exactly the limit is kept.
    auto exact = uploads.issue("import_study_resources", "main", 8).value();
    auto receiver = receive(exact);
    ASSERT_TRUE(receiver->write("1234").ok());
    ASSERT_TRUE(receiver->write("5678").ok());
    EXPECT_EQ(receiver->finish().value(), 8u);

    // One byte more, in whichever block it comes, ends the upload and leaves no file.
    auto over = uploads.issue("import_study_resources", "main", 8).value();
    receiver = receive(over);
    ASSERT_TRUE(receiver->write("12345678").ok());
    auto refused = receiver->write("9");
    EXPECT_EQ(refused.error(), UPLOAD_TOO_LARGE);
    // The scheme answers by the kind (413 here), never by comparing the sentence.
    EXPECT_EQ(refused.error_kind(), ErrorKind::TooLarge);
    EXPECT_EQ(receiver->finish().error(), UPLOAD_UNAVAILABLE);
    receiver.reset();
    EXPECT_EQ(uploads.take(over.token, "import_study_resources", "main").error(), UPLOAD_UNAVAILABLE);

    // A declared length over the limit is refused before anything is written, and spends the token.
    auto declared = uploads.issue("import_study_resources", "main", 8).value();
    EXPECT_EQ(refusal_status("PUT", path_of(declared), 9), 413);
    EXPECT_EQ(refusal_status("PUT", path_of(declared), 1), 404);

    EXPECT_EQ(files_left(), 1u);  // only the exact one, waiting to be taken
}

TEST_F(UploadRules, ABrokenBodyLeavesNothing) {
    auto issued = uploads.issue("import_study_resources", "main", 100).value();
    auto receiver = receive(issued);
    ASSERT_TRUE(receiver->write("%PDF-1.4 half").ok());
    EXPECT_EQ(files_left(), 1u);
    receiver.reset();  // the request broke off before its end
    EXPECT_EQ(files_left(), 0u);
    EXPECT_EQ(uploads.pending(), 0u);
    EXPECT_EQ(refusal_status("PUT", path_of(issued)), 404);
}

TEST_F(UploadRules, TokensExpireAreRandomAndFewWaitAtOnce) {
    auto unsent = uploads.issue("import_study_resources", "main", 100).value();
    auto untaken = uploads.issue("import_study_resources", "main", 100).value();
    auto receiver = receive(untaken);
    ASSERT_TRUE(receiver->write("%PDF-").ok());
    now += UPLOAD_LIFETIME_MS - 1;
    ASSERT_TRUE(receiver->finish().ok());  // a body still arriving is never cut off by the clock
    now += 1;
    EXPECT_EQ(refusal_status("PUT", path_of(unsent)), 404);
    // The received file has its own lifetime from its arrival.
    now += UPLOAD_LIFETIME_MS;
    EXPECT_EQ(uploads.take(untaken.token, "import_study_resources", "main").error(), UPLOAD_UNAVAILABLE);
    EXPECT_EQ(files_left(), 0u);

    std::set<std::string> tokens;
    for (std::size_t k = 0; k < MAX_PENDING_UPLOADS; ++k) {
        auto token = uploads.issue("import_study_resources", "main", 1).value().token;
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(token.size(), 64u);
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), MAX_PENDING_UPLOADS);
    // No more wait at once, until the waiting ones expire.
    EXPECT_EQ(uploads.issue("import_study_resources", "main", 1).error(), UPLOADS_WAITING);
    now += UPLOAD_LIFETIME_MS;
    EXPECT_TRUE(uploads.issue("import_study_resources", "main", 1).ok());
}

TEST(UploadFolder, FilesLeftByAnEarlierRunAreRemovedOthersKept) {
    test_support::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "uploads");
    std::ofstream(folder.path() / "uploads" / "0a1b.part") << "torn";
    std::ofstream(folder.path() / "uploads" / "notes.txt") << "not ours";
    Uploads uploads((folder.path() / "uploads").string());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "uploads" / "0a1b.part"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "uploads" / "notes.txt"));
}

}  // namespace

TEST_F(UploadRules, PiecesArriveOneAfterAnotherIntoOneFile) {
    auto issued = uploads.issue("import_study_resources", "main", 10).value();
    EXPECT_EQ(send_piece(issued, "bytes 0-3/10", "%PDF"), "size 4");
    // Until the last piece the file is not there to take, and no whole body may replace it.
    EXPECT_EQ(uploads.take(issued.token, "import_study_resources", "main").error(), UPLOAD_UNAVAILABLE);
    EXPECT_EQ(refusal_status("PUT", path_of(issued)), 409);
    // The next piece may come until the upload's lifetime ends, counted from the last piece.
    now += UPLOAD_LIFETIME_MS - 1;
    EXPECT_EQ(send_piece(issued, "bytes 4-8/10", "-1.4 "), "size 9");
    now += UPLOAD_LIFETIME_MS - 1;
    {
        // A piece still arriving holds the upload: another is refused beside it.
        auto last = piece(issued, "bytes 9-9/10", 1);
        ASSERT_TRUE(std::holds_alternative<std::unique_ptr<UploadReceiver>>(last));
        EXPECT_EQ(send_piece(issued, "bytes 9-9/10", "x"), "409");
        auto& receiver = std::get<std::unique_ptr<UploadReceiver>>(last);
        ASSERT_TRUE(receiver->write("%").ok());
        EXPECT_EQ(receiver->finish().value(), 10u);
    }
    EXPECT_EQ(send_piece(issued, "bytes 9-9/10", "x"), "409");
    auto file = uploads.take(issued.token, "import_study_resources", "main");
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file->read().value(), "%PDF-1.4 %");
}

TEST_F(UploadRules, APieceThatCannotFollowEndsTheUploadAndLeavesNoFile) {
    // Each case sends "%PDF" as bytes 0-3 of 10 when `after_first`, then the piece; the upload
    // must be gone afterwards, with its file.
    struct Case {
        const char* name;
        bool after_first;
        std::string_view range;
        std::string_view bytes;
        std::string answer;
    } cases[] = {
        {"first piece not at the start", false, "bytes 4-9/10", "-1.4 %", "409"},
        {"a gap", true, "bytes 5-9/10", "1.4 %", "409"},
        {"an overlap", true, "bytes 3-9/10", "F-1.4 %", "409"},
        {"another total", true, "bytes 4-9/11", "-1.4 %", "409"},
        {"a total over the limit", false, "bytes 0-3/21", "%PDF", "413"},
        {"last before first", false, "bytes 3-1/10", "%PDF", "400"},
        {"past its total", true, "bytes 4-10/10", "-1.4 %%", "400"},
        {"no total", false, "bytes 0-3", "%PDF", "400"},
        {"not bytes", false, "items 0-3/10", "%PDF", "400"},
        {"not a number", true, "bytes 4-0x9/10", "-1.4 %", "400"},
        {"a length that is not its range", true, "bytes 4-9/10", "-1.4", "400"},
    };
    for (const auto& c : cases) {
        auto issued = uploads.issue("import_study_resources", "main", 20).value();
        if (c.after_first) {
            ASSERT_EQ(send_piece(issued, "bytes 0-3/10", "%PDF"), "size 4") << c.name;
        }
        EXPECT_EQ(send_piece(issued, c.range, c.bytes), c.answer) << c.name;
        EXPECT_EQ(files_left(), 0u) << c.name;
        EXPECT_EQ(send_piece(issued, "bytes 0-3/10", "%PDF"), "404") << c.name;
    }

    // A piece's body longer or shorter than its range, with no length declared.
    for (std::string_view bytes : {"-1.4 %%", "-1.4"}) {
        auto issued = uploads.issue("import_study_resources", "main", 10).value();
        ASSERT_EQ(send_piece(issued, "bytes 0-3/10", "%PDF"), "size 4");
        auto begun = piece(issued, "bytes 4-9/10");
        auto& receiver = std::get<std::unique_ptr<UploadReceiver>>(begun);
        auto written = receiver->write(bytes);
        if (bytes.size() > 6) {
            EXPECT_EQ(written.error(), UPLOAD_TOO_LARGE);
            EXPECT_EQ(written.error_kind(), ErrorKind::TooLarge);
        } else {
            auto finished = receiver->finish();
            EXPECT_EQ(finished.error(), UPLOAD_BROKE_OFF);
            EXPECT_EQ(finished.error_kind(), ErrorKind::BrokeOff);
        }
        receiver.reset();
        EXPECT_EQ(files_left(), 0u) << bytes;
        EXPECT_EQ(uploads.pending(), 0u) << bytes;
    }

    // One that stops coming: the file goes when the upload's lifetime ends.
    auto stalled = uploads.issue("import_study_resources", "main", 10).value();
    ASSERT_EQ(send_piece(stalled, "bytes 0-3/10", "%PDF"), "size 4");
    EXPECT_EQ(files_left(), 1u);
    now += UPLOAD_LIFETIME_MS;
    EXPECT_EQ(send_piece(stalled, "bytes 4-9/10", "-1.4 %"), "404");
    EXPECT_EQ(files_left(), 0u);
}
