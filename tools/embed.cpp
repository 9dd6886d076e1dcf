// Build-time generator of the embedded file table. Reads folders of files (the built web
// interface, the host's test pages, fallbacks for paths a folder lacks), compresses each file
// with Brotli (cached by content digest, so rebuilds only compress what changed), lays the
// compressed bytes end to end in one blob, and writes a C++ source holding the entry table
// and its perfect-hash seeds; the blob is pulled into the program with .incbin. Outputs are
// rewritten only when their contents change, so an unchanged interface recompiles nothing.
//
// embed --cpp OUT.cpp --blob OUT.bin --cache DIR [--tree PREFIX=DIR]... [--fallback PREFIX=DIR]...
//       [--raw NAME=FILE]...
//
// Blob layout: the compressed entries in table order, then each --raw file uncompressed.
//
// Why a tool of our own and not `xxd -i` or `ld -r -b binary`: those carry the files as they
// are (the interface is several megabytes that Brotli shrinks to a fraction), give no table to
// look a path up in, and xxd's array source takes longer to compile than the rest of a folder.
#include <brotli/encode.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void die(const std::string& message) {
    std::cerr << "embed: " << message << "\n";
    std::exit(1);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) die("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_if_changed(const fs::path& path, const std::string& contents) {
    if (fs::exists(path) && fs::file_size(path) == contents.size() && read_file(path) == contents) return;
    static std::atomic<unsigned> serial{0};
    fs::path temp = path;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        if (!out) die("cannot write " + temp.string());
    }
    fs::rename(temp, path);
}

