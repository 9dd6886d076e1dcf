// The commands of the study-document library, as the dispatcher routes them.
#include "documents/routes.hpp"

#include "documents/store.hpp"
#include "host/uploads.hpp"
#include "support/base64.hpp"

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
// host issued for this command instead ("upload"): its bytes are taken from the received file,
// so the import sees the record exactly as if the page had sent them in base64. Every upload is
// taken before anything is checked, so a refused import leaves none of its files behind.
Result<std::vector<TextResourceInput>> read_import_files(CommandContext& context) {
    const json::Value* list = context.arg("files");
    auto files = TRY(context.required("files", [](const json::Value& v) {
        return json::read_list<TextResourceInput>(v, TextResourceInput::deserialize);
    }));
    std::vector<host::UploadedFile> taken;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const json::Value* upload = list->items[k].is_object() ? list->items[k].find("upload") : nullptr;
        if (!upload || upload->is_null()) continue;
        if (!upload->is_string()) return context.argument_error("files", "an upload is named by its token");
        auto& document = files[k].document;
        if (!document || document->format != "pdf" || document->data)
            return context.argument_error("files", "an upload carries the data of a PDF document without data");
        if (!context.app().uploads) return fail(std::string(host::UPLOAD_UNAVAILABLE));
        taken.push_back(TRY(context.app().uploads->take(upload->text, context.name(), context.window_label())));
        document->data = encode_base64(TRY(taken.back().read()));
    }
    return files;
}

}  // namespace

std::vector<Route> documents_routes() {
    return {
        {"import_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto files = TRY(read_import_files(context));
             return list_answer(TRY(documents::import_study_resources(context.library_path(), files)));
         }},
        {"get_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             return list_answer(TRY(documents::get_study_resources(context.library_path())));
         }},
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
