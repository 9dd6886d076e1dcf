/*
 * Lets a command's text arrive either in the message or as a host upload named by a token.
 * text_or_upload chooses between the two, take_upload exchanges the token for a file, and
 * upload_text turns its bytes into checked UTF-8. upload_parts handles several texts packed end to
 * end in one upload, comparing the lengths with the file's size before reading it.
 */
#include "commands/upload_arguments.hpp"

#include "support/unicode.hpp"

namespace eluvora::commands {
namespace {

bool is_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        char32_t scalar;
        const std::size_t length = unicode::decode_utf8(text, at, scalar);
        // A zero length means nothing decodable starts here; going on would also leave the loop
        // standing still.
        if (length == 0) return false;
        at += length;
    }
    return true;
}

}  // namespace

Result<host::UploadedFile> take_upload(CommandContext& context, std::string_view token) {
    if (!context.app().uploads) return fail(std::string(host::UPLOAD_UNAVAILABLE));
    return context.app().uploads->take(token, context.name(), context.window_label());
}

Result<std::string> upload_text(const host::UploadedFile& file, std::string_view unreadable) {
    std::string text = TRY(file.read());
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
    if (!is_utf8(text)) return fail(std::string(unreadable));
    return text;
}

Result<std::vector<std::string>> upload_parts(const host::UploadedFile& file, const std::vector<std::uint64_t>& lengths,
                                              std::string_view unreadable) {
    std::uint64_t total = 0;
    for (std::uint64_t length : lengths) {
        // Subtracting avoids overflow in total + length, and total never exceeds the size. With
        // size 10 and lengths 4 and 7, 7 > 6 fails.
        if (length > file.size() - total) return fail(std::string(unreadable));
        total += length;
    }
    if (total != file.size()) return fail(std::string(unreadable));
    const std::string bytes = TRY(file.read());
    if (bytes.size() != total) return fail(std::string(unreadable));
    std::vector<std::string> parts;
    parts.reserve(lengths.size());
    std::size_t at = 0;
    for (std::uint64_t length : lengths) {
        std::string_view part(bytes.data() + at, static_cast<std::size_t>(length));
        // Checked part by part, so a two-byte character cut by lengths 1 and 1 fails although the
        // whole is valid.
        if (!is_utf8(part)) return fail(std::string(unreadable));
        parts.emplace_back(part);
        at += part.size();
    }
    return parts;
}

Result<std::string> text_or_upload(CommandContext& context, std::string_view key, std::string_view unreadable) {
    const json::Value* upload = context.arg("upload");
    if (!upload || upload->is_null()) return context.required(key, json::read_string);
    if (context.arg(key)) return context.argument_error(key, "give the text or an upload, not both");
    if (!upload->is_string()) return context.argument_error("upload", "an upload is named by its token");
    // The token is taken last, so an argument error leaves the upload untaken.
    const host::UploadedFile file = TRY(take_upload(context, upload->text));
    return upload_text(file, unreadable);
}

}  // namespace eluvora::commands
