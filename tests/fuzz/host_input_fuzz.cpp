// The host's checks of what a page hands it. The first byte chooses one:
//  - an asset path (the asset scheme's URL path) in a scratch tree whose media folder holds
//    files, a folder, and symbolic links out of it, to a file beside it, to /etc and to itself:
//    an accepted path is a regular file whose real path lies under the media folder's real path;
//  - a navigation or opener address: an accepted navigation is one of the application's pages or
//    reads (as the web view reads it) as a URL of an allowed frame origin; an accepted opener
//    address is http(s) with a host part, mailto or tel;
//  - the upload receiver, driven through issues, bodies and pieces with fuzzed Content-Range and
//    lengths, writes, dropped receivers, time passing and takes: a taken file is exactly the
//    bytes of its accepted body or pieces, within its limit, and once every upload has expired
//    or been taken no file stays in the uploads folder.
#include "fuzz_input.hpp"
#include "downloads/url.hpp"
#include "host/capabilities.hpp"
#include "host/uploads.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

using namespace eluvora;
namespace fs = std::filesystem;

namespace {

struct Scratch {
    fs::path root, data, media, uploads;
};

const Scratch& scratch() {
    static const Scratch tree = [] {
        Scratch s;
        char pattern[] = "/tmp/eluvora-fuzz-host-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        s.root = fs::canonical(pattern);
        s.data = s.root / "data";
        s.media = s.data / "media";
        s.uploads = s.root / "uploads";
        fs::create_directories(s.media / "sub");
        std::ofstream(s.media / "clip.mp3") << "ID3";
        std::ofstream(s.media / "sub" / "pic.png") << "PNG";
        std::ofstream(s.data / "outside.txt") << "not media";
        fs::create_symlink("../outside.txt", s.media / "out");
        fs::create_symlink("/etc", s.media / "etc");
        fs::create_symlink(".", s.media / "self");
        fs::create_symlink("sub/pic.png", s.media / "in");
        fs::create_symlink("missing", s.media / "dangling");
        // The tree goes with the process (libFuzzer ends with exit()).
        static const std::string remove = s.root.string();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(remove, ignored);
        });
        return s;
    }();
    return tree;
}

const std::vector<std::string>& words() {
    static const std::vector<std::string> list = fuzz::keywords(ELUVORA_FUZZ_DICTIONARY);
    return list;
}

std::string pick(FuzzedDataProvider& in) {
    const auto& list = words();
    if (list.empty() || in.ConsumeBool()) return in.ConsumeRandomLengthString(24);
    return list[in.ConsumeIntegralInRange<std::size_t>(0, list.size() - 1)];
}

void check_asset(FuzzedDataProvider& in) {
    const Scratch& s = scratch();
    std::string path;
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: path = s.media.string(); break;
    case 1: path = s.data.string(); break;
    case 2: path = s.root.string(); break;
    default: break;
    }
    const int segments = in.ConsumeIntegralInRange(0, 6);
    for (int k = 0; k < segments; ++k) path += "/" + pick(in);
    if (in.ConsumeBool()) path = "/" + path;  // the URL path's own leading slash
    const auto accepted = host::resolve_asset_path(path, s.data.string());
    if (!accepted.ok()) return;
    std::error_code error;
    const fs::path real = fs::canonical(*accepted, error);
    if (error || real.string() != *accepted) fuzz::property_failed("an accepted asset is not its own real path", *accepted);
    const std::string media = fs::canonical(s.media).string() + "/";
    if (!accepted->starts_with(media)) fuzz::property_failed("an accepted asset lies outside the media folder", *accepted);
    struct stat info {};
    if (::lstat(accepted->c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        fuzz::property_failed("an accepted asset is not a regular file", *accepted);
}

void check_addresses(FuzzedDataProvider& in) {
    const std::vector<std::string> origins{"http://127.0.0.1:43127", "https://player.example"};
    std::string address;
    if (in.ConsumeBool()) address = origins[in.ConsumeIntegralInRange<std::size_t>(0, 1)];
    else if (in.ConsumeBool()) address = "eluvora://localhost";
    const int parts = in.ConsumeIntegralInRange(0, 4);
    for (int k = 0; k < parts; ++k) address += pick(in);
    if (host::navigation_allowed(address, origins) && !address.starts_with("eluvora://localhost/")) {
        // The web view hands the check only addresses it has parsed; text that is no URL at all
        // (invalid UTF-8, say) never reaches it.
        const auto url = downloads::parse_url(address);
        if (!url) return;
        if (!url->host) fuzz::property_failed("an accepted navigation reads as a URL without a host", address);
        const std::string origin = url->scheme + "://" + *url->host + (url->port ? ":" + std::to_string(*url->port) : "");
        if (origin != origins[0] && origin != origins[1])
            fuzz::property_failed("an accepted navigation reads as another origin", address + " -> " + origin);
    }
    if (host::opener_url_allowed(address)) {
        std::string lower;
        for (char c : address.substr(0, 8)) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:") &&
            !lower.starts_with("tel:"))
            fuzz::property_failed("the opener accepts another scheme", address);
    }
}

std::string range_text(FuzzedDataProvider& in, std::uint64_t at, std::uint64_t total) {
    if (in.ConsumeBool()) return in.ConsumeRandomLengthString(32);
    const std::uint64_t first = in.ConsumeBool() ? at : in.ConsumeIntegralInRange<std::uint64_t>(0, 9000);
    const std::uint64_t last = first + in.ConsumeIntegralInRange<std::uint64_t>(0, 600) - (in.ConsumeBool() ? 1 : 0);
    const std::uint64_t whole = in.ConsumeBool() ? total : in.ConsumeIntegralInRange<std::uint64_t>(0, 9000);
    return "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" + std::to_string(whole);
}

