/*
 * Turns fuzz bytes into dictionary words, JSON text, mixed text and ZIP archives, and gives
 * targets a clean library file for each input. The builders draw every choice from one
 * FuzzedDataProvider, so the same bytes and dictionary rebuild the same output, and changing the
 * order of the draws changes what a saved input means. Loops also stop once the provider is
 * drained, which bounds the output by the input. Setup failures and broken properties end in
 * abort, which libFuzzer reports as a crash.
 */
#include "fuzz_input.hpp"

#include "storage/database.hpp"

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

namespace eluvora::fuzz {

namespace {

// Gives -1 for anything but a hex digit; the caller checks for that before it combines two digits.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The quoted value of one dictionary line, escapes resolved; nothing for a comment or blank.
bool read_dictionary_line(const std::string& line, std::string& value) {
    // Taking the first and the last quote keeps escaped quotes inside the value. A line with a
    // single quote has open equal to close and is refused.
    const auto open = line.find('"');
    const auto close = line.rfind('"');
    if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) return false;
    value.clear();
    for (std::size_t i = open + 1; i < close; ++i) {
        // A backslash right before the closing quote has nothing to escape and is kept as it is.
        if (line[i] != '\\' || i + 1 >= close) {
            value += line[i];
            continue;
        }
        const char next = line[++i];
        // Both digits must stand before the closing quote: \x41 gives 4 * 16 + 1 = 65, the letter
        // A. Any other escape yields the character after the backslash, so \n gives the letter n,
        // not a line feed.
        if (next == 'x' && i + 2 < close && hex_digit(line[i + 1]) >= 0 && hex_digit(line[i + 2]) >= 0) {
            value += static_cast<char>(hex_digit(line[i + 1]) * 16 + hex_digit(line[i + 2]));
            i += 2;
        } else {
            value += next;
        }
    }
    // The JSON quotes come off because append_json_string adds its own; left on, a key would be
    // written with escaped quotes inside it and match no field.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return true;
}

// The list must not be empty, since size() - 1 would wrap around; callers test that first.
const std::string& pick(FuzzedDataProvider& provider, const std::vector<std::string>& words) {
    return words[provider.ConsumeIntegralInRange<std::size_t>(0, words.size() - 1)];
}

void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static constexpr char digits[] = "0123456789abcdef";
            out += "\\u00";
            out += digits[c >> 4];
            out += digits[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// Kept as text so that numbers no integer type or double can hold still reach the parser. Many sit
// on both sides of a limit, such as 2147483647 and 2147483648; 9007199254740993 is 2^53 + 1, which
// a double rounds, and 1e400 overflows one.
constexpr std::string_view EDGE_NUMBERS[] = {
    "0", "1", "-1", "2", "3", "7", "31", "127", "128", "200", "201", "255", "256", "999", "1000", "65535", "65536",
    "100000", "1000000000", "2147483647", "2147483648", "-2147483649", "4294967295", "4294967296",
    "9007199254740993", "9223372036854775807", "-9223372036854775808", "18446744073709551615",
    "18446744073709551616", "1e3", "1.5", "-0", "0.0", "1e400", "-1e400", "1E+2", "5e-324",
};

// Recurses with depth lowered by one for each object or array. At depth 0, or with no bytes left,
// the range starts at 4, which leaves only scalars and ends the recursion. A drained provider
// returns the low end of a range, so it picks kind 4, a keyword if there are any.
void json_value(FuzzedDataProvider& provider, const std::vector<std::string>& words, int depth, std::string& out) {
    const int kind = depth <= 0 || provider.remaining_bytes() == 0 ? provider.ConsumeIntegralInRange(4, 9)
                                                                 : provider.ConsumeIntegralInRange(0, 9);
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        out += '{';
        const int members = provider.ConsumeIntegralInRange(0, 8);
        // The bytes are checked before the comma is written, so a member once begun is completed
        // and running out never leaves a trailing comma.
        for (int i = 0; i < members && provider.remaining_bytes() > 0; ++i) {
            if (i > 0) out += ',';
            // Seven draws in eight take a keyword as the key. Repeats are not filtered out, so
            // duplicate keys occur.
            if (!words.empty() && provider.ConsumeIntegralInRange(0, 7) != 0)
                append_json_string(out, pick(provider, words));
            else
                append_json_string(out, provider.ConsumeRandomLengthString(24));
            out += ':';
            json_value(provider, words, depth - 1, out);
        }
        out += '}';
        break;
    }
    case 3: {
        out += '[';
        const int elements = provider.ConsumeIntegralInRange(0, 8);
        for (int i = 0; i < elements && provider.remaining_bytes() > 0; ++i) {
            if (i > 0) out += ',';
            json_value(provider, words, depth - 1, out);
        }
        out += ']';
        break;
    }
    case 4:
        if (!words.empty()) {
            append_json_string(out, pick(provider, words));
            break;
        }
        [[fallthrough]];
    case 5:
        append_json_string(out, provider.ConsumeRandomLengthString(64));
        break;
    case 6:
        if (provider.ConsumeBool())
            out += EDGE_NUMBERS[provider.ConsumeIntegralInRange<std::size_t>(0, std::size(EDGE_NUMBERS) - 1)];
        else
            out += std::to_string(provider.ConsumeIntegral<std::int64_t>());
        break;
    case 7:
        out += provider.ConsumeBool() ? "true" : "false";
        break;
    case 8:
        // A escape that JSON allows but Unicode text does not: a lone or reversed surrogate.
        out += provider.ConsumeBool() ? "\"\\ud800\"" : "\"\\udc00\\ud800\"";
        break;
    default:
        out += "null";
        break;
    }
}

}  // namespace

