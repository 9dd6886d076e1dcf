// The media commands through their routes on a real library and media folder: import,
// listing, playable sources, positions, deletion and the add/delete race.
#include "storage/database.hpp"
#include "media/fixtures.hpp"
#include "media/media_commands.hpp"
#include "media/media_files.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/sha256.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace eluvora;
using namespace eluvora::scripture;
namespace fs = std::filesystem;
using eluvora::testing::call_route;
using eluvora::testing::media_samples;

namespace {

// Runs the media commands by name against a library and media folder under a temporary folder,
// then checks the reply text, the files on disk and, in some tests, the database rows. A call goes
// from input, which builds the JSON arguments, through call_route to the command; reply flattens
// success and failure into one string for comparison. Stored files are named after their content,
// so tests that import one sample under several ids are working with one shared file. The clock
// override is state outside the fixture, and TearDown clears it after each test. The size test
// skips the route, and the race test runs two commands on separate threads.
constexpr const char* TYPE_SENTENCE =
    "Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file must match its extension.";

class MediaCommands : public ::testing::Test {
protected:
    // The media folder is expected beside the library, so media() must keep the same "data" parent
    // as this path.
    void SetUp() override { app.library_path = (folder.path() / "data" / "library.sqlite").string(); }
    // A clock set by a test outlives the fixture. Clearing it here works even after a failed
    // ASSERT has left the test body early, so a fixed time does not carry over into the next test.
    void TearDown() override { set_clock_for_testing({}); }

    fs::path media() const { return folder.path() / "data" / "media"; }
    // Opens the test's own connection to the library the commands use, for planting or reading
    // rows that the routes do not offer.
    sqlite::Database open() { return library::open_library_for_command(app.library_path).value(); }

    Result<std::string> call(const std::string& name, const std::string& args = "{}") {
        return call_route(app, name, args);
    }
    // Gives the JSON answer or the error sentence as plain text. A comparison with the full text
    // tells the two apart; a test that must know whether the command succeeded uses call instead.
    std::string reply(const std::string& name, const std::string& args) {
        auto r = call(name, args);
        return r.ok() ? *r : r.error();
    }
    // The values are pasted in without JSON escaping, so they must not hold quotes or backslashes.
    // rest lands after the closing quote of data, so it has to begin with a comma and hold
    // complete members, such as ,"passage":null.
    static std::string input(const std::string& id, const std::string& name, const std::string& base64,
                             const std::string& rest = "") {
        return R"({"input":{"id":")" + id + R"(","name":")" + name + R"(","data":")" + base64 + "\"" + rest + "}}";
    }
    std::string import(const std::string& id, const std::string& name, const std::string& bytes,
                       const std::string& rest = "") {
        return reply("import_media_file", input(id, name, encode_base64(bytes), rest));
    }
    // sample picks the bytes and must be a key of media_samples, since at() throws for an unknown
    // one; name is the file name given to the command. Two calls with the same sample therefore
    // import identical content.
    MediaItem imported(const std::string& id, const std::string& sample, const std::string& name) {
        auto answer = call("import_media_file", input(id, name, encode_base64(media_samples().at(sample))));
        EXPECT_TRUE(answer.ok()) << answer.error();
        return MediaItem::deserialize(std::string_view(answer.ok() ? *answer : "{}")).value();
    }
    // Returns bare names, and an empty list while the folder does not exist yet. Directory order
    // is unspecified, so the tests compare the whole list just when one file is expected.
    std::vector<fs::path> media_files() const {
        std::vector<fs::path> files;
        if (fs::exists(media()))
            for (const auto& entry : fs::directory_iterator(media())) files.push_back(entry.path().filename());
        return files;
    }

    // Declared before app because members are destroyed in reverse order: the folder object
    // outlives the handle whose path points into it.
    eluvora::test_support::TempFolder folder;
    commands::AppHandle app;
};

}  // namespace

