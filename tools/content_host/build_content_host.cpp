// Build-time generator of the content host: a folder of static files that any web server can
// serve as the program's content host, made only from public material the build already has
// (the King James Version and World English Bible JSON packages of the built-in archive).
//
//   <output>/catalog.json                     the content catalog
//   <output>/bibles/<id>/v1/bible.zip         a verse-per-line archive per content catalog Bible
//   <output>/app/bibles/<id>/v1/bible.zip     a JSON Bible package ("bible.json") per hosted object
//   <output>/app/study/kjv-study.json.zip     the Strong's study package ("study.json"), when given
//   <output>/app/<objectKey>                  the lexicon edition's archive ("entries.jsonl"), when
//                                             given, at the object key its edition record names
//   <output>/study/commentaries/<id>/v1/commentary.zip   a commentary package per SWORD
//                                             commentary module this machine has
//
// Every size and SHA-256 digest written into the catalogs is measured on the file written
// here, and the program's built-in content, hosted resource and commentary catalogs are written
// from the same run, so the records it carries describe real files. A record whose object
// this tool cannot produce is left out (content catalog) or keeps no object (hosted catalog).
//
// usage: build_content_host --bibles builtin_bibles.zip --template data/content_host.json
//          --hosted-template data/hosted_catalog.json --base-url https://…|file:///… --output DIR
//          --content-catalog FILE --hosted-catalog FILE [--study study.json]
//          --commentary-template data/commentary_host.json --books data/book_catalog.json
//          --mod2imp PATH --sword-path DIR --commentary-catalog FILE
//          [--lexicon entries.jsonl --editions-template data/study_editions.json --editions FILE]
//
// ZIP entries carry fixed times and attributes, so the output only changes with its inputs.
#include "commentary_packages.hpp"

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <zip.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::ordered_json;
namespace fs = std::filesystem;

[[noreturn]] void die(const std::string& message) {
    std::cerr << "build_content_host: " << message << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Writes to a temporary name first, so an interrupted build never leaves half a file that a
// later build would take for finished.
void write_file(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    const fs::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()))) die("cannot write " + temporary.string());
    }
    fs::rename(temporary, path);
}

std::string sha256_hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) die("SHA-256 failed");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::map<std::string, std::string> read_archive(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) die("cannot open " + path);
    std::map<std::string, std::string> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) die("cannot read an entry of " + path);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (!file) die("cannot open an entry of " + path);
        std::string content(stat.size, '\0');
        if (zip_fread(file, content.data(), stat.size) != static_cast<zip_int64_t>(stat.size)) die("short entry in " + path);
        zip_fclose(file);
        entries.emplace(stat.name, std::move(content));
    }
    zip_close(archive);
    return entries;
}

std::string zip_bytes(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::create_directories(scratch.parent_path());
    std::remove(scratch.c_str());
    int error = 0;
    zip_t* archive = zip_open(scratch.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) die("cannot create " + scratch.string());
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (!source) die("zip_source_buffer failed");
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) die(std::string("zip_file_add failed: ") + zip_strerror(archive));
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, 9) != 0 ||
            zip_file_set_mtime(archive, i, 946684800, 0) != 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0)
            die(std::string("cannot set entry attributes: ") + zip_strerror(archive));
    }
    if (zip_close(archive) != 0) die(std::string("cannot write archive: ") + zip_strerror(archive));
    std::string bytes = read_file(scratch);
    fs::remove(scratch);
    return bytes;
}

