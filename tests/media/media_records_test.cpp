// The media item record, the identifier and stored-name rules, type detection on real files,
// and the NASV timing table rules.
#include "media/media.hpp"
#include "media/media_files.hpp"
#include "media/nasv_timings.hpp"
#include "media/fixtures.hpp"

#include <gtest/gtest.h>

using namespace eluvora;
using namespace eluvora::scripture;

namespace {

// Checks the rules beneath the media commands without a library: how item and source records are
// read and written as JSON, which ids and stored names are accepted, how bytes and file name
// together decide a type, and how verse timings reach a recording. The record tests compare exact
// text, since key order and defaults are part of the format. The timing tests parse a small table,
// look up schedules by recording id and file hash, and then attach them to items by the same
// match. NAME is a well-formed stored name, 64 hexadecimal digits and an extension.
const std::string NAME = std::string(64, 'a') + ".mp3";

// Leaves out passage and verseTimings so that the defaults can be tested. extra goes in before
// createdAt and must begin with a comma.
std::string item_json(const std::string& extra = "") {
    return R"({"id":"a1","kind":"audio","name":"Tone","fileName":")" + NAME +
           R"(","mimeType":"audio/mpeg","bytes":10,"source":"Local file import","attribution":"me")" + extra +
           R"(,"createdAt":5})";
}

Result<MediaItem> read(const std::string& text) { return MediaItem::deserialize(std::string_view(text)); }

}  // namespace

TEST(MediaItemRecord, ReadsWritesAndRefuses) {
    auto bare = read(item_json());
    ASSERT_TRUE(bare.ok()) << bare.error();
    EXPECT_FALSE(bare->passage);
    EXPECT_TRUE(bare->verse_timings.empty());
    // The form written out names the optional members even when they were absent from the input:
    // passage as null and verseTimings as an empty list.
    const std::string written = R"({"id":"a1","kind":"audio","name":"Tone","fileName":")" + NAME +
                                R"(","mimeType":"audio/mpeg","bytes":10,"source":"Local file import","attribution":"me","passage":null,"createdAt":5,"verseTimings":[]})";
    EXPECT_EQ(bare->serialize(), written);
    // Extra members are dropped; the array form reads the same record, verseTimings optional.
    EXPECT_EQ(read(item_json(R"(,"color":"red")"))->serialize(), written);
    // Values are taken by position in the order of the written keys. There are ten here; the
    // eleventh, verseTimings, is left off.
    auto array = read(R"(["a1","audio","Tone",")" + NAME + R"(","audio/mpeg",10,"Local file import","me",null,5])");
    ASSERT_TRUE(array.ok()) << array.error();
    EXPECT_EQ(array->serialize(), written);

    // One list may mix both forms of a timing, an object and a three-value array.
    auto full = read(item_json(
        R"(,"passage":["KJV","en","JHN","John",3,[]],"verseTimings":[{"verse":"1","start":0,"end":2.5},["2",2.5,4]])"));
    ASSERT_TRUE(full.ok()) << full.error();
    EXPECT_EQ(full->verse_timings.size(), 2u);
    EXPECT_EQ(full->passage->book_code, "JHN");
    // Writing, reading and writing again must give the same text, so saved records do not change
    // as they pass through.
    EXPECT_EQ(MediaItem::deserialize(std::string_view(full->serialize()))->serialize(), full->serialize());

    // Each bad text is paired with a fragment its error must contain. Leaving verseTimings out is
    // fine but null is not, and 4294967296 is one more than an unsigned 32-bit chapter can hold.
    struct Bad {
        std::string text;
        std::string part;
    } bad[] = {
        {item_json(R"(,"verseTimings":null)"), "invalid type"},
        {item_json(R"(,"passage":"JHN 3")"), "invalid type"},
        {item_json(R"(,"passage":{"abbreviation":"KJV","language":"en","bookCode":"JHN","bookName":"John","chapter":4294967296,"verses":[]})"), "4294967296"},
        {R"({"id":"a","kind":"audio","name":"n","fileName":"f","mimeType":"m","bytes":1.5,"source":"s","attribution":"a","createdAt":1})", "1.5"},
        {R"({"id":"a","kind":"audio","name":"n","fileName":"f","mimeType":"m","bytes":-1,"source":"s","attribution":"a","createdAt":1})", "-1"},
        {R"({"id":"a","kind":"audio","name":null,"fileName":"f","mimeType":"m","bytes":1,"source":"s","attribution":"a","createdAt":1})", "invalid type"},
        {R"({"id":"a","id":"b","kind":"audio","name":"n","fileName":"f","mimeType":"m","bytes":1,"source":"s","attribution":"a","createdAt":1})", "duplicate field `id`"},
        {R"({"kind":"audio","mimeType":"m"})", "missing field `id`"},
        {R"({"id":"a","kind":"audio","name":"n","fileName":"f","mimeType":"m","bytes":1,"source":"s","attribution":"a"})", "missing field `createdAt`"},
        {item_json() + "x", "trailing characters"},
    };
    for (const auto& b : bad) {
        auto r = read(b.text);
        ASSERT_FALSE(r.ok()) << b.text;
        EXPECT_NE(r.error().find(b.part), std::string::npos) << r.error();
    }
}