std::string hex_digest(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string compress(const std::string& data) {
    size_t size = BrotliEncoderMaxCompressedSize(data.size());
    if (size == 0) size = data.size() + 1024;
    std::string out(size, '\0');
    int window = data.size() > (1u << 22) ? 24 : 22;
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, window, BROTLI_MODE_GENERIC, data.size(),
                               reinterpret_cast<const uint8_t*>(data.data()), &size,
                               reinterpret_cast<uint8_t*>(out.data()))) {
        die("brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string cached_compress(const std::string& data, const fs::path& cache) {
    fs::path entry = cache / (hex_digest(data) + ".br");
    if (fs::exists(entry)) return read_file(entry);
    std::string packed = compress(data);
    write_if_changed(entry, packed);
    return packed;
}

// Must match the lookup in src/host/embedded_files.cpp.
uint64_t path_hash(uint32_t seed, const std::string& key) {
    uint64_t h = 14695981039346656037ull ^ (static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ull);
    for (unsigned char c : key) {
        h ^= c;
        h *= 1099511628211ull;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

std::pair<std::string, fs::path> split_mapping(const std::string& arg) {
    auto eq = arg.find('=');
    if (eq == std::string::npos) die("expected PREFIX=DIR, got " + arg);
    return {arg.substr(0, eq), fs::path(arg.substr(eq + 1))};
}

void add_tree(std::map<std::string, fs::path>& files, const std::string& prefix, const fs::path& dir, bool fallback) {
    if (!fs::is_directory(dir)) return;
    for (const auto& item : fs::recursive_directory_iterator(dir)) {
        if (!item.is_regular_file()) continue;
        std::string key = prefix + fs::relative(item.path(), dir).generic_string();
        if (key.empty() || key.front() != '/') key = "/" + key;
        if (fallback && files.contains(key)) continue;
        files[key] = item.path();
    }
}

std::string cpp_string(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20 || c >= 0x7f) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\%03o", c);
            out += buffer;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    fs::path cpp_out, blob_out, cache;
    std::vector<std::pair<std::string, fs::path>> trees, fallbacks, raws;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) die("missing value after " + arg);
            return argv[++i];
        };
        if (arg == "--cpp") cpp_out = next();
        else if (arg == "--blob") blob_out = next();
        else if (arg == "--cache") cache = next();
        else if (arg == "--tree") trees.push_back(split_mapping(next()));
        else if (arg == "--fallback") fallbacks.push_back(split_mapping(next()));
        else if (arg == "--raw") raws.push_back(split_mapping(next()));
        else die("unknown argument " + arg);
    }
    if (cpp_out.empty() || blob_out.empty() || cache.empty()) die("--cpp, --blob and --cache are required");
    fs::create_directories(cache);

    std::map<std::string, fs::path> files;
    for (const auto& [prefix, dir] : trees) add_tree(files, prefix, dir, false);
    for (const auto& [prefix, dir] : fallbacks) add_tree(files, prefix, dir, true);

    struct Entry {
        std::string path;
        uint64_t offset = 0, compressed = 0, size = 0;
    };
    // Files compress independently: spread them over the machine's cores.
    std::vector<std::pair<std::string, fs::path>> sources(files.begin(), files.end());
    std::vector<std::string> packed(sources.size());
    std::vector<uint64_t> sizes(sources.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        for (size_t i = next++; i < sources.size(); i = next++) {
            std::string data = read_file(sources[i].second);
            sizes[i] = data.size();
            packed[i] = cached_compress(data, cache);
        }
    };
    std::vector<std::thread> workers;
    unsigned count = std::max(1u, std::min(std::thread::hardware_concurrency(), 16u));
    for (unsigned t = 0; t < count; ++t) workers.emplace_back(worker);
    for (auto& t : workers) t.join();

    std::vector<Entry> entries;
    std::string blob;
    for (size_t i = 0; i < sources.size(); ++i) {
        entries.push_back({sources[i].first, blob.size(), packed[i].size(), sizes[i]});
        blob += packed[i];
    }

    // Hash and displace: keys fall into buckets by seed 0; each bucket, largest first, gets
    // the first seed that sends all its keys to free slots.
    const size_t n = entries.size();
    const size_t bucket_count = std::max<size_t>(1, n);
    std::vector<uint32_t> seeds(bucket_count, 0);
    std::vector<int64_t> slots(std::max<size_t>(1, n), -1);
    if (n > 0) {
        std::vector<std::vector<size_t>> buckets(bucket_count);
        for (size_t i = 0; i < n; ++i) buckets[path_hash(0, entries[i].path) % bucket_count].push_back(i);
        std::vector<size_t> order(bucket_count);
        for (size_t i = 0; i < bucket_count; ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return buckets[a].size() > buckets[b].size(); });
        for (size_t b : order) {
            if (buckets[b].empty()) continue;
            for (uint32_t seed = 1;; ++seed) {
                if (seed > 10'000'000) die("no perfect hash found");
                std::vector<size_t> taken;
                bool fits = true;
                for (size_t index : buckets[b]) {
                    size_t slot = path_hash(seed, entries[index].path) % n;
                    if (slots[slot] != -1 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                        fits = false;
                        break;
                    }
                    taken.push_back(slot);
                }
                if (!fits) continue;
                for (size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = static_cast<int64_t>(buckets[b][k]);
                seeds[b] = seed;
                break;
            }
        }
    }

    std::vector<std::pair<std::string, std::pair<uint64_t, uint64_t>>> raw_entries;
    for (const auto& [name, source] : raws) {
        std::string data = read_file(source);
        raw_entries.push_back({name, {blob.size(), data.size()}});
        blob += data;
    }

    std::string blob_path = fs::absolute(blob_out).string();
    if (blob_path.find_first_of("\"\\\n") != std::string::npos) die("the blob path must not hold quotes or backslashes");
    std::ostringstream cpp;
    cpp << "// Generated by tools/embed.cpp: the embedded file table. Do not edit.\n"
        << "#include \"host/embedded_table.hpp\"\n\n"
        << "asm(\".section .rodata\\n.balign 16\\n.global eluvora_embedded_blob\\neluvora_embedded_blob:\\n"
        << ".incbin \\\"" << blob_path << "\\\"\\n.byte 0\\n.previous\\n\");\n"
        << "extern \"C\" const char eluvora_embedded_blob[];\n\n"
        << "namespace eluvora::host::generated {\n\n"
        << "const char* const blob = eluvora_embedded_blob;\n"
        << "const std::size_t blob_size = " << blob.size() << ";\n\n";
    // Table entries in slot order, so the perfect hash answers a table index directly.
    cpp << "const TableEntry table[] = {\n";
    if (n == 0) cpp << "    {\"\", 0, 0, 0},\n";
    for (size_t slot = 0; slot < n; ++slot) {
        const Entry& e = entries[static_cast<size_t>(slots[slot])];
        cpp << "    {" << cpp_string(e.path) << ", " << e.offset << "u, " << e.compressed << "u, " << e.size << "u},\n";
    }
    cpp << "};\nconst std::size_t table_size = " << n << ";\n\n";
    cpp << "const std::uint32_t seeds[] = {";
    for (size_t i = 0; i < bucket_count; ++i) cpp << (i ? ", " : "") << seeds[i];
    cpp << "};\nconst std::size_t seed_count = " << bucket_count << ";\n\n";
    cpp << "const RawEntry raw[] = {\n";
    if (raw_entries.empty()) cpp << "    {\"\", 0, 0},\n";
    for (const auto& [name, where] : raw_entries) {
        cpp << "    {" << cpp_string(name) << ", " << where.first << "u, " << where.second << "u},\n";
    }
    cpp << "};\nconst std::size_t raw_size = " << raw_entries.size() << ";\n\n}  // namespace eluvora::host::generated\n";

    write_if_changed(blob_out, blob);
    write_if_changed(cpp_out, cpp.str());
    return 0;
}
