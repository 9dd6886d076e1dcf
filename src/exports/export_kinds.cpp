// write_export and the two decoders of the Base64 document kinds.
#include "exports/export_kinds.hpp"

#include "backup/study_export.hpp"

#include "exports/unique_file.hpp"
#include "support/base64.hpp"
#include "support/zip.hpp"

#include <cstddef>

namespace eluvora::exports {
namespace {

// Sorts an export by the ending of its name, checks it against that kind's limits and format, and
// passes the bytes to write_unique_file. write_export sends image names to write_image and handles
// documents itself, calling the Word or PDF decoder where the contents are Base64.
// write_study_backup takes a separate path: it checks the name, then has the file built from the
// library. Each refusal returns before write_unique_file is reached, so a refused export leaves
// nothing on disk.
constexpr const char* IMAGE_REFUSED = "This image could not be saved.";
constexpr const char* DOCUMENT_REFUSED = EXPORT_INVALID;
constexpr const char* WORD_REFUSED = "This Word document could not be saved.";
constexpr const char* PDF_REFUSED = "This PDF document could not be saved.";

constexpr std::size_t IMAGE_NAME_BYTES = 200;
// Counts Base64 characters, not picture bytes: 16,777,216 characters decode to at most 12,582,912
// bytes.
constexpr std::size_t IMAGE_CONTENTS_BYTES = 16 * 1024 * 1024;
constexpr std::size_t DOCUMENT_CONTENTS_BYTES = 25'000'000;
constexpr std::size_t JSON_CONTENTS_BYTES = MAX_EXPORT_CONTENTS_BYTES;
// Tighter than the limit write_export applies first: a .docx text of 20,000,000 bytes passes there
// and is then refused by decode_word_export with the Word message.
constexpr std::size_t WORD_CONTENTS_BYTES = 16'000'000;

bool ends_with(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The size test must come first, because substr throws when its start lies past the end.
bool holds_at(std::string_view bytes, std::size_t at, std::string_view text) {
    return bytes.size() >= at + text.size() && bytes.substr(at, text.size()) == text;
}

// The text after the last ".", unless that "." is the name's first character.
std::string_view extension_of(std::string_view name) {
    std::size_t dot = name.rfind('.');
    // "a.b.png" gives "png". ".png" gives empty text, so write_export takes it for a document and
    // refuses it.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// Expects decoded bytes, and only looks at fixed marks without decoding the picture. In a PNG,
// "IHDR" sits at 12, after the 8-byte signature and the first chunk's 4-byte length; in an AVIF,
// the brand at 8 follows the box length and "ftyp".
bool image_signature_matches(std::string_view extension, std::string_view bytes) {
    if (extension == "png")
        return bytes.size() >= 16 && starts_with(bytes, "\x89PNG\r\n\x1a\n") && holds_at(bytes, 12, "IHDR");
    if (extension == "jpg" || extension == "jpeg")
        return starts_with(bytes, "\xff\xd8\xff") && bytes.size() >= 4 && ends_with(bytes, "\xff\xd9");
    if (extension == "gif") return starts_with(bytes, "GIF87a") || starts_with(bytes, "GIF89a");
    if (extension == "webp") return bytes.size() >= 12 && starts_with(bytes, "RIFF") && holds_at(bytes, 8, "WEBP");
    if (extension == "avif")
        return bytes.size() >= 12 && holds_at(bytes, 4, "ftyp") && (holds_at(bytes, 8, "avif") || holds_at(bytes, 8, "avis"));
    return false;
}

bool is_image_extension(std::string_view extension) {
    return extension == "png" || extension == "jpg" || extension == "jpeg" || extension == "gif" ||
           extension == "webp" || extension == "avif";
}

bool is_ascii_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

Result<std::string> write_image(const std::string& folder, std::string_view name, std::string_view extension,
                                std::string_view contents) {
    // These tests need no decoding, so an oversized text is refused before memory is spent on its
    // bytes.
    if (!is_bare_file_name(name) || name.size() > IMAGE_NAME_BYTES || contents.size() > IMAGE_CONTENTS_BYTES)
        return fail(IMAGE_REFUSED);
    auto bytes = decode_base64_strict(contents);
    // The signature must fit the extension given: PNG bytes named "a.jpg" are refused.
    if (!bytes || !image_signature_matches(extension, *bytes)) return fail(IMAGE_REFUSED);
    return write_unique_file(folder, name, *bytes);
}

}  // namespace

bool is_bare_file_name(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    return true;
}

Result<std::string> decode_word_export(std::string_view contents) {
    if (contents.size() > WORD_CONTENTS_BYTES) return fail(WORD_REFUSED);
    auto bytes = decode_base64_strict(contents);
    if (!bytes) return fail(WORD_REFUSED);
    // Only the directory is read: entries are neither extracted nor decompressed.
    auto archive = zip::Archive::open_memory(*bytes);
    if (!archive.ok()) return fail(WORD_REFUSED);
    // Any ZIP would open, so these two entries are what tells a Word document from another
    // archive.
    if (!archive->find("word/document.xml") || !archive->find("[Content_Types].xml")) return fail(WORD_REFUSED);
    return std::move(*bytes);
}

Result<std::string> decode_pdf_export(std::string_view contents) {
    if (contents.size() > DOCUMENT_CONTENTS_BYTES) return fail(PDF_REFUSED);
    auto bytes = decode_base64_strict(contents);
    if (!bytes || bytes->size() < 5 || !starts_with(*bytes, "%PDF-")) return fail(PDF_REFUSED);
    // Trimming moves only this view; the bytes returned keep their trailing white space.
    std::string_view body(*bytes);
    while (!body.empty() && is_ascii_white_space(body.back())) body.remove_suffix(1);
    if (body.size() < 5 || !ends_with(body, "%%EOF")) return fail(PDF_REFUSED);
    return std::move(*bytes);
}

Result<std::string> write_export(const std::string& folder, std::string_view name, std::string_view contents) {
    std::string_view extension = extension_of(name);
    // Extensions are compared exactly, so "a.PNG" is no image here and is refused below as an
    // unknown document ending.
    if (is_image_extension(extension)) return write_image(folder, name, extension, contents);

    // The limit counts bytes, not letters: 99 two-byte letters plus ".md" make 201 and are
    // refused.
    if (!is_bare_file_name(name) || name.size() < 3 || name.size() > 200) return fail(DOCUMENT_REFUSED);
    bool json = ends_with(name, ".json");
    bool word = ends_with(name, ".docx");
    bool pdf = ends_with(name, ".pdf");
    bool text = ends_with(name, ".md") || ends_with(name, ".txt");
    if (!json && !word && !pdf && !text) return fail(DOCUMENT_REFUSED);
    // For Word and PDF this measures the Base64 text, before any decoding.
    if (contents.size() > (json ? JSON_CONTENTS_BYTES : DOCUMENT_CONTENTS_BYTES)) return fail(DOCUMENT_REFUSED);

    // A refusal from the decoder leaves the function through TRY, so no folder or temporary is
    // made for it.
    if (word) return write_unique_file(folder, name, TRY(decode_word_export(contents)));
    if (pdf) return write_unique_file(folder, name, TRY(decode_pdf_export(contents)));
    return write_unique_file(folder, name, contents);
}

Result<std::string> write_study_backup(const std::string& folder, std::string_view name, const std::string& library_path,
                                       std::string_view envelope, std::string_view outline) {
    if (!is_bare_file_name(name) || name.size() < 3 || name.size() > 200 || !ends_with(name, ".json")) return fail(DOCUMENT_REFUSED);
    auto file = TRY(backup::make_study_backup_file(library_path, envelope, outline, DOCUMENT_REFUSED));
    // The three pieces are written in this order into one temporary, without first being joined
    // into a single string in memory.
    return write_unique_file(folder, name, {file.head, file.data, file.tail});
}

}  // namespace eluvora::exports