TEST_F(MediaCommands, ImportStoresFileAndRecordListedAndPlayable) {
    EXPECT_EQ(reply("get_media_library", "{}"), "[]");
    // Fixes the time so that createdAt in the expected JSON below is exactly 1700000000000.
    set_clock_for_testing([] { return Milliseconds{1'700'000'000'000}; });
    const std::string& wav = media_samples().at("wav");
    auto answer = call("import_media_file", input("rec-1", "Morning.WAV", encode_base64(wav)));
    ASSERT_TRUE(answer.ok()) << answer.error();
    // The stored name is the SHA-256 of the bytes plus the extension in lower case: "Morning.WAV"
    // is kept as the display name but stored as a .wav file.
    const std::string content = sha256_hex(wav) + ".wav";
    EXPECT_EQ(*answer, R"({"id":"rec-1","kind":"audio","name":"Morning.WAV","fileName":")" + content +
                           R"(","mimeType":"audio/wav","bytes":)" + std::to_string(wav.size()) +
                           R"(,"source":"Local file import","attribution":"Imported by you. Keep the original recording’s attribution and use it according to its permissions.","passage":null,"createdAt":1700000000000,"verseTimings":[]})");
    EXPECT_EQ(eluvora::testing::read_file(media() / content), wav);
    EXPECT_EQ(media_files(), std::vector<fs::path>{content});

    auto listing = *call("get_media_library");
    // A listing entry is the import answer with one more member: the last brace is cut off and
    // available is put in before a new one.
    EXPECT_EQ(listing, "[" + answer->substr(0, answer->size() - 1) + R"(,"available":true}])");
    // With no linked chapter and no saved position, the answer has a null passage and position
    // 0.0. url carries the item's source text, while the place to play from is in localPath.
    EXPECT_EQ(reply("get_media_source", R"({"id":"rec-1"})"),
              R"({"id":"rec-1","kind":"audio","name":"Morning.WAV","url":"Local file import","localPath":")" +
                  (media() / content).string() +
                  R"(","attribution":"Imported by you. Keep the original recording’s attribution and use it according to its permissions.","passage":null,"position":0.0,"verseTimings":[]})");

    // A video without a passage is stored as a video.
    EXPECT_EQ(imported("clip", "webm", "clip.webm").kind, "video");
    // Removed from the folder by hand: listed as unavailable, not playable.
    fs::remove(media() / content);
    // The record must stay listed after its file is gone. The clip's file is still there, so the
    // false looked for next can come from rec-1 alone.
    EXPECT_NE(call("get_media_library")->find(R"("id":"rec-1")"), std::string::npos);
    EXPECT_NE(call("get_media_library")->find(R"(,"available":false})"), std::string::npos);
    EXPECT_EQ(reply("get_media_source", R"({"id":"rec-1"})"),
              "The saved media file is unavailable. Download or import it again.");
    // An id with neither a record nor a saved position gets a different sentence from a record
    // whose file is gone.
    EXPECT_EQ(reply("get_media_source", R"({"id":"nobody"})"), "Import the original recording again to resume listening.");
}

TEST_F(MediaCommands, ImportSentencesInTheirOrder) {
    const std::string& mp3 = media_samples().at("mp3");
    const std::string data = encode_base64(mp3);
    // Whole Base64 text has a length divisible by four; dropping one character leaves a remainder
    // of three.
    EXPECT_EQ(reply("import_media_file", input("a", "a.mp3", data.substr(0, data.size() - 1))), "Invalid media file data.");
    // The sample's encoding may end without padding, so this case uses a text sure to have it:
    // "ab" encodes to "YWI=", and "YWI" must be refused.
    std::string unpadded = encode_base64("ab");
    ASSERT_EQ(unpadded.back(), '=');
    unpadded.pop_back();
    EXPECT_EQ(reply("import_media_file", input("a", "a.mp3", unpadded)), "Invalid media file data.");
    // "Zg==" is the proper encoding of one byte. In "Zh==" the h sets a bit beyond that byte, so
    // the decoder must refuse spare bits that are not zero.
    EXPECT_EQ(reply("import_media_file", input("a", "a.mp3", "Zh==")), "Invalid media file data.");
    // Empty text is valid Base64 for zero bytes, so it passes the decoding and fails at the type
    // check.
    EXPECT_EQ(reply("import_media_file", input("a", "a.wav", "")), TYPE_SENTENCE);
    EXPECT_EQ(reply("import_media_file", input("bad id", "a.mp3", data)), "Invalid media identifier.");
    // The name here has 205 characters with its extension. The blank name below gets the same
    // sentence, so spaces do not count as a name.
    EXPECT_EQ(import("a", std::string(201, 'n') + ".mp3", mp3), "Use a media name under 200 characters and a file under 100 MB.");
    EXPECT_EQ(import("a", "   ", mp3), "Use a media name under 200 characters and a file under 100 MB.");
    EXPECT_EQ(import("a", "a.ogg", mp3), TYPE_SENTENCE);

    // Attribution: blank takes the default, 4,000 characters stay as they are, 4,001 fail.
    const std::string spaces_4000 = std::string(3998, 'x') + "  ";
    EXPECT_NE(import("b", "b.mp3", mp3, R"(,"attribution":"   ")").find("Imported by you."), std::string::npos);
    // The searched text includes the closing quote, which proves that both trailing spaces were
    // stored: 3,998 letters and 2 spaces make 4,000. Trimming would break the match.
    EXPECT_NE(import("c", "c.mp3", mp3, R"(,"attribution":")" + spaces_4000 + "\"").find(spaces_4000 + "\""), std::string::npos);
    EXPECT_EQ(import("d", "d.mp3", mp3, R"(,"attribution":")" + std::string(4001, 'x') + "\""),
              "Keep the recording attribution under 4,000 characters.");
    // b and c have the same bytes and share one stored file, and the refused imports have left
    // none behind.
    EXPECT_TRUE(media_files().size() == 1u);

    // One millisecond before the Unix epoch cannot be given as a creation time, so the import must
    // answer with an error.
    set_clock_for_testing([] { return Milliseconds{-1}; });
    EXPECT_EQ(import("e", "e.mp3", mp3), "second time provided was later than self");
}

