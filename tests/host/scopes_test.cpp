// The host's capability table and the scopes of the link opener and the asset scheme.
#include "host/capabilities.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>

#include <unistd.h>

namespace eluvora::host {
namespace {

namespace fs = std::filesystem;

TEST(Capabilities, SplashMayOnlyDragAndUseEvents) {
    for (auto command : host_command_names()) {
        bool splash_may = command == "window.start_dragging" || command.starts_with("event.");
        EXPECT_EQ(host_command_allowed(command, "splash"), splash_may) << command;
        EXPECT_TRUE(host_command_allowed(command, "main")) << command;
        EXPECT_TRUE(host_command_allowed(command, "note-editor-12")) << command;
        EXPECT_FALSE(host_command_allowed(command, "automation-1")) << command;
        EXPECT_FALSE(host_command_allowed(command, "Main")) << command;
    }
    EXPECT_FALSE(host_command_allowed("window.hide", "main"));
    EXPECT_FALSE(host_command_allowed("get_library", "main")) << "application commands are not host commands";
    EXPECT_EQ(host_command_refusal("window.close", "splash"), "window.close not allowed on window splash");
}

TEST(OpenerScope, Urls) {
    for (const char* url : {"https://example.org/a", "http://example.org", "HTTPS://x.y", "mailto:a@b.c", "tel:+123"}) {
        EXPECT_TRUE(opener_url_allowed(url)) << url;
    }
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "eluvora://localhost/index.html", "https:", "http:/x",
                            "ftp://x", "", ":x", "smb://host/share"}) {
        EXPECT_FALSE(opener_url_allowed(url)) << url;
    }
}

class ScopeFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("eluvora-scopes-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "data/media/audio");
        fs::create_directories(root / "Downloads/sub");
        write(root / "data/media/audio/a b.mp3", "ID3");
        write(root / "data/library.sqlite", "db");
        write(root / "Downloads/export.json", "{}");
        write(root / "Downloads/sub/deep.json", "{}");
        write(root / "secret.txt", "secret");
        fs::create_symlink(root / "secret.txt", root / "data/media/escape.txt");
        fs::create_symlink(root / "secret.txt", root / "Downloads/link.txt");
    }
    void TearDown() override { fs::remove_all(root); }
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
    static std::string encode(const std::string& path) {
        std::string out;
        for (unsigned char c : path) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
                out.push_back(static_cast<char>(c));
            } else {
                char buffer[4];
                std::snprintf(buffer, sizeof buffer, "%%%02X", c);
                out += buffer;
            }
        }
        return out;
    }
    fs::path root;
};

TEST_F(ScopeFolders, AssetsOnlyBelowMedia) {
    std::string data = (root / "data").string();
    auto inside = resolve_asset_path("/" + encode((root / "data/media/audio/a b.mp3").string()), data);
    ASSERT_TRUE(inside.ok()) << inside.error();
    EXPECT_EQ(*inside, (root / "data/media/audio/a b.mp3").string());
    for (std::string path : {(root / "data/library.sqlite").string(), (root / "data/media/../library.sqlite").string(),
                             (root / "data/media/escape.txt").string(), (root / "data/media").string(),
                             (root / "data/media/audio").string(), (root / "data/media/missing.mp3").string(),
                             (root / "secret.txt").string(), std::string("relative/media/x.mp3")}) {
        EXPECT_FALSE(resolve_asset_path("/" + encode(path), data).ok()) << path;
    }
    // Encoded dots and slashes are decoded before the path is resolved.
    EXPECT_FALSE(resolve_asset_path("/" + encode((root / "data/media").string()) + "%2F%2E%2E%2Flibrary.sqlite", data).ok());
    EXPECT_FALSE(resolve_asset_path("/%2", data).ok());
    EXPECT_FALSE(resolve_asset_path("/" + encode((root / "data/media/audio").string()) + "%2Fa%00.mp3", data).ok());
}

TEST_F(ScopeFolders, OpenerPathsOnlyDirectlyInDownloads) {
    std::string downloads = (root / "Downloads").string();
    EXPECT_TRUE(opener_path_allowed((root / "Downloads/export.json").string(), downloads).ok());
    EXPECT_TRUE(opener_path_allowed((root / "Downloads/sub/../export.json").string(), downloads).ok());
    for (std::string path : {(root / "Downloads/sub/deep.json").string(), (root / "Downloads/link.txt").string(),
                             (root / "secret.txt").string(), (root / "Downloads").string(),
                             (root / "Downloads/missing.json").string(), std::string("export.json")}) {
        EXPECT_FALSE(opener_path_allowed(path, downloads).ok()) << path;
    }
}

