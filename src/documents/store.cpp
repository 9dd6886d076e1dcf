#include "documents/store.hpp"

#include "documents/validation.hpp"
#include "storage/database.hpp"
#include "support/clock.hpp"

namespace eluvora::documents {

Result<std::vector<StudyResource>> list_study_resources(sqlite::Database& db) {
    auto statement = TRY(db.prepare(
        "SELECT id, name, created_at, COALESCE(json_extract(document,'$.format'),'text') FROM study_resources "
        "ORDER BY created_at DESC, id DESC"));
    std::vector<StudyResource> resources;
    while (TRY(statement.step())) {
        StudyResource resource;
        resource.id = statement.column_int64(0);
        resource.name = statement.column_text(1);
        resource.created_at = statement.column_int64(2);
        resource.format = statement.column_text(3);
        resources.push_back(std::move(resource));
    }
    return resources;
}

namespace {

Status store_files(sqlite::Database& db, const std::vector<TextResourceInput>& files) {
    const Milliseconds created_at = TRY(current_time_millis());
    auto same_pdf = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND json_extract(document, '$.format')='pdf' "
        "AND json_extract(document, '$.data')=?2)"));
    auto same_file = TRY(db.prepare(
        "SELECT EXISTS(SELECT 1 FROM study_resources WHERE name=?1 AND text=?2 AND document IS ?3)"));
    auto insert = TRY(db.prepare("INSERT INTO study_resources(name, text, created_at,document) VALUES (?1, ?2, ?3,?4)"));
    for (const TextResourceInput& file : files) {
        if (file.document && file.document->format == "pdf") {
            TRY(same_pdf.reset());
            same_pdf.bind(1, file.name).bind(2, *file.document->data);
            if (TRY(same_pdf.step()) && same_pdf.column_int64(0) != 0) continue;
        }
        std::optional<std::string> document_text;
        if (file.document) document_text = stored_document_text(*file.document);
        TRY(same_file.reset());
        same_file.bind(1, file.name).bind(2, file.text).bind(3, document_text);
        if (TRY(same_file.step()) && same_file.column_int64(0) != 0) continue;
        TRY(insert.reset());
        insert.bind(1, file.name).bind(2, file.text).bind(3, created_at).bind(4, document_text);
        TRY(insert.run());
    }
    return {};
}

}  // namespace

Result<std::vector<StudyResource>> import_study_resources(const std::string& library_path,
                                                          const std::vector<TextResourceInput>& files) {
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