TEST(MediaSourceRecord, KeyOrderIsFixed) {
    // The values fill the members in declaration order, with no local path missing and no passage
    // set.
    MediaSource source{"id1", "audio", "Tone", "Local file import", std::string("/m/x.mp3"), "me", std::nullopt, 12.5, {{"1", 0, 1.25}}};
    // Whole numbers in position and timing fields are written with a decimal part, so a start of 0
    // appears as 0.0.
    EXPECT_EQ(serialize(source),
              R"({"id":"id1","kind":"audio","name":"Tone","url":"Local file import","localPath":"/m/x.mp3","attribution":"me","passage":null,"position":12.5,"verseTimings":[{"verse":"1","start":0.0,"end":1.25}]})");
    source.local_path.reset();
    // An absent path keeps its key and is written as null.
    EXPECT_NE(serialize(source).find(R"("localPath":null)"), std::string::npos);
    // The byte FF cannot occur in UTF-8, so it becomes the replacement character U+FFFD, whose
    // bytes are EF BF BD. Without this the JSON would hold invalid text.
    EXPECT_EQ(path_text(std::filesystem::path("/m/\xFF.mp3")), "/m/\xEF\xBF\xBD.mp3");
}

TEST(MediaRules, IdentifiersAndStoredNames) {
    // 100 characters is the longest accepted id; 101 and the empty text are refused below.
    EXPECT_TRUE(validate_media_id(std::string(100, 'a')).ok());
    EXPECT_TRUE(validate_media_id("3f2a-B9").ok());
    for (std::string bad : {std::string(101, 'a'), std::string(), std::string("a_b"), std::string("a b"), std::string("é")})
        EXPECT_EQ(validate_media_id(bad).error(), "Invalid media identifier.") << bad;

    const std::filesystem::path folder = "/data/media";
    // Upper-case digits are accepted and kept as given, while the extension must be in lower case.
    auto resolved = resolve_saved_media_path(folder, std::string(64, 'F') + ".mp3");
    ASSERT_TRUE(resolved.ok());
    EXPECT_EQ(*resolved, folder / (std::string(64, 'F') + ".mp3"));
    for (const char* extension : {"m4a", "ogg", "wav", "mp4", "webm"})
        EXPECT_TRUE(resolve_saved_media_path(folder, std::string(64, '0') + "." + extension).ok()) << extension;
    // Each name breaks one rule. The last has "../" and 61 letters, 64 characters in front of the
    // extension, so a length check alone would let it out of the folder.
    for (std::string bad : {std::string(63, 'a') + ".mp3", std::string(65, 'a') + ".mp3", std::string(63, 'a') + "g.mp3",
                            std::string(64, 'a') + ".MP3", std::string(64, 'a') + ".png", std::string(64, 'a') + ".mp3.x",
                            std::string(64, 'a'), std::string("../") + std::string(61, 'a') + ".mp3"})
        EXPECT_EQ(resolve_saved_media_path(folder, bad).error(), "Invalid saved media path.") << bad;
}