TEST_F(MediaCommands, SizeLimitsOfTheTextAndTheBytes) {
    // Called directly: the argument reading of these texts is the same as for any other.
    auto import_text = [&](const std::string& id, const std::string& text) {
        // The text goes straight into the data member, with no JSON built around more than a
        // hundred million characters. The three empty values are the optional members.
        MediaInput input{id, "a.mp3", text, std::nullopt, std::nullopt, std::nullopt};
        auto stored = import_media_file(app.library_path, input);
        return stored.ok() ? stored->serialize() : stored.error();
    };
    // Over 134,000,000 characters: refused before decoding, even with an invalid id.
    EXPECT_EQ(import_text("bad id", std::string(134'000'004, 'A')), "Choose a media file under 100 MB.");
    // Exactly 134,000,000 characters of valid Base64: 100,500,000 bytes, refused by the byte limit.
    EXPECT_EQ(import_text("a", std::string(134'000'000, 'A')),
              "Use a media name under 200 characters and a file under 100 MB.");
    // Both refusals come before anything is written.
    EXPECT_TRUE(media_files().empty());
}

TEST_F(MediaCommands, LinkedChapterChecks) {
    {
        // The block closes this connection before the commands start. install_test_chapter uses
        // ASSERT, which returns from the helper alone, so a failed insert is reported but does not
        // stop this test.
        auto db = open();
        eluvora::testing::install_test_chapter(db);
    }
    const std::string& mp3 = media_samples().at("mp3");
    auto with_passage = [&](const std::string& id, const std::string& name, const std::string& bytes,
                            const std::string& passage) { return import(id, name, bytes, R"(,"passage":)" + passage); };
    // The language must match in case as well: "EN" does not find the installed "en" translation.
    EXPECT_EQ(with_passage("a", "a.mp3", mp3, R"(["KJV","EN","JHN","John",3,[]])"),
              "Install the selected Bible before linking a recording.");
    // The translation is found here, so the check moves on to the book; ROM has no row in books.
    EXPECT_EQ(with_passage("a", "a.mp3", mp3, R"(["KJV","en","ROM","Romans",3,[]])"),
              "This recording’s book is not in the selected Bible.");
    // Near misses, one per passage: chapter 0 has a row but is just an introduction, chapter 4 has
    // no row, "Jn" differs from the stored book name, and a link must name no verses.
    for (const char* passage : {R"(["KJV","en","GEN","Genesis",0,[]])", R"(["KJV","en","JHN","John",4,[]])",
                                R"(["KJV","en","JHN","Jn",3,[]])", R"(["KJV","en","JHN","John",3,["16"]])"})
        EXPECT_EQ(with_passage("a", "a.mp3", mp3, passage), "Choose an installed Bible chapter for this recording.") << passage;
    // The bytes and the extension agree, so the type is accepted as video and the refusal comes
    // from the passage.
    EXPECT_EQ(with_passage("a", "a.webm", media_samples().at("webm"), R"(["KJV","en","JHN","John",3,[]])"),
              "Choose an audio file to link to a Bible chapter.");
    // With a valid passage the content check still applies: MP3 bytes under a .wav name are
    // refused.
    EXPECT_EQ(with_passage("a", "a.wav", mp3, R"(["KJV","en","JHN","John",3,[]])"), TYPE_SENTENCE);

    // The stored name comes from the passage, whatever the file's own name.
    auto stored = with_passage("a", std::string(300, 'n') + ".mp3", mp3,
                               R"({"abbreviation":"KJV","language":"en","bookCode":"JHN","bookName":"John","chapter":3,"verses":[]})");
    // The passage was given as an object this time, and reads like the array form above. The
    // 304-character file name is accepted because the passage supplies the name, so the
    // 200-character limit does not apply to it.
    auto item = MediaItem::deserialize(std::string_view(stored));
    ASSERT_TRUE(item.ok()) << stored;
    // Built from book name, chapter and abbreviation.
    EXPECT_EQ(item->name, "John 3 · KJV");
    EXPECT_EQ(item->passage->chapter, 3u);
    EXPECT_NE(reply("get_media_source", R"({"id":"a"})").find(R"("passage":{"abbreviation":"KJV")"), std::string::npos);
}