// Returns a reference into a static map. std::map does not move its elements when others are
// added, so the reference stays good for later calls with other paths.
const std::vector<std::string>& keywords(const char* dictionary_path) {
    static std::map<std::string, std::vector<std::string>> loaded;
    auto found = loaded.find(dictionary_path);
    if (found != loaded.end()) return found->second;
    std::ifstream in(dictionary_path);
    if (!in) {
        std::fprintf(stderr, "fuzz: cannot read the dictionary %s\n", dictionary_path);
        std::abort();
    }
    std::vector<std::string> words;
    std::string line, value;
    while (std::getline(in, line))
        if (read_dictionary_line(line, value)) words.push_back(value);
    return loaded.emplace(dictionary_path, std::move(words)).first->second;
}

// The views need not end in a null byte, hence the explicit lengths. The detail is cut at 2000
// bytes, and a null byte inside it ends the printing sooner.
void property_failed(std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "fuzz: property failed: %.*s\n%.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(std::min<std::size_t>(detail.size(), 2000)), detail.data());
    std::abort();
}

// A max_depth of 0 gives a single scalar; 1 allows one object or array holding scalars.
std::string json_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, int max_depth) {
    std::string out;
    json_value(provider, words, max_depth, out);
    return out;
}

// Three draws in four take a keyword. Pieces are joined without a separator.
std::string pieces_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, std::size_t max_pieces) {
    std::string out;
    const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, max_pieces);
    for (std::size_t i = 0; i < count && provider.remaining_bytes() > 0; ++i) {
        if (!words.empty() && provider.ConsumeIntegralInRange(0, 3) != 0)
            out += pick(provider, words);
        else
            out += provider.ConsumeRandomLengthString(16);
    }
    return out;
}

// The size is tested before data[0] is read. The marker byte is not part of the recipe, so the
// provider starts one byte later.
std::string json_input(const std::uint8_t* data, std::size_t size, const std::vector<std::string>& words) {
    if (size == 0 || data[0] != STRUCTURED) return std::string(text_of(data, size));
    FuzzedDataProvider provider(data + 1, size - 1);
    return json_from(provider, words);
}

