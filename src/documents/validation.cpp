#include "documents/validation.hpp"

#include "support/unicode.hpp"

#include <algorithm>
#include <array>

namespace eluvora::documents {
namespace {

constexpr std::string_view TOO_LARGE = "This resource name or text is too large.";
constexpr std::string_view NOT_A_DOCUMENT_TYPE = "Choose text, Markdown, PDF or EPUB resources.";
constexpr std::string_view BAD_FORMAT = "This document has an invalid format or chapter list.";
constexpr std::string_view TEXT_MISMATCH = "The resource search text does not match its document.";
constexpr std::string_view EPUB_WITH_DATA = "This EPUB has unsupported page data.";
constexpr std::string_view PDF_WITHOUT_DATA = "This PDF has no page data.";
constexpr std::string_view PDF_TOO_LONG = "This PDF exceeds 100 MB.";
constexpr std::string_view PDF_INVALID = "This PDF data is invalid.";
constexpr std::string_view PDF_INVALID_OR_TOO_LARGE = "This PDF data is invalid or exceeds 100 MB.";

constexpr std::size_t MAX_NAME_CHARACTERS = 200;
constexpr std::size_t MAX_TITLE_CHARACTERS = 300;

struct Limits {
    std::size_t sections;
    std::size_t text_bytes;
};
constexpr Limits PDF_LIMITS{10'000, 12'000'000};
constexpr Limits OTHER_LIMITS{2'000, 5'000'000};

constexpr std::array<signed char, 256> base64_table() {
    std::array<signed char, 256> table{};
    for (auto& entry : table) entry = -1;
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t k = 0; k < alphabet.size(); ++k) table[static_cast<unsigned char>(alphabet[k])] = static_cast<signed char>(k);
    return table;
}
constexpr auto BASE64 = base64_table();

// Decodes one quantum of four characters into out; the number of bytes, or -1. Padding is
// allowed only in the text's last quantum.
int decode_quantum(const char* q, bool last, unsigned char* out) {
    int values[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
        if (q[k] == '=') {
            if (!last || k < 2) return -1;
            values[k] = 0;
            ++padding;
            continue;
        }
        if (padding) return -1;  // a character after padding
        values[k] = BASE64[static_cast<unsigned char>(q[k])];
        if (values[k] < 0) return -1;
    }
    std::uint32_t bits = (std::uint32_t(values[0]) << 18) | (std::uint32_t(values[1]) << 12) |
                         (std::uint32_t(values[2]) << 6) | std::uint32_t(values[3]);
    if (padding == 2 && (bits & 0xFFFF)) return -1;
    if (padding == 1 && (bits & 0xFF)) return -1;
    out[0] = static_cast<unsigned char>(bits >> 16);
    out[1] = static_cast<unsigned char>(bits >> 8);
    out[2] = static_cast<unsigned char>(bits);
    return 3 - padding;
}

std::string_view extension_of(std::string_view name) {
    auto dot = name.rfind('.');
    return dot == std::string_view::npos ? name : name.substr(dot + 1);
}

bool joined_text_equals(const std::vector<ResourceSection>& sections, std::string_view text) {
    std::size_t at = 0;
    for (std::size_t k = 0; k < sections.size(); ++k) {
        if (k > 0) {
            if (text.substr(at, 2) != "\n\n") return false;
            at += 2;
        }
        const std::string& part = sections[k].text;
        if (text.substr(at, part.size()) != part) return false;
        at += part.size();
    }
    return at == text.size();
}

// The bytes each character adds to a JSON string literal with the program's minimal escapes:
// one for the two-character escapes, five for the six-character ones.
constexpr std::array<std::uint8_t, 256> escape_table() {
    std::array<std::uint8_t, 256> table{};
    for (int c = 0; c < 0x20; ++c) table[c] = 5;
    for (unsigned char c : {'"', '\\', '\b', '\t', '\n', '\f', '\r'}) table[c] = 1;
    return table;
}
constexpr auto ESCAPE_EXTRA = escape_table();

// Bytes of a JSON string literal with the program's minimal escapes.
std::uint64_t string_measure(std::string_view text) {
    std::uint64_t size = 2 + text.size();
    for (unsigned char c : text) size += ESCAPE_EXTRA[c];
    return size;
}

}  // namespace

std::optional<std::uint64_t> strict_base64_decoded_size(std::string_view text, std::size_t keep, std::string* head) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return 0;
    const std::size_t last = text.size() - 4;
    std::uint64_t decoded = 0;
    unsigned char bytes[3];
    auto quantum = [&](std::size_t at) {
        const int count = decode_quantum(text.data() + at, at == last, bytes);
        for (int k = 0; k < count && head && decoded + k < keep; ++k) head->push_back(static_cast<char>(bytes[k]));
        decoded += static_cast<std::uint64_t>(std::max(count, 0));
        return count >= 0;
    };
    // Quanta one at a time while bytes are kept, then the middle only checked (every
    // character in the alphabet, so no padding: a character outside it makes `outside`
    // negative), then the last quantum, the only one that may be padded.
    std::size_t at = 0;
    for (; at < last && head && decoded < keep; at += 4) {
        if (!quantum(at)) return std::nullopt;
    }
    int outside = 0;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t k = at; k < last; k += 4) outside |= BASE64[in[k]] | BASE64[in[k + 1]] | BASE64[in[k + 2]] | BASE64[in[k + 3]];
    if (outside < 0) return std::nullopt;
    decoded += (last - at) / 4 * 3;
    if (!quantum(last)) return std::nullopt;
    return decoded;
}