// One line per verse, "<BOOK> <chapter>:<verse> <text>", books in package order and chapters
// and verses in number order; line breaks inside a verse become spaces.
std::string verse_per_line(const ordered_json& package, std::size_t& book_count, std::size_t& chapter_count) {
    std::string out;
    book_count = 0;
    chapter_count = 0;
    for (const auto& [code, book] : package.at("books").items()) {
        ++book_count;
        std::map<unsigned long, const ordered_json*> chapters;
        for (const auto& [number, chapter] : book.at("chapters").items()) chapters[std::stoul(number)] = &chapter;
        for (const auto& [chapter_number, chapter] : chapters) {
            ++chapter_count;
            std::map<unsigned long, std::pair<std::string, std::string>> verses;
            for (const auto& [label, verse] : chapter->items()) {
                std::string text = verse.is_string() ? verse.get<std::string>() : verse.at("text").get<std::string>();
                for (char& c : text)
                    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
                verses[std::stoul(label)] = {label, text};
            }
            for (const auto& [order, verse] : verses)
                out += code + " " + std::to_string(chapter_number) + ":" + verse.first + " " + verse.second + "\n";
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options;
    for (int i = 1; i + 1 < argc; i += 2) options[argv[i]] = argv[i + 1];
    for (const char* required : {"--bibles", "--template", "--hosted-template", "--base-url", "--output",
                                 "--content-catalog", "--hosted-catalog", "--commentary-template", "--books",
                                 "--mod2imp", "--sword-path", "--commentary-catalog"})
        if (!options.count(required)) die(std::string("missing option ") + required);
    const std::string base_url = options["--base-url"];
    if ((base_url.rfind("https://", 0) != 0 && base_url.rfind("file:///", 0) != 0) || base_url.back() == '/')
        die("the base URL must be an https origin or a file: folder URL, without a trailing /");
    const fs::path output = options["--output"];

    const auto packages = read_archive(options["--bibles"]);
    const ordered_json template_json = ordered_json::parse(read_file(options["--template"]));

    // Content catalog Bibles: verse-per-line archives made from the JSON packages.
    ordered_json bibles = ordered_json::array();
    for (ordered_json entry : template_json.at("bibles")) {
        const std::string id = entry.at("id");
        const std::string package_name = entry.at("package");
        entry.erase("package");
        auto found = packages.find(package_name);
        if (found == packages.end()) continue;  // not producible by this build: stays out
        const ordered_json package = ordered_json::parse(found->second);
        std::size_t books = 0, chapters = 0;
        const std::string text = verse_per_line(package, books, chapters);
        const std::string vpl_file = entry.at("vplFile");
        const std::string key = "bibles/" + id + "/v1/bible.zip";
        const std::string bytes = zip_bytes(output / (key + ".build"), {{vpl_file, text}});
        write_file(output / key, bytes);
        entry["downloadUrl"] = base_url + "/" + key;
        entry["format"] = "vpl";
        entry["bookCount"] = books;
        entry["downloadBytes"] = bytes.size();
        entry["chapterCount"] = chapters;
        entry["sha256"] = sha256_hex(bytes);
        bibles.push_back(std::move(entry));
    }
    ordered_json catalog = ordered_json::object();
    catalog["schema"] = 1;
    catalog["revision"] = template_json.at("revision");
    catalog["bibles"] = std::move(bibles);
    catalog["audio"] = ordered_json::array();
    const std::string catalog_text = catalog.dump(2) + "\n";
    write_file(output / "catalog.json", catalog_text);
    write_file(options["--content-catalog"], catalog_text);

    // Hosted resource catalog: the JSON packages themselves, one "bible.json" per archive.
    ordered_json hosted = ordered_json::parse(read_file(options["--hosted-template"]));
    const ordered_json& hosted_packages = template_json.at("hostedPackages");
    for (ordered_json& entry : hosted.at("bibles")) {
        const std::string id = entry.at("id");
        if (!hosted_packages.contains(id)) continue;
        auto found = packages.find(hosted_packages.at(id).get<std::string>());
        if (found == packages.end()) continue;
        const std::string key = "bibles/" + id + "/v1/bible.zip";
        const std::string bytes = zip_bytes(output / "app" / (key + ".build"), {{"bible.json", found->second}});
        write_file(output / "app" / key, bytes);
        entry["objectKey"] = key;
        entry["sha256"] = sha256_hex(bytes);
        entry["downloadBytes"] = bytes.size();
    }
    // The study package, the hosted catalog's "study" object.
    if (options.count("--study")) {
        const std::string key = "study/kjv-study.json.zip";
        const std::string bytes =
            zip_bytes(output / "app" / (key + ".build"), {{"study.json", read_file(options["--study"])}});
        write_file(output / "app" / key, bytes);
        hosted["study"] = {{"objectKey", key}, {"sha256", sha256_hex(bytes)}, {"downloadBytes", bytes.size()}};
    }
    write_file(options["--hosted-catalog"], hosted.dump(2) + "\n");

    // The study edition catalog: the lexicon edition's record gets the size, digest and record
    // count of the archive written here; an edition this build has no source for keeps none.
    if (options.count("--lexicon")) {
        if (!options.count("--editions-template") || !options.count("--editions"))
            die("--lexicon needs --editions-template and --editions");
        ordered_json editions = ordered_json::parse(read_file(options["--editions-template"]));
        const std::string entries = read_file(options["--lexicon"]);
        std::size_t records = 0;
        for (std::size_t at = 0; at < entries.size(); ++records) {
            const std::size_t end = entries.find('\n', at);
            at = end == std::string::npos ? entries.size() : end + 1;
        }
        bool found = false;
        for (ordered_json& edition : editions) {
            if (edition.at("id") != "step-lexicons") continue;
            const std::string key = edition.at("objectKey");
            const std::string bytes = zip_bytes(output / "app" / (key + ".build"), {{"entries.jsonl", entries}});
            write_file(output / "app" / key, bytes);
            edition["sha256"] = sha256_hex(bytes);
            edition["downloadBytes"] = bytes.size();
            edition["records"] = records;
            found = true;
        }
        if (!found) die("no step-lexicons edition in " + options["--editions-template"]);
        write_file(options["--editions"], editions.dump(2) + "\n");
    }

    // Commentary packages and the built-in commentary catalog.
    const ordered_json commentaries = content_host::build_commentary_packages(
        ordered_json::parse(read_file(options["--commentary-template"])),
        ordered_json::parse(read_file(options["--books"])), options["--mod2imp"], options["--sword-path"], base_url,
        output, zip_bytes, sha256_hex, write_file);
    write_file(options["--commentary-catalog"], commentaries.dump(2) + "\n");
    return 0;
}
