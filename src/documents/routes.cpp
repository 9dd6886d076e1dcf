// The commands of the study-document library, as the dispatcher routes them.
#include "documents/routes.hpp"

#include "documents/store.hpp"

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

}  // namespace

std::vector<Route> documents_routes() {
    return {
        {"import_study_resources", Runs::Task,
         [](CommandContext& context) -> Result<std::string> {
             auto files = TRY(context.required("files", [](const json::Value& v) {
                 return json::read_list<TextResourceInput>(v, TextResourceInput::deserialize);
             }));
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