std::string make_zip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) std::abort();
    // zip_close gives up the archive's own reference to the target. This extra one keeps the
    // buffer alive for reading afterwards and is released at the end.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) std::abort();
    std::set<std::string> names;
    for (const ZipEntry& entry : entries) {
        // libzip takes names as C strings, so a name with a null byte inside would be cut short
        // there. Those, empty names and repeats are skipped, and the first entry of a name wins.
        if (entry.name.empty() || entry.name.find('\0') != std::string::npos || !names.insert(entry.name).second)
            continue;
        zip_int64_t index = -1;
        if (entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The source only borrows the entry's bytes (the last argument is 0), and libzip reads
            // them in zip_close, so the entries must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            if (!source) std::abort();
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
            // zip_file_add takes over the source only when it succeeds; after a failure it must be
            // freed here.
            if (index < 0) {
                zip_source_free(source);
                continue;
            }
            zip_set_file_compression(archive, index, entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        }
        // The Unix mode sits in the upper 16 bits of the attributes: S_IFLNK | 0777 is 0xA1FF,
        // stored as 0xA1FF0000. The entry's data then stands as the link's target.
        if (index >= 0 && entry.symbolic_link)
            zip_file_set_external_attributes(archive, index, 0, ZIP_OPSYS_UNIX, (S_IFLNK | 0777u) << 16);
    }
    if (zip_close(archive) != 0) std::abort();
    std::string bytes;
    // libzip writes no archive when there are no entries, so the open can fail; the result is then
    // an empty string.
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        bytes.resize(static_cast<std::size_t>(size > 0 ? size : 0));
        if (!bytes.empty() && zip_source_read(target, bytes.data(), bytes.size()) != size) std::abort();
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

std::string zip_from(FuzzedDataProvider& provider, const std::vector<std::string>& words, std::size_t max_entries,
                     const std::function<std::string(FuzzedDataProvider&)>& data) {
    std::vector<ZipEntry> entries;
    const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, max_entries);
    for (std::size_t i = 0; i < count && provider.remaining_bytes() > 0; ++i) {
        ZipEntry entry;
        // Seven names in eight start from a keyword, and a further draw may append a second one.
        if (!words.empty() && provider.ConsumeIntegralInRange(0, 7) != 0) {
            entry.name = pick(provider, words);
            if (provider.ConsumeBool()) entry.name += pick(provider, words);
        } else {
            entry.name = provider.ConsumeRandomLengthString(40);
        }
        entry.deflate = provider.ConsumeBool();
        entry.symbolic_link = provider.ConsumeIntegralInRange(0, 15) == 0;
        // The callback draws from the same provider, so what it consumes is no longer there for
        // later entries or the damage step.
        entry.data = data ? data(provider) : provider.ConsumeRandomLengthString(4096);
        entries.push_back(std::move(entry));
    }
    std::string bytes = make_zip(entries);
    // Two outcomes in eight may damage the finished archive. XOR with 1 to 255 always changes the
    // chosen byte; the cut can fall anywhere from nothing to the full length. An empty archive is
    // skipped in the first case because size() - 1 would wrap.
    switch (provider.ConsumeIntegralInRange(0, 7)) {
    case 0:
        if (!bytes.empty()) bytes[provider.ConsumeIntegralInRange<std::size_t>(0, bytes.size() - 1)] ^=
            static_cast<char>(provider.ConsumeIntegralInRange(1, 255));
        break;
    case 1:
        bytes.resize(provider.ConsumeIntegralInRange<std::size_t>(0, bytes.size()));
        break;
    default:
        break;
    }
    return bytes;
}

ScratchLibrary::ScratchLibrary() {
    // Set before the first open, so that the template is made under the same settings as the
    // copies.
    library::set_connection_settings_for_testing(library::ConnectionSettings{0, false});
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps fuzzers running side by side out of each other's folders.
    m_folder = base / ("eluvora-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_folder);
    // The template lies outside the "library" folder because fresh() empties that folder.
    m_template = m_folder / "template.sqlite";
    m_path = (m_folder / "library" / "library.sqlite").string();
    std::filesystem::create_directories(m_folder / "library");
    auto db = library::open_library_database(m_template.string());
    if (!db.ok()) {
        std::fprintf(stderr, "fuzz: cannot make the scratch library: %s\n", db.error().c_str());
        std::abort();
    }
}

// The error code form keeps a failed removal from throwing out of the destructor. An abort skips
// destructors, so the folder then stays behind.
ScratchLibrary::~ScratchLibrary() {
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

// Empties the whole folder, not just the library file, so side files an earlier input left go too.
// The path is the same for each copy, so be done with the previous connection before calling
// again.
const std::string& ScratchLibrary::fresh() {
    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    std::error_code ignored;
    for (const auto& item : std::filesystem::directory_iterator(folder, ignored))
        std::filesystem::remove_all(item.path(), ignored);
    // libFuzzer's time-out alarm interrupts the copy's system calls: try again then.
    std::error_code error;
    // Overwriting lets a new try replace the partial file an interrupted one left.
    do {
        error.clear();
        std::filesystem::copy_file(m_template, m_path, std::filesystem::copy_options::overwrite_existing, error);
    } while (error == std::errc::interrupted);
    if (error) {
        std::fprintf(stderr, "fuzz: cannot copy the scratch library: %s\n", error.message().c_str());
        std::abort();
    }
    return m_path;
}

// Aborts when the fresh copy does not open, so a broken setup is not taken for an input the target
// refused.
sqlite::Database ScratchLibrary::open_fresh() {
    auto db = library::open_library_database(fresh());
    if (!db.ok()) {
        std::fprintf(stderr, "fuzz: cannot open the scratch library: %s\n", db.error().c_str());
        std::abort();
    }
    return std::move(*db);
}

}  // namespace eluvora::fuzz
