// libzip behind the small interface of zip.hpp. Archives are opened read-only; memory archives
// use a buffer source that does not copy or free the caller's bytes.
#include "support/zip.hpp"

#include <zip.h>

#include <algorithm>
#include <utility>

namespace eluvora::zip {

namespace {

// Turns a libzip error into this reader's own wording. The ZIP error code picks the prefix:
// unsupported compression, encryption, a missing password or an unsupported operation reads as
// "unsupported", and every other code as "invalid". The reason text is copied into a string, so
// the result stays usable after the caller finalises the error.
Error describe(zip_error_t* error) {
    const int code = zip_error_code_zip(error);
    std::string reason = zip_error_strerror(error);
    const bool unsupported = code == ZIP_ER_COMPNOTSUPP || code == ZIP_ER_ENCRNOTSUPP ||
                             code == ZIP_ER_NOPASSWD || code == ZIP_ER_OPNOTSUPP;
    return fail((unsupported ? "unsupported Zip archive: " : "invalid Zip archive: ") + reason);
}

// For failures known only by a number, as from zip_open. The temporary error object is finalised
// only after describe has copied its text.
Error describe_code(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error result = describe(&error);
    zip_error_fini(&error);
    return result;
}

}  // namespace

bool Entry::is_symbolic_link() const {
    if (host_system != HOST_UNIX) return false;
    // The high 16 bits hold the Unix mode. For attributes 0xA1FF0000 the shift gives 0120777, and
    // masking with 0170000 leaves 0120000, the symbolic link type.
    const std::uint32_t mode = external_attributes >> 16;
    return (mode & 0170000u) == 0120000u;
}

bool Entry::is_directory() const { return !name.empty() && name.back() == '/'; }

// The source is left with a null handle, so its destructor closes nothing and the file is closed
// exactly once.
EntryReader::EntryReader(EntryReader&& other) noexcept : m_file(std::exchange(other.m_file, nullptr)) {}

EntryReader& EntryReader::operator=(EntryReader&& other) noexcept {
    if (this != &other) {
        if (m_file) zip_fclose(m_file);
        m_file = std::exchange(other.m_file, nullptr);
    }
    return *this;
}

EntryReader::~EntryReader() {
    if (m_file) zip_fclose(m_file);
}

Result<std::size_t> EntryReader::read(char* buffer, std::size_t capacity) {
    const zip_int64_t n = zip_fread(m_file, buffer, capacity);
    if (n < 0) return describe(zip_file_get_error(m_file));
    return static_cast<std::size_t>(n);
}

Result<std::string> EntryReader::read_at_most(std::uint64_t max_bytes) {
    std::string bytes;
    // One byte past the limit reveals an oversized entry. With max_bytes 100 the bound is 101: a
    // 100-byte entry leaves room for one more read, which returns 0 and so reaches the end, while
    // a longer one stops at 101 bytes.
    const std::uint64_t bound = max_bytes + 1;
    constexpr std::size_t block = 64 * 1024;
    while (bytes.size() < bound) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block, bound - bytes.size()));
        const std::size_t old = bytes.size();
        bytes.resize(old + want);
        auto n = read(bytes.data() + old, want);
        if (!n.ok()) return std::move(n).take_error();
        // A read may deliver less than was asked for, so the unused tail is cut before the size is
        // tested again.
        bytes.resize(old + *n);
        if (*n == 0) return bytes;
    }
    return bytes;
}

Result<Archive> Archive::open_memory(std::string_view bytes) {
    // libzip opens zero bytes as an empty archive; an archive has at least its end record.
    if (bytes.empty()) return describe_code(ZIP_ER_NOZIP);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        Error result = describe(&error);
        zip_error_fini(&error);
        return result;
    }
    ::zip* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        // A failed open leaves the source with the caller; a successful one hands it to the
        // archive, which then frees it.
        zip_source_free(source);
        Error result = describe(&error);
        zip_error_fini(&error);
        return result;
    }
    zip_error_fini(&error);
    return Archive(archive);
}

Result<Archive> Archive::open_file(const std::string& path) {
    int code = 0;
    ::zip* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) return describe_code(code);
    return Archive(archive);
}

Archive::Archive(Archive&& other) noexcept : m_archive(std::exchange(other.m_archive, nullptr)) {}

Archive& Archive::operator=(Archive&& other) noexcept {
    if (this != &other) {
        // Discarding closes the archive without writing anything back, which suits a read-only
        // one.
        if (m_archive) zip_discard(m_archive);
        m_archive = std::exchange(other.m_archive, nullptr);
    }
    return *this;
}

Archive::~Archive() {
    if (m_archive) zip_discard(m_archive);
}

std::uint64_t Archive::entry_count() const {
    const zip_int64_t n = zip_get_num_entries(m_archive, 0);
    return n < 0 ? 0 : static_cast<std::uint64_t>(n);
}

Result<Entry> Archive::entry(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_archive, index, ZIP_FL_ENC_RAW, &stat) != 0) return describe(zip_get_error(m_archive));
    Entry entry;
    entry.index = index;
    // libzip flags the fields it could fill in; the others keep the defaults of Entry.
    if (stat.valid & ZIP_STAT_NAME) entry.name = stat.name;
    if (stat.valid & ZIP_STAT_SIZE) entry.size = stat.size;
    if (stat.valid & ZIP_STAT_COMP_SIZE) entry.compressed_size = stat.comp_size;
    if (stat.valid & ZIP_STAT_COMP_METHOD) entry.compression_method = stat.comp_method;
    if (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
    zip_uint8_t host = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(m_archive, index, 0, &host, &attributes) != 0)
        return describe(zip_get_error(m_archive));
    entry.host_system = host;
    entry.external_attributes = attributes;
    return entry;
}

std::optional<std::uint64_t> Archive::find(std::string_view name) const {
    // zip_name_locate wants a C string; a name holding NUL can match no stored name.
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    // The view need not end in NUL, so it is copied. The raw flag compares stored bytes, matching
    // the names that entry() returns.
    const std::string key(name);
    const zip_int64_t index = zip_name_locate(m_archive, key.c_str(), ZIP_FL_ENC_RAW);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

Result<EntryReader> Archive::open(std::uint64_t index) const {
    zip_file_t* file = zip_fopen_index(m_archive, index, 0);
    if (!file) return describe(zip_get_error(m_archive));
    return EntryReader(file);
}

bool is_unsafe_entry_name(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return true;
    if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return true;
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return true;
    // Depth counts the folders below the extraction root. "a/../b" goes 1, 0, 1 and passes;
    // "a/../../b" goes 1, 0, -1 and is rejected at once, since a later part must not make up for
    // the climb.
    long depth = 0;
    std::size_t start = 0;
    // Equality is allowed so that an empty last part, as in "a/", is still visited; start then
    // moves past the size and the loop ends.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace eluvora::zip