TEST_F(MediaCommands, PositionsFollowTheirFile) {
    // A position may be saved before a record with that id exists. The range includes its upper
    // end: 86400 passes and 86400.5 does not.
    EXPECT_EQ(reply("save_media_position", R"({"id":"A","position":86400})"), "null");
    EXPECT_EQ(reply("save_media_position", R"({"id":"A","position":86400.5})"), "Invalid playback position.");
    EXPECT_EQ(reply("save_media_position", R"({"id":"A","position":-0.5})"), "Invalid playback position.");
    EXPECT_EQ(reply("save_media_position", R"({"id":"a_b","position":1})"), "Invalid media identifier.");
    {
        auto db = open();
        auto row = db.prepare("SELECT position, file_name FROM media_positions WHERE id='A'").value();
        ASSERT_TRUE(*row.step());
        EXPECT_EQ(row.column_double(0), 86400);
        // No record means no known file yet, so the column stays null.
        EXPECT_TRUE(row.is_null(1));
    }
    // Once the record exists, the next save fills in its file.
    const MediaItem a = imported("A", "ogg", "a.ogg");
    EXPECT_EQ(reply("save_media_position", R"({"id":"A","position":12.5})"), "null");
    EXPECT_NE(reply("get_media_source", R"({"id":"A"})").find(R"("position":12.5,)"), std::string::npos);

    // B and C share A's file; B starts with A's position (copied on add).
    const MediaItem b = imported("B", "ogg", "b.ogg");
    // Equal bytes give an equal stored name, which is how the command knows that a position
    // belongs to the same recording.
    EXPECT_EQ(b.file_name, a.file_name);
    EXPECT_NE(reply("get_media_source", R"({"id":"B"})").find(R"("position":12.5,)"), std::string::npos);
    imported("C", "ogg", "c.ogg");
    // C also began with a copy of the position; saving 3 sets it apart, so a later change to C
    // would show.
    EXPECT_EQ(reply("save_media_position", R"({"id":"C","position":3})"), "null");
    // Removes the record but keeps B's position row, which still names the shared file.
    EXPECT_EQ(reply("delete_media_file", R"({"id":"B"})"), "null");
    // Saving A moves orphaned B with it, never live C.
    EXPECT_EQ(reply("save_media_position", R"({"id":"A","position":40})"), "null");
    auto db = open();
    EXPECT_EQ(*load_media_position(db, "B"), 40);
    EXPECT_EQ(*load_media_position(db, "C"), 3);
    // An unknown id reads as 0, not as an error.
    EXPECT_EQ(*load_media_position(db, "nobody"), 0);
    // The removed B is found again through its position: the file's item with the smallest id.
    auto found = reply("get_media_source", R"({"id":"B"})");
    // rfind with position 0 tests for a prefix. A and C both still use the file, and A is the
    // smaller id.
    EXPECT_EQ(found.rfind(R"({"id":"A",)", 0), 0u) << found;
    EXPECT_NE(found.find(R"("position":40.0,)"), std::string::npos);
    // Adding the same bytes again under a new id picks up the file's position.
    imported("D", "ogg", "d.ogg");
    // D receives the 40 held by A and the orphaned B, not C's 3.
    EXPECT_EQ(*load_media_position(db, "D"), 40);
    // An id that already has a position keeps it.
    EXPECT_EQ(reply("save_media_position", R"({"id":"E","position":7})"), "null");
    imported("E", "ogg", "e.ogg");
    EXPECT_EQ(*load_media_position(db, "E"), 7);
}