TEST(MediaTypeDetection, RealFilesOfEachKind) {
    const auto& samples = eluvora::testing::media_samples();
    // The content must fit the extension, and the extension then picks the type: the same MP4
    // bytes are video as clip.mp4 and audio as clip.m4a. Case is ignored, and a name without a
    // dot, "mp3", counts as its own extension.
    struct Case {
        const char* sample;
        const char* file_name;
        const char* kind;
        const char* mime;
        const char* extension;
    } accepted[] = {
        {"mp3", "track.mp3", "audio", "audio/mpeg", "mp3"},
        {"mp3-id3", "track.MP3", "audio", "audio/mpeg", "mp3"},
        {"mp3-id3", "mp3", "audio", "audio/mpeg", "mp3"},
        {"wav", "a.wav", "audio", "audio/wav", "wav"},
        {"ogg", "a.b.ogg", "audio", "audio/ogg", "ogg"},
        {"m4a", "a.m4a", "audio", "audio/mp4", "m4a"},
        {"mp4", "clip.mp4", "video", "video/mp4", "mp4"},
        {"mp4", "clip.m4a", "audio", "audio/mp4", "m4a"},
        {"webm", "clip.webm", "video", "video/webm", "webm"},
    };
    for (const auto& c : accepted) {
        auto type = detect_media_type(c.file_name, samples.at(c.sample));
        ASSERT_TRUE(type.ok()) << c.sample << " " << c.file_name;
        EXPECT_EQ(type->kind, c.kind);
        EXPECT_EQ(type->mime_type, c.mime);
        EXPECT_EQ(type->extension, c.extension);
    }
    const std::string refusal = "Choose a valid MP3, M4A, OGG, WAV, MP4 or WebM file. The file must match its extension.";
    // The short inputs test the edges of the signatures. A WAV header needs 12 bytes to finish the
    // word WAVE, so 11 are too few, and a lone FF has no second byte to check.
    struct Refused {
        std::string bytes;
        const char* file_name;
    } refused[] = {
        {samples.at("mp3-id3"), "track.m4a"}, {samples.at("wav"), "a.mp3"}, {samples.at("ogg"), "a.webm"},
        {samples.at("webm"), "a.ogg"},        {samples.at("wav"), "a.flac"}, {samples.at("wav"), "a.png"},
        {std::string("\xFF\xD0", 2), "a.mp3"}, {std::string("\xFF"), "a.mp3"}, {"", "a.wav"},
        {samples.at("wav").substr(0, 11), "a.wav"},
    };
    for (const auto& r : refused) EXPECT_EQ(detect_media_type(r.file_name, r.bytes).error(), refusal) << r.file_name;
    // An MPEG audio frame starts with eleven set bits. FF FB has them, while FF D0 above lacks the
    // last one; two bytes are enough to decide.
    EXPECT_TRUE(detect_media_type("a.mp3", std::string("\xFF\xFB", 2)).ok());
}

TEST(NasvTimings, BuiltInTableIsEmptyAndReadsOnce) {
    EXPECT_TRUE(nasv_timings().empty());
    // The id and hash are well formed, so the empty result comes from the table having no
    // schedules.
    EXPECT_TRUE(nasv_timings_for("amharic-nasv-audio-GEN-1", std::string(64, 'a')).empty());
}

