// Real media files for the tests, made once per test run with Debian's tools (sox, lame,
// oggenc, ffmpeg) into a temporary folder, and a library with one installed chapter.
#pragma once

#include "support/route_call.hpp"
#include "support/temp_folder.hpp"
#include "support/sqlite.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace eluvora::testing {

inline std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Bytes of a short real file of each kind: "wav", "mp3", "mp3-id3", "ogg", "m4a", "mp4", "webm".
inline const std::map<std::string, std::string>& media_samples() {
    static const std::map<std::string, std::string> samples = [] {
        static test_support::TempFolder folder;
        const std::string dir = folder.path().string();
        auto run = [](const std::string& command) {
            if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) ADD_FAILURE() << "failed: " << command;
        };
        run("sox -n -r 8000 -c 1 -b 16 '" + dir + "/tone.wav' synth 0.3 sine 440");
        run("lame --quiet '" + dir + "/tone.wav' '" + dir + "/tone.mp3'");
        run("lame --quiet --add-id3v2 --tt Tone '" + dir + "/tone.wav' '" + dir + "/tagged.mp3'");
        run("oggenc -Q '" + dir + "/tone.wav' -o '" + dir + "/tone.ogg'");
        run("ffmpeg -nostdin -loglevel error -y -i '" + dir + "/tone.wav' -c:a aac '" + dir + "/tone.m4a'");
        run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=black:s=32x32:d=0.2 -c:v mpeg4 '" + dir +
            "/clip.mp4'");
        run("ffmpeg -nostdin -loglevel error -y -f lavfi -i color=c=black:s=32x32:d=0.2 -c:v libvpx '" + dir +
            "/clip.webm'");
        return std::map<std::string, std::string>{
            {"wav", read_file(dir + "/tone.wav")},   {"mp3", read_file(dir + "/tone.mp3")},
            {"mp3-id3", read_file(dir + "/tagged.mp3")}, {"ogg", read_file(dir + "/tone.ogg")},
            {"m4a", read_file(dir + "/tone.m4a")},   {"mp4", read_file(dir + "/clip.mp4")},
            {"webm", read_file(dir + "/clip.webm")},
        };
    }();
    return samples;
}

// One translation (KJV, "en") with John 3 installed, and Genesis with its introduction only.
inline void install_test_chapter(sqlite::Database& db) {
    ASSERT_TRUE(db.exec("INSERT INTO translations(id,name,abbreviation,language,attribution,direction) "
                        "VALUES(1,'King James Version','KJV','en','Public domain','ltr');"
                        "INSERT INTO books(translation_id,code,name,ordinal) VALUES(1,'JHN','John',43),(1,'GEN','Genesis',1);"
                        "INSERT INTO chapters(translation_id,book_code,number,content) VALUES(1,'JHN',3,'{}'),(1,'GEN',0,'{}');")
                    .ok());
}

}  // namespace eluvora::testing