TEST_F(MediaCommands, DeletionRemovesTheLastFileOnly) {
    const MediaItem a = imported("A", "mp3", "a.mp3");
    imported("B", "mp3", "b.mp3");
    const MediaItem other = imported("C", "wav", "c.wav");
    EXPECT_EQ(reply("delete_media_file", R"({"id":"A"})"), "null");
    // B still refers to the shared file, so removing A must leave it in place. Once B goes too,
    // nothing uses the file and it is deleted.
    EXPECT_TRUE(fs::exists(media() / a.file_name));
    EXPECT_EQ(reply("delete_media_file", R"({"id":"B"})"), "null");
    EXPECT_FALSE(fs::exists(media() / a.file_name));
    // A second deletion is reported as an error instead of passing silently.
    EXPECT_EQ(reply("delete_media_file", R"({"id":"B"})"), "This media is already removed.");
    EXPECT_EQ(reply("delete_media_file", R"({"id":"a b"})"), "Invalid media identifier.");
    // A record whose file is already gone is removed all the same.
    fs::remove(media() / other.file_name);
    EXPECT_EQ(reply("delete_media_file", R"({"id":"C"})"), "null");
    EXPECT_EQ(reply("get_media_library", "{}"), "[]");
    EXPECT_TRUE(media_files().empty());
    // Adding a record again under the same id with other bytes leaves the earlier file.
    const MediaItem first = imported("R", "mp3", "r.mp3");
    const MediaItem second = imported("R", "ogg", "r.ogg");
    EXPECT_TRUE(fs::exists(media() / first.file_name));
    // The record now names the OGG file; the MP3 stays on disk without a record.
    EXPECT_EQ(call("get_media_library")->find(first.file_name), std::string::npos);
}

TEST_F(MediaCommands, FailedCommitPutsTheFileBack) {
    const MediaItem a = imported("A", "mp3", "a.mp3");
    {
        // A deferred reference to the record makes the deletion's commit fail.
        auto db = open();
        // SQLite checks an INITIALLY DEFERRED key at commit, not at the DELETE itself, so the
        // deletion gets through its statements and fails at the last step.
        ASSERT_TRUE(db.exec("CREATE TABLE pins(media_id TEXT REFERENCES media_items(id) DEFERRABLE INITIALLY DEFERRED);"
                            "INSERT INTO pins VALUES('A');")
                        .ok());
    }
    auto answer = call("delete_media_file", R"({"id":"A"})");
    ASSERT_FALSE(answer.ok());
    EXPECT_NE(answer.error().find("FOREIGN KEY constraint failed"), std::string::npos) << answer.error();
    // Comparing the whole list also catches a leftover under a temporary name, not just the loss
    // of the file.
    EXPECT_EQ(media_files(), std::vector<fs::path>{a.file_name});
    EXPECT_NE(call("get_media_library")->find(R"("available":true)"), std::string::npos);
}

TEST_F(MediaCommands, DatabaseRefusalLeavesNoFile) {
    auto db = open();
    // The trigger stops the insert inside SQLite, and its message comes back as the command's
    // error text.
    ASSERT_TRUE(db.exec("CREATE TRIGGER refuse BEFORE INSERT ON media_items BEGIN SELECT RAISE(ABORT,'refused'); END;").ok());
    EXPECT_EQ(import("A", "a.mp3", media_samples().at("mp3")), "refused");
    EXPECT_TRUE(media_files().empty());
}