namespace {

// Every rule but the PDF data's own; `has_data` says whether the document carries its data,
// as base64 text or as the file it is made from.
Status validate_fields(std::string_view name, std::string_view text, const std::optional<ResourceDocument>& document,
                       bool has_data) {
    const std::string extension = unicode::to_lower(extension_of(name));
    const bool pdf = document && document->format == "pdf";
    const Limits limits = pdf ? PDF_LIMITS : OTHER_LIMITS;

    if (unicode::is_blank(name)) return fail(std::string(TOO_LARGE));
    if (text.size() > limits.text_bytes || unicode::count_scalars(name) > MAX_NAME_CHARACTERS) {
        return fail(std::string(TOO_LARGE));
    }
    if (!document) {
        if (extension == "txt" || extension == "md" || extension == "markdown") return {};
        return fail(std::string(NOT_A_DOCUMENT_TYPE));
    }

    if ((document->format != "pdf" && document->format != "epub") || document->format != extension ||
        document->sections.empty() || document->sections.size() > limits.sections) {
        return fail(std::string(BAD_FORMAT));
    }
    for (const ResourceSection& section : document->sections) {
        if (unicode::count_scalars(section.title) > MAX_TITLE_CHARACTERS) return fail(std::string(BAD_FORMAT));
    }
    if (!joined_text_equals(document->sections, text)) return fail(std::string(TEXT_MISMATCH));

    if (!pdf) {
        if (has_data) return fail(std::string(EPUB_WITH_DATA));
        return {};
    }
    if (!has_data) return fail(std::string(PDF_WITHOUT_DATA));
    return {};
}

}  // namespace

Status validate_resource_document(std::string_view name, std::string_view text,
                                  const std::optional<ResourceDocument>& document) {
    TRY(validate_fields(name, text, document, document && document->data));
    if (!document || document->format != "pdf") return {};
    const std::string_view data = *document->data;
    // Valid base64 is ASCII, so counting characters is needed only past the byte limit.
    if (data.size() > MAX_PDF_BASE64_CHARACTERS && unicode::count_scalars(data) > MAX_PDF_BASE64_CHARACTERS) {
        return fail(std::string(PDF_TOO_LONG));
    }

    // The head first: quanta enough for 1,024 bytes, then the signature, then the rest counted.
    const std::size_t head_chars = std::min(data.size(), (PDF_HEAD_BYTES + 2) / 3 * 4);
    const bool head_is_all = head_chars == data.size();
    std::string head;
    std::optional<std::uint64_t> head_size;
    if (head_is_all) {
        head_size = strict_base64_decoded_size(data, PDF_HEAD_BYTES, &head);
    } else {
        // The head's last quantum is not the text's last, so it may not hold padding.
        head_size = strict_base64_decoded_size(data.substr(0, head_chars), PDF_HEAD_BYTES, &head);
        if (head_size && data[head_chars - 1] == '=') head_size.reset();
    }
    if (!head_size) return fail(std::string(PDF_INVALID));
    if (head.find("%PDF-") == std::string::npos) return fail(std::string(PDF_INVALID_OR_TOO_LARGE));
    std::uint64_t total = *head_size;
    if (!head_is_all) {
        auto rest = strict_base64_decoded_size(data.substr(head_chars));
        if (!rest) return fail(std::string(PDF_INVALID));
        total += *rest;
    }
    if (total > MAX_PDF_BYTES) return fail(std::string(PDF_INVALID_OR_TOO_LARGE));
    return {};
}

// The same rules in the same order for the base64 text the file encodes to: that text is
// always strict base64, so only its length, the signature and the decoded size can fail.
Status validate_resource_document(std::string_view name, std::string_view text,
                                  const std::optional<ResourceDocument>& document, const PdfFileData& file) {
    TRY(validate_fields(name, text, document, true));
    if (!document || document->format != "pdf") return {};
    if (base64_characters(file.size) > MAX_PDF_BASE64_CHARACTERS) return fail(std::string(PDF_TOO_LONG));
    if (file.head.substr(0, PDF_HEAD_BYTES).find("%PDF-") == std::string::npos) {
        return fail(std::string(PDF_INVALID_OR_TOO_LARGE));
    }
    if (file.size > MAX_PDF_BYTES) return fail(std::string(PDF_INVALID_OR_TOO_LARGE));
    return {};
}

std::uint64_t import_size_measure(const std::vector<TextResourceInput>& files, std::uint64_t limit,
                                  const std::vector<std::optional<std::uint64_t>>& file_sizes) {
    std::uint64_t size = 2 + (files.empty() ? 0 : files.size() - 1);  // brackets and commas
    auto over = [&] { return size > limit; };
    for (std::size_t k = 0; k < files.size(); ++k) {
        const TextResourceInput& file = files[k];
        // {"name":…,"text":…,"document":…}
        size += std::string_view(R"({"name":,"text":,"document":})").size();
        size += string_measure(file.name) + string_measure(file.text);
        if (over()) return limit + 1;
        if (!file.document) {
            size += 4;
            continue;
        }
        const ResourceDocument& document = *file.document;
        // {"format":…,"sections":[…],"data":…}
        size += std::string_view(R"({"format":,"sections":[],"data":})").size() + string_measure(document.format);
        if (!document.sections.empty()) size += document.sections.size() - 1;
        for (const ResourceSection& section : document.sections) {
            size += std::string_view(R"({"title":,"text":})").size() + string_measure(section.title) +
                    string_measure(section.text);
            if (over()) return limit + 1;
        }
        if (document.data) {
            size += string_measure(*document.data);
        } else if (k < file_sizes.size() && file_sizes[k]) {
            size += 2 + base64_characters(*file_sizes[k]);  // base64 needs no escapes
        } else {
            size += 4;
        }
        if (over()) return limit + 1;
    }
    return over() ? limit + 1 : size;
}

}  // namespace eluvora::documents
