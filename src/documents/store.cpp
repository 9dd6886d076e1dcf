#include "documents/store.hpp"

#include "documents/validation.hpp"
#include "storage/database.hpp"
#include "support/clock.hpp"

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

// SQLite reads the name, text, data and stored form where they lie (no bound copies), and a
// PDF's data is dropped once its stored form holds it, so that a large file is held once
// while SQLite writes it. Every statement is reset right after its use, which also lets go
// of what it was bound to.
Status store_files(sqlite::Database& db, std::vector<TextResourceInput>& files) {
    const Milliseconds created_at = TRY(current_time_millis());
    std::optional<std::string> document_text;  // outlives the statements bound to it
    auto same_pdf = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND json_extract(document, '$.format')='pdf' "
        "AND json_extract(document, '$.data')=?2)"));
    auto same_file = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND text=?2 AND document IS ?3)"));
    auto insert = TRY(db.prepare("INSERT INTO study_resources(name, text, created_at,document) VALUES (?1, ?2, ?3,?4)"));
    auto bind_document = [&](sqlite::Statement& statement, int index) -> sqlite::Statement& {
        return document_text ? statement.bind_unowned(index, *document_text) : statement.bind_null(index);
    };
    for (TextResourceInput& file : files) {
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
    auto db = TRY(library::open_library_for_command(library_path));
    if (files.empty() || files.size() > MAX_IMPORT_FILES || import_size_measure(files) > MAX_IMPORT_BYTES) {
        return fail(std::string(IMPORT_TOO_LARGE));
    }
    for (const TextResourceInput& file : files) TRY(validate_resource_document(file.name, file.text, file.document));

    TRY(db.exec("BEGIN DEFERRED"));
    Status stored = store_files(db, files);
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
