#include "documents/store.hpp"

#include "documents/validation.hpp"
#include "storage/database.hpp"
#include "support/base64.hpp"
#include "support/clock.hpp"
#include "support/os_error.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

namespace eluvora::documents {

namespace {

// The stored form writes "format" first, so its head answers the format without loading and
// parsing the whole document (a PDF's holds the whole file in base64).
constexpr std::string_view FORMAT_HEAD = R"({"format":")";
constexpr std::size_t HEAD_BYTES = 64;

// The format a stored form's head names: a plain string (no escapes) closed within the head.
std::optional<std::string> format_in_head(std::string_view head) {
    if (!head.starts_with(FORMAT_HEAD)) return std::nullopt;
    head.remove_prefix(FORMAT_HEAD.size());
    for (std::size_t k = 0; k < head.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(head[k]);
        if (c == '"') return std::string(head.substr(0, k));
        if (c == '\\' || c < 0x20) return std::nullopt;
    }
    return std::nullopt;
}

// The listed format of one row: "text" without a document, else its "format" as SQLite's JSON
// functions read it; those are asked only when the head is not the stored form's.
Result<std::string> listed_format(sqlite::Database& db, sqlite::Statement& by_json, std::int64_t id) {
    if (auto head = db.read_value_head("study_resources", "document", id, HEAD_BYTES)) {
        if (auto format = format_in_head(*head)) return *format;
    }
    TRY(by_json.reset());
    by_json.bind(1, id);
    if (!TRY(by_json.step())) return fail(std::string(RESOURCE_GONE));
    return by_json.column_text(0);
}

}  // namespace

Result<std::vector<StudyResource>> list_study_resources(sqlite::Database& db) {
    // typeof() tells a NULL document from a stored one without reading the value.
    auto statement = TRY(db.prepare(
        "SELECT id, name, created_at, typeof(document) FROM study_resources ORDER BY created_at DESC, id DESC"));
    auto by_json = TRY(db.prepare(
        "SELECT COALESCE(json_extract(document,'$.format'),'text') FROM study_resources WHERE id=?1"));
    std::vector<StudyResource> resources;
    while (TRY(statement.step())) {
        StudyResource resource;
        resource.id = statement.column_int64(0);
        resource.name = statement.column_text(1);
        resource.created_at = statement.column_int64(2);
        resource.format = statement.column_text_view(3) == "null" ? std::string("text") : TRY(listed_format(db, by_json, resource.id));
        resources.push_back(std::move(resource));
    }
    return resources;
}

namespace {

constexpr std::string_view INSERT_RESOURCE =
    "INSERT INTO study_resources(name, text, created_at,document) VALUES (?1, ?2, ?3,?4)";
constexpr std::string_view FILE_SHORTER = "The uploaded file is shorter than it was.";
// A PDF in a file is read and encoded this much at a time: a whole number of base64 quanta.
constexpr std::size_t FILE_BLOCK = std::size_t{3} << 20;

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

Result<File> open_file(const PdfFile& pdf) {
    File file(std::fopen(pdf.path.c_str(), "rb"), &std::fclose);
    if (!file) return fail(os_error_text(errno));
    return file;
}

Status read_exactly(std::FILE* file, char* out, std::size_t want) {
    if (std::fread(out, 1, want, file) == want) return {};
    const int error = std::ferror(file) ? errno : 0;
    return fail(error ? os_error_text(error) : std::string(FILE_SHORTER));
}

// The first bytes the PDF check looks at.
Result<std::string> read_head(const PdfFile& pdf) {
    File file = TRY(open_file(pdf));
    std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(pdf.size, PDF_HEAD_BYTES)), '\0');
    TRY(read_exactly(file.get(), head.data(), head.size()));
    return head;
}

// The file's base64 one block at a time: `take(block, offset of the block in the whole text)`.
template <typename Take>
Status each_base64_block(const PdfFile& pdf, Take&& take) {
    File file = TRY(open_file(pdf));
    std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(FILE_BLOCK, pdf.size)), '\0');
    std::string encoded;
    encoded.reserve(static_cast<std::size_t>(base64_characters(block.size())));
    std::uint64_t at = 0;
    for (std::uint64_t left = pdf.size; left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), left));
        TRY(read_exactly(file.get(), block.data(), want));
        encoded.clear();
        append_base64(encoded, std::string_view(block.data(), want));
        TRY(take(std::string_view(encoded), at));
        at += encoded.size();
        left -= want;
    }
    return {};
}