// The sources of one directive of a policy ("img-src 'self' …"), without the name.
std::string directive_of(const std::string& policy, std::string_view name) {
    const std::size_t at = policy.find(std::string(name) + " ");
    if (at == std::string::npos) return "(missing)";
    const std::size_t end = policy.find(';', at);
    return policy.substr(at + name.size() + 1, (end == std::string::npos ? policy.size() : end) - at - name.size() - 1);
}

// An HTML page's policy lets exactly its own inline scripts run, by their digests; a script
// element with a source, or none at all, adds nothing.
TEST(PagePolicy, InlineScriptsAreNamedByTheirDigests) {
    const PageOrigins origins{{"https://api.example.org"}, {}, {}, {"http://127.0.0.1:43127"}};
    const std::string base = page_content_policy(origins);
    EXPECT_EQ(page_content_policy("<p>no scripts</p>", origins), base);
    EXPECT_EQ(page_content_policy("<script type=\"module\" src=\"/assets/main.js\"></script>", origins), base);
    std::string expected = base;
    expected.replace(expected.find("script-src 'self'"), 17,
                     "script-src 'self' 'sha256-wi/qXXQo5c9H72NUyXySI8ldbc3D4NIwD/eQVrH/PYU=' "
                     "'sha256-cf242PFc/kb7xD0Qzhsmd9vvRkc+cWFmbi+k+YvtdKc='");
    EXPECT_EQ(page_content_policy("<head><script>a=1</script><script src=\"x.js\"></script></head>"
                                  "<body><scripts>x</scripts><script type=\"module\">b()</script></body>",
                                  origins),
              expected);
}

// Each origin is named in its own directive and nowhere else; nothing reaches a whole scheme
// (any https host, plain http or ws, where other local listeners are) or any port of a host;
// an origin that would not read as one plain source is left out.
TEST(PagePolicy, NamesOnlyTheGivenOriginsEachWhereItIsUsed) {
    const PageOrigins origins{
        {"https://commons.wikimedia.org", "https://upload.wikimedia.org", "https://upload.wikimedia.org",
         "https://a.test; script-src *", "https://*.example.org", "https://b.test/path", "https://c.test:8443"},
        {"https://upload.wikimedia.org", "https: data:"},
        {"https://files.audio.example"},
        {"http://127.0.0.1:43127", "http://127.0.0.1:*"}};
    const std::string policy = page_content_policy(origins);
    EXPECT_EQ(directive_of(policy, "connect-src"),
              "'self' eluvora-asset: blob: data: https://commons.wikimedia.org https://upload.wikimedia.org "
              "https://c.test:8443");
    EXPECT_EQ(directive_of(policy, "img-src"), "'self' eluvora-asset: blob: data: https://upload.wikimedia.org");
    EXPECT_EQ(directive_of(policy, "media-src"), "'self' eluvora-asset: blob: data: https://files.audio.example");
    EXPECT_EQ(directive_of(policy, "frame-src"), "'self' http://127.0.0.1:43127");
    EXPECT_EQ(directive_of(policy, "default-src"), "'self' eluvora-asset: blob: data:");
    EXPECT_EQ(directive_of(policy, "script-src"), "'self' blob: 'wasm-unsafe-eval'");
    EXPECT_EQ(policy.find('*'), std::string::npos) << policy;
    EXPECT_EQ(policy.find("https: "), std::string::npos) << policy;

    // Without origins the pages reach their own files and the user's media alone.
    const std::string closed = page_content_policy(PageOrigins{});
    for (const char* directive : {"connect-src", "img-src", "media-src", "default-src"})
        EXPECT_EQ(directive_of(closed, directive), "'self' eluvora-asset: blob: data:") << directive;
    EXPECT_EQ(directive_of(closed, "frame-src"), "'self'");
    EXPECT_NE(closed.find("object-src 'none'; base-uri 'self'; form-action 'none'"), std::string::npos);
}

