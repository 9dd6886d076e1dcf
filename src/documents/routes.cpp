// The commands of the study-document library, as the dispatcher routes them.
#include "documents/routes.hpp"

#include "documents/store.hpp"
#include "host/uploads.hpp"
#include "support/base64.hpp"
#include "support/os_error.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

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

// A received file in base64, read a block at a time into text reserved once, so that the file
// is never held whole beside its base64 form. The block is a whole number of base64 quanta.
Result<std::string> upload_in_base64(const host::UploadedFile& upload) {
    constexpr std::size_t BLOCK = std::size_t{3} << 20;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(upload.path().c_str(), "rb"), &std::fclose);
    if (!file) return fail(os_error_text(errno));
    std::string encoded;
    encoded.reserve((upload.size() + 2) / 3 * 4);
    std::string block(static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, upload.size())), '\0');
    for (std::uint64_t left = upload.size(); left > 0;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), left));
        if (std::fread(block.data(), 1, want, file.get()) != want) {
            const int error = std::ferror(file.get()) ? errno : 0;
            return fail(error ? os_error_text(error) : std::string("The uploaded file is shorter than it was."));
        }
        append_base64(encoded, std::string_view(block.data(), want));
        left -= want;
    }
    return encoded;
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
        document->data = TRY(upload_in_base64(taken.back()));
    }
    return files;
}

}  // namespace

std::vector<Route> documents_routes() {
    return {
        {"import_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto files = TRY(read_import_files(context));
             return list_answer(TRY(documents::import_study_resources(context.library_path(), std::move(files))));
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