// The duplicate check of a PDF ("a stored PDF of the same name with the same data") for data
// that is a file's base64: each candidate's data is compared with the file's base64 as it is
// made, rather than bound whole.
Result<bool> pdf_file_stored(sqlite::Database& db, std::string_view name, const PdfFile& pdf) {
    auto same_name = TRY(db.prepare(
        "SELECT json_extract(document, '$.data') FROM study_resources WHERE name=?1 "
        "AND json_extract(document, '$.format')='pdf'"));
    same_name.bind_unowned(1, name);
    const std::uint64_t characters = base64_characters(pdf.size);
    while (TRY(same_name.step())) {
        // Only text can equal the data's text.
        auto text = same_name.text_view(0);
        if (!text.ok()) continue;
        const std::string_view data = *text;
        if (data.size() != characters) continue;
        bool equal = true;
        TRY(each_base64_block(pdf, [&](std::string_view block, std::uint64_t at) -> Status {
            equal = equal && data.substr(static_cast<std::size_t>(at), block.size()) == block;
            return {};
        }));
        if (equal) return true;
    }
    return false;
}

// Text of zero bytes that costs no memory: the pages of an anonymous mapping that are only read
// are all the system's one zero page.
class ZeroText {
public:
    static Result<ZeroText> make(std::size_t size) {
        void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (pages == MAP_FAILED) return fail(os_error_text(errno));
        return ZeroText(pages, size);
    }
    ZeroText(ZeroText&& other) noexcept : m_pages(std::exchange(other.m_pages, nullptr)), m_size(other.m_size) {}
    ZeroText(const ZeroText&) = delete;
    ZeroText& operator=(const ZeroText&) = delete;
    ZeroText& operator=(ZeroText&&) = delete;
    ~ZeroText() {
        if (m_pages) ::munmap(m_pages, m_size);
    }
    std::string_view view() const { return {static_cast<const char*>(m_pages), m_size}; }

private:
    ZeroText(void* pages, std::size_t size) : m_pages(pages), m_size(size) {}
    void* m_pages;
    std::size_t m_size;
};

// Inserts the row of a PDF whose data is the file's base64. The row goes in with a document of
// the stored form's length in zero bytes (SQLite copies a bound text once, into the record it
// writes), then the stored form is written over them through the incremental blob interface:
// its opening, the base64 a block at a time as the file is read, and its close. The value is
// text from the start, so the row is the one the same document sent as text would give.
Status insert_pdf_file(sqlite::Database& db, const TextResourceInput& file, const PdfFile& pdf, Milliseconds created_at) {
    const std::string around = stored_document_text({file.document->format, file.document->sections, std::string()});
    constexpr std::string_view CLOSE = "\"}";  // the stored form ends with its data: ..."data":""}
    const std::string_view opening = std::string_view(around).substr(0, around.size() - CLOSE.size());
    const std::uint64_t total = opening.size() + base64_characters(pdf.size) + CLOSE.size();
    if (total > static_cast<std::uint64_t>(INT_MAX)) return fail(std::string(IMPORT_TOO_LARGE));
    {
        const ZeroText zeros = TRY(ZeroText::make(static_cast<std::size_t>(total)));
        // Its own statement, finalized at once, so that its copy of the record goes with it.
        auto insert = TRY(db.prepare(INSERT_RESOURCE));
        insert.bind_unowned(1, file.name).bind_unowned(2, file.text).bind(3, created_at).bind_unowned(4, zeros.view());
        TRY(insert.run());
    }
    auto value = TRY(db.write_value("study_resources", "document", db.last_insert_rowid()));
    TRY(value.write(opening, 0));
    TRY(each_base64_block(pdf, [&](std::string_view block, std::uint64_t at) { return value.write(block, opening.size() + at); }));
    TRY(value.write(CLOSE, total - CLOSE.size()));
    TRY(value.close());
    return {};
}

