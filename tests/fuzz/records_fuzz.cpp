// The strict JSON reader and the record readers of command arguments and stored records: the
// input's first byte picks the reader, the rest is its JSON (structured or as it is). Reader 0
// is the JSON reader itself, both ways with repeats, and the host's reading of a command's
// arguments. A study document's record is checked as import_study_resources checks it.
#include "catalogs/catalog.hpp"
#include "commentaries/records.hpp"
#include "documents/records.hpp"
#include "documents/validation.hpp"
#include "fuzz_input.hpp"
#include "host/hooks.hpp"
#include "library/search.hpp"
#include "media/media.hpp"
#include "media/media_commands.hpp"
#include "notes/save_note_request.hpp"
#include "personal/records.hpp"
#include "storage/records.hpp"
#include "storage/saved_passage.hpp"
#include "study/passage.hpp"
#include "study/records.hpp"
#include "support/json.hpp"
#include "translations/install.hpp"
#include "translations/removed_study.hpp"

using namespace eluvora;

namespace {

// Each instance is a plain function matching Reader, so a type with a static deserialize needs no
// lambda. The result is dropped: these entries look for crashes, not wrong values.
template <typename T>
void read_as(const json::Value& value) {
    (void)T::deserialize(value);
}

using Reader = void (*)(const json::Value&);

// An entry's position decides which first bytes reach it, so reordering, adding or removing
// entries makes saved inputs exercise other readers. Lambdas here must capture nothing, or they
// would not convert to the function pointer.
constexpr Reader READERS[] = {
    [](const json::Value& v) { (void)scripture::read_import_request(v); },
    [](const json::Value& v) { (void)scripture::read_translation_metadata(v); },
    read_as<library::ReadingPosition>,
    read_as<library::Chapter>,
    [](const json::Value& v) { (void)library::ContentNode::deserialize(v); },
    read_as<notes::SaveNoteRequest>,
    read_as<library::SearchOptions>,
    read_as<scripture::MediaInput>,
    read_as<scripture::MediaItem>,
    [](const json::Value& v) { (void)scripture::AudioVerseTiming::deserialize(v); },
    read_as<personal::SavedPassage>,
    [](const json::Value& v) { (void)personal::read_optional_passage(v); },
    read_as<personal::ReadingPlan>,
    read_as<personal::PassageBookmark>,
    read_as<personal::SermonProject>,
    read_as<personal::PersonalItem>,
    read_as<personal::PersonalLibrary>,
    read_as<personal::DailyProgress>,
    read_as<scripture::CatalogBible>,
    [](const json::Value& v) { (void)scripture::read_catalog_bibles(v); },
    read_as<commentaries::CommentaryEntry>,
    read_as<study::StrongEntry>,
    read_as<study::TaggedVerse>,
    read_as<study::CrossReference>,
    read_as<study::LexiconSense>,
    [](const json::Value& v) { (void)scripture::read_removed_study(v); },
    [](const json::Value& v) { (void)documents::read_resource_document(v); },
    [](const json::Value& v) {
        // Validation takes the fields of the input just read, so it can run only after the read
        // succeeds.
        auto input = documents::TextResourceInput::deserialize(v);
        if (input.ok()) (void)documents::validate_resource_document(input->name, input->text, input->document);
    },
};

void read_json(const std::string& text) {
    auto kept = json::parse(text, json::Repeats::Keep);
    auto last = json::parse(text, json::Repeats::LastWins);
    // This agreement is what lets the block below dereference last after testing only kept.
    if (kept.ok() != last.ok()) fuzz::property_failed("both ways of reading repeats take the same texts", text);
    if (kept.ok()) {
        // Reduces kept in place, so it must come before the comparison: {"a":1,"a":2} is first
        // held with both members and must then equal the LastWins tree.
        json::keep_last_of_repeats(*kept);
        if (!(*kept == *last)) fuzz::property_failed("keep_last_of_repeats gives what LastWins reads", text);
        json::make_canonical(*kept);
        json::forget_positions(*kept);
    }
    (void)host::parse_command_arguments(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The selector byte is left out, so json_input takes the second byte as its first; a one-byte
    // input gives it no bytes at all.
    const std::string text = fuzz::json_input(data + 1, size - 1, fuzz::keywords(ELUVORA_FUZZ_DICTIONARY));
    // The extra slot is for reader 0, which shifts the table by one. With 28 entries the modulus
    // is 29: byte 29 gives 0 and runs read_json, while byte 30 gives 1 and runs READERS[0].
    const std::size_t choice = data[0] % (std::size(READERS) + 1);
    if (choice == 0) {
        read_json(text);
        return 0;
    }
    const Reader reader = READERS[choice - 1];
    // The record readers take a parsed value, so text that is not JSON ends here without reaching
    // one.
    auto value = json::parse(text);
    if (value.ok()) reader(*value);
    return 0;
}
