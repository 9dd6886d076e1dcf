// The documents the two note editors produce for every toolbar action (written by the
// interface's editor vocabulary test into tests/fixtures/notes/editor_documents.json) pass the
// check that save_note runs on a note's content.
#include "notes/document.hpp"
#include "support/json.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace eluvora::notes {
namespace {

TEST(EditorDocuments, EveryToolbarActionYieldsADocumentSaveNoteAccepts) {
    std::ifstream in(std::string(ELUVORA_SOURCE_DIR) + "/tests/fixtures/notes/editor_documents.json", std::ios::binary);
    ASSERT_TRUE(in) << "the editor documents fixture is missing";
    std::ostringstream text;
    text << in.rdbuf();
    auto parsed = json::parse(text.str());
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    ASSERT_TRUE(parsed->is_array());
    ASSERT_GE(parsed->items.size(), 40u);
    for (const json::Value& entry : parsed->items) {
        const json::Value* action = entry.find("action");
        const json::Value* document = entry.find("document");
        ASSERT_TRUE(action && document);
        auto checked = validate_note_document(*document, EmptyDocument::Refused, Vocabulary::Note);
        EXPECT_TRUE(checked.ok()) << action->text << ": " << (checked.ok() ? "" : checked.error());
    }
}

}  // namespace
}  // namespace eluvora::notes
