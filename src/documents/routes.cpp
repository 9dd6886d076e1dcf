// The commands of the study-document library, as the dispatcher routes them.
#include "documents/routes.hpp"

#include "documents/store.hpp"
#include "host/uploads.hpp"

#include <optional>

namespace eluvora::commands {
namespace {

using documents::StudyResource;
using documents::TextResourceInput;

std::string list_answer(const std::vector<StudyResource>& resources) {
    json::Writer out;
    out.begin_array();
    for (const StudyResource& resource : resources) resource.serialize(out);
    out.end_array();
    return out.take();
}

// The files of an import. A PDF may come without its data and with the token of an upload the
// host issued for this command instead ("upload"): its data is then the received file's
// base64, which the import writes into the row as it reads the file, so the record is exactly
// the one the page would have sent in base64. Every upload is taken before anything is
// checked, so a refused import leaves none of its files behind.
struct ImportFiles {
    std::vector<TextResourceInput> files;
    std::vector<std::optional<host::UploadedFile>> uploads;  // removed when the import is done

    std::vector<std::optional<documents::PdfFile>> pdf_files() const {
        std::vector<std::optional<documents::PdfFile>> out;
        for (const auto& upload : uploads) {
            out.push_back(upload ? std::optional(documents::PdfFile{upload->path(), upload->size()}) : std::nullopt);
        }
        return out;
    }
};

Result<ImportFiles> read_import_files(CommandContext& context) {
    const json::Value* list = context.arg("files");
    ImportFiles read;
    read.files = TRY(context.required("files", [](const json::Value& v) {
        return json::read_list<TextResourceInput>(v, TextResourceInput::deserialize);
    }));
    read.uploads.resize(read.files.size());
    for (std::size_t k = 0; k < read.files.size(); ++k) {
        const json::Value* upload = list->items[k].is_object() ? list->items[k].find("upload") : nullptr;
        if (!upload || upload->is_null()) continue;
        if (!upload->is_string()) return context.argument_error("files", "an upload is named by its token");
        const auto& document = read.files[k].document;
        if (!document || document->format != "pdf" || document->data)
            return context.argument_error("files", "an upload carries the data of a PDF document without data");
        if (!context.app().uploads) return fail(std::string(host::UPLOAD_UNAVAILABLE));
        read.uploads[k].emplace(TRY(context.app().uploads->take(upload->text, context.name(), context.window_label())));
    }
    return read;
}

}  // namespace

std::vector<Route> documents_routes() {
    return {
        {"import_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto read = TRY(read_import_files(context));
             const auto pdf_files = read.pdf_files();
             return list_answer(
                 TRY(documents::import_study_resources(context.library_path(), std::move(read.files), pdf_files)));
         }},
        {"get_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return list_answer(TRY(documents::get_study_resources(context.library_path())));
         },
         Access::Reads},
        {"get_study_resource", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             auto resource = TRY(documents::get_study_resource(context.library_path(), id));
             json::Writer out;
             resource.serialize(out);
             return out.take();
         }},
        {"delete_study_resource", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto id = TRY(context.required("id", json::read_i64));
             return null_answer(documents::delete_study_resource(context.library_path(), id));
         }},
    };
}

}  // namespace eluvora::commands