TEST(NasvTimings, PrefixCutDisplayLabelsAndCase) {
    const std::string full = std::string(64, 'a');
    const std::string prefix = std::string(64, 'b');
    // The first entry can match by either of two hashes, the full recording's or that of a
    // 20-second prefix. The second relabels verse 10 as 9, and has a null prefix and an unknown
    // member that must not stop the reading.
    auto table = read_schedule_table(
        R"({"1CH-29":{"sha256":")" + full + R"(","verses":[["1",0,10],["2",10,20.5],["3",21,30]],"prefix":{"duration":20,"sha256":")" +
        prefix + R"("}},)"
        R"("EZR-1":{"sha256":")" + full + R"(","verses":[["9",0,1],["10",1,2],["11",2,3]],"displayVerses":{"10":"9"},"prefix":null,"extra":1}})");
    ASSERT_TRUE(table.ok()) << table.error();
    // The upper-case hash matches the prefix's lower-case one. Verse 2 runs from 10 to 20.5 and is
    // cut to end at 20; verse 3 starts at 21, past the prefix, and is dropped.
    auto cut = nasv_timings_for(*table, "amharic-nasv-audio-1CH-29", std::string(64, 'B'));
    ASSERT_EQ(cut.size(), 2u);
    EXPECT_EQ(cut[1].end, 20);
    // The full hash gives the uncut schedule with its three verses.
    EXPECT_EQ(nasv_timings_for(*table, "amharic-nasv-audio-1CH-29", std::string(64, 'A')).size(), 3u);
    // These four lookups fail one condition at a time: a hash one digit short, a chapter with no
    // entry, and an id that lacks the expected beginning.
    EXPECT_TRUE(nasv_timings_for(*table, "amharic-nasv-audio-1CH-29", std::string(63, 'a')).empty());
    EXPECT_TRUE(nasv_timings_for(*table, "amharic-nasv-audio-2KI-6", full).empty());
    EXPECT_TRUE(nasv_timings_for(*table, "bsb-tarvell-1CH-29", full).empty());
    auto ezra = nasv_timings_for(*table, "amharic-nasv-audio-EZR-1", full);
    ASSERT_EQ(ezra.size(), 3u);
    EXPECT_EQ(ezra[0].verse, "9");
    // The label changes but the entry stays separate, so two timings in a row carry verse 9.
    EXPECT_EQ(ezra[1].verse, "9");
    EXPECT_EQ(ezra[2].verse, "11");

    // Attaching to a saved recording: passage filled from the book catalog, or kept when it
    // matches; left alone otherwise.
    MediaItem item;
    item.id = "amharic-nasv-audio-EZR-1";
    item.kind = "audio";
    // The hash for the lookup is taken from the stored name, and the book and chapter from the id.
    item.file_name = full + ".mp3";
    attach_nasv_timings(*table, item);
    ASSERT_TRUE(item.passage);
    EXPECT_EQ(item.passage->abbreviation, "NASV");
    EXPECT_EQ(item.passage->book_name, "Ezra");
    EXPECT_EQ(item.verse_timings.size(), 3u);
    MediaItem other = item;
    // Cleared so that the count below can come only from the second attach. The abbreviation is
    // then changed to show that its case does not matter.
    other.verse_timings.clear();
    other.passage->abbreviation = "Nasv";
    attach_nasv_timings(*table, other);
    EXPECT_EQ(other.verse_timings.size(), 3u);
    // Each change spoils one condition: the language, the chapter, the abbreviation, the case of
    // the extension, or the chapter number in the id.
    for (auto change : std::initializer_list<std::function<void(MediaItem&)>>{
             [](MediaItem& m) { m.passage->language = "en"; }, [](MediaItem& m) { m.passage->chapter = 2; },
             [](MediaItem& m) { m.passage->abbreviation = "KJV"; }, [&](MediaItem& m) { m.file_name = full + ".MP3"; },
             [](MediaItem& m) { m.id = "amharic-nasv-audio-EZR-x"; }}) {
        // Starts from the item that matched above, so a refusal can be due only to the one change.
        MediaItem unchanged = other;
        unchanged.verse_timings.clear();
        change(unchanged);
        attach_nasv_timings(*table, unchanged);
        EXPECT_TRUE(unchanged.verse_timings.empty());
    }

    // In order: not an object, no sha256, a verse without its end, sha256 given twice, and text
    // after the closing brace.
    for (std::string broken : {R"([])", R"({"GEN-1":{"verses":[]}})", R"({"GEN-1":{"sha256":"x","verses":[["1",0]]}})",
                               R"({"GEN-1":{"sha256":"x","sha256":"y","verses":[]}})", R"({} x)"})
        EXPECT_FALSE(read_schedule_table(broken).ok()) << broken;
}