TEST_F(MediaCommands, ListingOrderAndUnreadableRows) {
    imported("first", "mp3", "a.mp3");
    imported("second", "ogg", "b.ogg");
    imported("first", "wav", "c.wav");  // stored again: keeps its place
    const std::string listing = *call("get_media_library");
    // The newest record is listed first, so "second" leads. Had the repeated import counted as
    // new, "first" would have moved ahead of it.
    EXPECT_LT(listing.find(R"("id":"second")"), listing.find(R"("id":"first")"));
    // The repeated import did replace the content: the MP3 record is now a WAV one.
    EXPECT_NE(listing.find("audio/wav"), std::string::npos);

    auto db = open();
    // Cut-off JSON can be planted only by SQL. One such row fails the whole listing instead of
    // being skipped.
    ASSERT_TRUE(db.exec("INSERT INTO media_items(id,data) VALUES('bad','{\"id\":')").ok());
    auto broken = call("get_media_library");
    ASSERT_FALSE(broken.ok());
    EXPECT_NE(broken.error().find("line 1 column"), std::string::npos) << broken.error();
    // The broken row has to go, or its error would hide the one checked next.
    ASSERT_TRUE(db.exec("DELETE FROM media_items WHERE id='bad'").ok());
    MediaItem escaping = imported("esc", "mp3", "e.mp3");
    // Seen from the media folder this path is the library database itself, so a deletion that
    // followed it would remove the library. The three commands below must refuse the stored name.
    escaping.file_name = "../library.sqlite";
    auto update = db.prepare("UPDATE media_items SET data=?1 WHERE id='esc'").value();
    update.bind(1, escaping.serialize());
    ASSERT_TRUE(update.run().ok());
    EXPECT_EQ(reply("get_media_library", "{}"), "Invalid saved media path.");
    EXPECT_EQ(reply("get_media_source", R"({"id":"esc"})"), "Invalid saved media path.");
    EXPECT_EQ(reply("delete_media_file", R"({"id":"esc"})"), "Invalid saved media path.");
}

TEST_F(MediaCommands, MissingMediaDirectory) {
    // A bare file name has no parent folder, so there is no place to look for media.
    app.library_path = "library.sqlite";
    for (const char* command : {"get_media_library", "get_media_source", "delete_media_file"})
        EXPECT_EQ(reply(command, R"({"id":"a"})"), "Missing media directory.") << command;
    // Empty data would otherwise give the type sentence, so this also shows that the folder is
    // checked first.
    EXPECT_EQ(reply("import_media_file", input("a", "a.mp3", "")), "Missing media directory.");
}

// An add of bytes that are already stored, racing the deletion of the last record of the
// same file, must never leave a record whose file is gone.
TEST_F(MediaCommands, AddRacingDeleteNeverLosesTheFile) {
    const std::string& bytes = media_samples().at("m4a");
    const std::string data = encode_base64(bytes);
    // Which command wins is up to the scheduler, so the race is repeated, with fresh ids each
    // round.
    for (int round = 0; round < 30; ++round) {
        const std::string old_id = "old-" + std::to_string(round);
        const std::string new_id = "new-" + std::to_string(round);
        // A successful answer starts with the seven characters {"id":" and an error sentence does
        // not.
        ASSERT_EQ(reply("import_media_file", input(old_id, "a.m4a", data)).substr(0, 7), R"({"id":")");
        // A start gate: each thread counts itself in and spins until both are there, so the two
        // commands begin as close together as possible.
        std::atomic<int> ready{0};
        // Each thread writes its own string, and both are read after the joins, so no lock is
        // needed.
        std::string add_reply, delete_reply;
        std::thread adder([&] {
            ++ready;
            while (ready < 2) {}
            add_reply = reply("import_media_file", input(new_id, "a.m4a", data));
        });
        std::thread deleter([&] {
            ++ready;
            while (ready < 2) {}
            delete_reply = reply("delete_media_file", R"({"id":")" + old_id + "\"}");
        });
        adder.join();
        deleter.join();
        // Both commands must succeed in either order. If the add comes first, the deletion has to
        // keep the file; if the deletion comes first, the add has to store it again.
        ASSERT_EQ(delete_reply, "null");
        ASSERT_EQ(add_reply.substr(0, 7), R"({"id":")") << add_reply;
        const std::string listing = *call("get_media_library");
        ASSERT_EQ(listing.find(R"("available":false)"), std::string::npos) << "round " << round;
        ASSERT_EQ(reply("get_media_source", R"({"id":")" + new_id + "\"}").substr(0, 7), R"({"id":")");
        // Clean up for the next round.
        ASSERT_EQ(reply("delete_media_file", R"({"id":")" + new_id + "\"}"), "null");
        // The new record was the last user of the file, so the next round starts from an empty
        // folder.
        ASSERT_TRUE(media_files().empty());
    }
}