// SQLite reads the name, text, data and stored form where they lie (no bound copies), and a
// PDF's data is dropped once its stored form holds it, so that a large file is held once
// while SQLite writes it. Every statement is reset right after its use, which also lets go
// of what it was bound to.
Status store_files(sqlite::Database& db, std::vector<TextResourceInput>& files,
                   const std::vector<std::optional<PdfFile>>& pdf_files, const std::vector<bool>& in_file) {
    const Milliseconds created_at = TRY(current_time_millis());
    std::optional<std::string> document_text;  // outlives the statements bound to it
    auto same_pdf = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND json_extract(document, '$.format')='pdf' "
        "AND json_extract(document, '$.data')=?2)"));
    auto same_file = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND text=?2 AND document IS ?3)"));
    auto insert = TRY(db.prepare(INSERT_RESOURCE));
    auto bind_document = [&](sqlite::Statement& statement, int index) -> sqlite::Statement& {
        return document_text ? statement.bind_unowned(index, *document_text) : statement.bind_null(index);
    };
    for (std::size_t k = 0; k < files.size(); ++k) {
        TextResourceInput& file = files[k];
        if (in_file[k]) {
            // The check of a same name, text and stored form is not run: a stored form equal to
            // this one is a PDF of the same name and data, which the check above already found.
            if (TRY(pdf_file_stored(db, file.name, *pdf_files[k]))) continue;
            TRY(insert_pdf_file(db, file, *pdf_files[k], created_at));
            continue;
        }
        if (file.document && file.document->format == "pdf") {
            same_pdf.bind_unowned(1, file.name).bind_unowned(2, *file.document->data);
            const bool stored = TRY(same_pdf.step()) && same_pdf.column_int64(0) != 0;
            TRY(same_pdf.reset());
            if (stored) continue;
        }
        document_text.reset();
        if (file.document) {
            document_text = stored_document_text(*file.document);
            file.document->data.reset();
        }
        bind_document(same_file.bind_unowned(1, file.name).bind_unowned(2, file.text), 3);
        const bool stored = TRY(same_file.step()) && same_file.column_int64(0) != 0;
        TRY(same_file.reset());
        if (stored) continue;
        bind_document(insert.bind_unowned(1, file.name).bind_unowned(2, file.text).bind(3, created_at), 4);
        TRY(insert.run());
        TRY(insert.reset());
    }
    return {};
}

}  // namespace

Result<std::vector<StudyResource>> import_study_resources(const std::string& library_path,
                                                          std::vector<TextResourceInput> files) {
    return import_study_resources(library_path, std::move(files), {});
}

Result<std::vector<StudyResource>> import_study_resources(const std::string& library_path,
                                                          std::vector<TextResourceInput> files,
                                                          const std::vector<std::optional<PdfFile>>& pdf_files) {
    auto db = TRY(library::open_library_for_command(library_path));
    // A file stands in only for the missing data of a PDF.
    auto in_file = [&](std::size_t k) {
        const auto& document = files[k].document;
        return k < pdf_files.size() && pdf_files[k] && document && document->format == "pdf" && !document->data;
    };
    std::vector<std::optional<std::uint64_t>> file_sizes(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) {
        if (in_file(k)) file_sizes[k] = pdf_files[k]->size;
    }
    if (files.empty() || files.size() > MAX_IMPORT_FILES ||
        import_size_measure(files, MAX_IMPORT_BYTES, file_sizes) > MAX_IMPORT_BYTES) {
        return fail(std::string(IMPORT_TOO_LARGE));
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        const TextResourceInput& file = files[k];
        if (in_file(k)) {
            TRY(validate_resource_document(file.name, file.text, file.document,
                                           PdfFileData{pdf_files[k]->size, TRY(read_head(*pdf_files[k]))}));
        } else {
            TRY(validate_resource_document(file.name, file.text, file.document));
        }
    }

    TRY(db.exec("BEGIN DEFERRED"));
    std::vector<bool> stored_from_file(files.size());
    for (std::size_t k = 0; k < files.size(); ++k) stored_from_file[k] = in_file(k);
    Status stored = store_files(db, files, pdf_files, stored_from_file);
    if (!stored.ok()) {
        db.rollback();
        return std::move(stored).take_error();
    }
    Status committed = db.exec("COMMIT");
    if (!committed.ok()) {
        db.rollback();
        return std::move(committed).take_error();
    }
    return list_study_resources(db);
}

Result<std::vector<StudyResource>> get_study_resources(const std::string& library_path) {
    auto db = TRY(library::open_library_for_command(library_path));
    return list_study_resources(db);
}

Result<StudyResource> get_study_resource(const std::string& library_path, std::int64_t id) {
    auto db = TRY(library::open_library_for_command(library_path));
    auto statement = TRY(db.prepare(
        "SELECT id, name, created_at, text, COALESCE(json_extract(document,'$.format'),'text'), document "
        "FROM study_resources WHERE id=?1"));
    statement.bind(1, id);
    if (!TRY(statement.step())) return fail(std::string(RESOURCE_GONE));
    StudyResource resource;
    resource.id = statement.column_int64(0);
    resource.name = statement.column_text(1);
    resource.created_at = statement.column_int64(2);
    resource.text = statement.column_text(3);
    resource.format = statement.column_text(4);
    if (!statement.is_null(5)) resource.document = TRY(parse_resource_document(statement.column_text_view(5)));
    return resource;
}

Status delete_study_resource(const std::string& library_path, std::int64_t id) {
    auto db = TRY(library::open_library_for_command(library_path));
    auto statement = TRY(db.prepare("DELETE FROM study_resources WHERE id=?1"));
    statement.bind(1, id);
    return statement.run();
}

}  // namespace eluvora::documents