void check_uploads(FuzzedDataProvider& in) {
    const Scratch& s = scratch();
    std::int64_t clock = 1'000'000;
    struct Known {
        std::string command, window;
        std::uint64_t limit = 0, total = 0;
        std::string accepted;  // the bytes of the bodies or pieces that finished
        bool pieces = false;
    };
    std::map<std::string, Known> known;
    std::vector<std::string> tokens;
    {
        host::Uploads uploads(s.uploads.string(), [&] { return clock; });
        const char* commands[] = {"restore_notes", "import_usx"};
        const char* windows[] = {"main", "notes-1"};
        int steps = 0;
        while (in.remaining_bytes() > 0 && ++steps < 64) {
            switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: {
                Known entry;
                entry.command = commands[in.ConsumeBool()];
                entry.window = windows[in.ConsumeBool()];
                entry.limit = in.ConsumeIntegralInRange<std::uint64_t>(0, 4096);
                auto issued = uploads.issue(entry.command, entry.window, entry.limit);
                if (!issued.ok()) break;
                tokens.push_back(issued->token);
                known[issued->token] = entry;
                break;
            }
            case 1: {
                if (tokens.empty()) break;
                const std::string token = tokens[in.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1)];
                Known& entry = known[token];
                const bool piece = in.ConsumeBool();
                std::optional<std::string> range;
                if (piece) range = range_text(in, entry.accepted.size(), entry.total ? entry.total : in.ConsumeIntegralInRange<std::uint64_t>(0, 4200));
                std::optional<std::uint64_t> length;
                if (in.ConsumeBool()) length = in.ConsumeIntegralInRange<std::uint64_t>(0, 5000);
                const char* methods[] = {"PUT", "POST", "GET"};
                std::string path = in.ConsumeIntegralInRange(0, 7) == 0 ? in.ConsumeRandomLengthString(80) : "/upload/" + token;
                auto begun = uploads.begin_receive(methods[in.ConsumeIntegralInRange(0, 2)], path, length,
                                                   range ? std::optional<std::string_view>(*range) : std::nullopt);
                if (!std::holds_alternative<std::unique_ptr<host::UploadReceiver>>(begun)) break;
                auto receiver = std::move(std::get<std::unique_ptr<host::UploadReceiver>>(begun));
                std::string written;
                bool broke = false;
                const int writes = in.ConsumeIntegralInRange(0, 4);
                for (int k = 0; k < writes && !broke; ++k) {
                    std::string bytes = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<std::size_t>(0, 1200));
                    if (receiver->write(bytes).ok()) written += bytes;
                    else broke = true;
                }
                if (broke || in.ConsumeIntegralInRange(0, 5) == 0) {
                    receiver.reset();  // dropped before its end: the upload is gone
                    known.erase(token);
                    break;
                }
                auto finished = receiver->finish();
                if (!finished.ok()) {
                    known.erase(token);
                    break;
                }
                if (range) {
                    entry.pieces = true;
                    entry.accepted += written;
                    const auto slash = range->rfind('/');
                    entry.total = std::strtoull(range->c_str() + slash + 1, nullptr, 10);
                } else {
                    entry.accepted = written;
                }
                break;
            }
            case 2: clock += in.ConsumeIntegralInRange<std::int64_t>(0, 2 * host::UPLOAD_LIFETIME_MS); break;
            case 3: {
                if (tokens.empty()) break;
                const std::string token = tokens[in.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1)];
                auto found = known.find(token);
                const bool same = in.ConsumeIntegralInRange(0, 3) != 0;
                auto taken = found == known.end() || !same
                                 ? uploads.take(token, same ? "restore_notes" : "restore_study", "main")
                                 : uploads.take(token, found->second.command, found->second.window);
                if (!taken.ok()) break;
                if (found == known.end()) fuzz::property_failed("a file was taken for an upload that broke off", token);
                auto bytes = taken->read();
                if (!bytes.ok() || *bytes != found->second.accepted)
                    fuzz::property_failed("a taken file is not exactly its accepted bytes", token);
                if (bytes->size() > found->second.limit) fuzz::property_failed("a taken file is over its limit", token);
                if (found->second.pieces && bytes->size() != found->second.total)
                    fuzz::property_failed("a file in pieces was taken before its total arrived", token);
                const std::string path = taken->path();
                { auto gone = std::move(taken); }
                if (fs::exists(path)) fuzz::property_failed("a taken file stays after its owner let it go", path);
                known.erase(found);
                break;
            }
            default: {
                // Something the receiver cannot follow: an unknown token, a forged one.
                (void)uploads.begin_receive("PUT", "/upload/" + std::string(64, '0'), std::nullopt, std::nullopt);
                break;
            }
            }
        }
        // Every upload left expires; a take runs the purge.
        clock += 3 * host::UPLOAD_LIFETIME_MS;
        (void)uploads.take(std::string(64, 'f'), "restore_notes", "main");
        if (uploads.pending() != 0) fuzz::property_failed("uploads outlive their lifetime", std::to_string(uploads.pending()));
        std::error_code error;
        for (const auto& item : fs::directory_iterator(s.uploads, error))
            fuzz::property_failed("a file stays in the uploads folder after every upload expired", item.path().string());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 16384) return 0;
    FuzzedDataProvider in(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: check_asset(in); break;
    case 1: check_addresses(in); break;
    default: check_uploads(in); break;
    }
    return 0;
}
