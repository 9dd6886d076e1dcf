// Reading the user-dirs file: shell-style lines XDG_NAME_DIR="value", where the value is
// "$HOME/…" or an absolute path and a backslash quotes the next character.
#include "exports/downloads_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace eluvora::exports {
namespace {

// Finds the Downloads folder from the environment and the user-dirs file. current_downloads_dir
// loads the file and hands its text to download_dir_from_user_dirs, which trims and unquotes each
// candidate line; when that yields nothing, "Downloads" under the home folder is the answer. Unset
// and empty variables count alike, since both arrive as empty text.
std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string_view trim_spaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The unquoted value of `"…"`, or nullopt when it is not one quoted word.
std::optional<std::string> unquote(std::string_view value) {
    if (value.size() < 2 || value.front() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i < value.size(); ++i) {
        char c = value[i];
        // An escaped quote is taken here and so does not end the value: "a\"b" gives a"b.
        if (c == '\\' && i + 1 < value.size()) {
            out += value[++i];
        } else if (c == '"') {
            // Only blanks may follow the closing quote; "/a" x is refused.
            if (!trim_spaces(value.substr(i + 1)).empty()) return std::nullopt;
            return out;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// Stops at one character, so "/" stays "/" while "/a//" becomes "/a".
std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::optional<std::string> download_dir_from_user_dirs(std::string_view file_text, const std::string& home) {
    std::optional<std::string> found;
    std::size_t start = 0;
    // Setting start to end + 1 passes the size after the last line, which ends the loop even when
    // the text has no final newline.
    while (start <= file_text.size()) {
        std::size_t end = file_text.find('\n', start);
        if (end == std::string_view::npos) end = file_text.size();
        std::string_view line = trim_spaces(file_text.substr(start, end - start));
        start = end + 1;
        constexpr std::string_view key = "XDG_DOWNLOAD_DIR";
        if (line.substr(0, key.size()) != key) continue;
        line = trim_spaces(line.substr(key.size()));
        // The key was matched only as a prefix: XDG_DOWNLOAD_DIRS="/a" leaves S="/a" and is
        // dropped here.
        if (line.empty() || line.front() != '=') continue;
        auto value = unquote(trim_spaces(line.substr(1)));
        if (!value) continue;
        std::string path;
        // The size test guards index 5. "$HOME" and "$HOME/x" are expanded; "$HOMEX/a" is not, and
        // its line is skipped.
        if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/')) {
            if (home.empty()) continue;
            path = home + value->substr(5);
        } else if (!value->empty() && value->front() == '/') {
            path = *value;
        } else {
            continue;
        }
        found = without_trailing_slashes(path);  // a later line wins, as the shell would read it
    }
    // Tested after the loop, so only the last usable line decides.
    if (found && *found == without_trailing_slashes(home)) return std::nullopt;
    return found;
}

std::optional<std::string> current_downloads_dir() {
    std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is treated as unset.
    if (config.empty() || config.front() != '/') {
        if (home.empty()) return std::nullopt;
        config = home + "/.config";
    }
    std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        if (auto folder = download_dir_from_user_dirs(text.str(), home)) return folder;
    }
    if (home.empty()) return std::nullopt;
    return without_trailing_slashes(home) + "/Downloads";
}

}  // namespace eluvora::exports