TEST(PagePolicy, TheOriginOfAnHttpsSetting) {
    const std::pair<std::string_view, std::optional<std::string>> cases[] = {
        {"https://commons.wikimedia.org/w/api.php", "https://commons.wikimedia.org"},
        {"https://images.corvane.invalid/corvane/image/upload/", "https://images.corvane.invalid"},
        {"HTTPS://Upload.Wikimedia.org", "https://upload.wikimedia.org"},
        {"https://c.test:8443?x=1", "https://c.test:8443"},
        {"https://c.test:443/", "https://c.test"},
        {"https://c.test#top", "https://c.test"},
        {"http://commons.wikimedia.org/w/api.php", std::nullopt},
        {"file:///usr/share/eluvora/content-host", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"", std::nullopt},
        {"https://user:secret@c.test/", std::nullopt},
        {"https://c.test:/", std::nullopt},
        {"https://c.test:84430/", std::nullopt},
        {"https://c.test:0/", std::nullopt},
        {"https://*.c.test/", std::nullopt},
        {"https://c.test;/", std::nullopt},
        {"https://c.test 'unsafe-eval'", std::nullopt},
        {"https://[::1]/", std::nullopt},
    };
    for (const auto& [url, origin] : cases) EXPECT_EQ(https_origin(url), origin) << url;
}

// The program's pages: the video page server by its port alone, and only named https origins.
TEST(PagePolicy, TheProgramsOriginsAreNamedHttpsOrigins) {
    const PageOrigins origins = program_page_origins("http://127.0.0.1:43127");
    EXPECT_EQ(origins.frames, std::vector<std::string>{"http://127.0.0.1:43127"});
    EXPECT_FALSE(origins.connect.empty());
    for (const auto* list : {&origins.connect, &origins.images, &origins.media})
        for (const auto& origin : *list) EXPECT_EQ(https_origin(origin), origin);
    EXPECT_TRUE(program_page_origins(std::nullopt).frames.empty());
}

TEST(FrameScope, OnlyTheApplicationsPagesAndEmbeddedOrigins) {
    const std::vector<std::string> origins{"https://www.youtube-nocookie.com", "http://127.0.0.1:43127"};
    for (const char* uri : {"eluvora://localhost/index.html", "eluvora://localhost/__test/frames.html#x",
                            "http://127.0.0.1:43127/abcdefghijk",
                            "http://127.0.0.1:43127", "http://127.0.0.1:43127/corvane/abcdefghijk?x=1",
                            "https://www.youtube-nocookie.com/embed/abcdefghijk?autoplay=1"}) {
        EXPECT_TRUE(navigation_allowed(uri, origins)) << uri;
    }
    for (const char* uri : {"http://127.0.0.1:8080/", "http://127.0.0.1:431270/", "http://127.0.0.1:4312/",
                            "http://127.0.0.1:43127@example.org/", "http://127.0.0.1:43127.example.org/",
                            "https://www.youtube-nocookie.com.example.org/", "https://www.youtube.com/embed/x",
                            "http://www.youtube-nocookie.com/embed/x", "data:text/html,<p>x</p>",
                            "blob:eluvora://localhost/4f1c", "file:///etc/passwd", "about:config", "about:blankx",
                            "about:blank", "about:blank#top", "about:blank?x", "about:srcdoc", "about:srcdoc#x",
                            "eluvora://localhost", "eluvora://elsewhere/index.html", "eluvora-asset://localhost/%2Fx",
                            "javascript:alert(1)", ""}) {
        EXPECT_FALSE(navigation_allowed(uri, origins)) << uri;
    }
    EXPECT_FALSE(navigation_allowed("http://127.0.0.1:43127/abcdefghijk", {})) << "the video page before its server runs";
}

TEST(AssetRequester, OnlyTheApplicationsOrigin) {
    EXPECT_TRUE(asset_requester_allowed("eluvora://localhost"));
    for (const char* origin : {"null", "http://127.0.0.1:8080", "https://www.youtube-nocookie.com", "eluvora://localhost/",
                               "eluvora://localhost.example.org", "ELUVORA://localhost", ""}) {
        EXPECT_FALSE(asset_requester_allowed(origin)) << origin;
    }
    EXPECT_FALSE(asset_requester_allowed(nullptr)) << "a request without an Origin header";
}

TEST(PercentDecoding, Escapes) {
    EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b"), "/home/a b");
    EXPECT_EQ(percent_decode("plain"), "plain");
    EXPECT_FALSE(percent_decode("%"));
    EXPECT_FALSE(percent_decode("%4"));
    EXPECT_FALSE(percent_decode("%zz"));
    EXPECT_FALSE(percent_decode("a%00b"));
}

}  // namespace
}  // namespace eluvora::host
