// The audio edition catalog and the audio network.
#include "media/audio_catalog.hpp"

#include "build_settings.hpp"
#include "support/fatal.hpp"
#include "support/json.hpp"

#include <mutex>

namespace eluvora::scripture {
namespace {

// Builds the list of audio editions by writing the built-in ones as JSON text, reading that text
// back through a strict reader and joining the result with the editions of a content catalog. The
// reader goes through this shape, so a field added to AudioEdition needs its key here, in the
// writer and in the reader. Lookups by id either rebuild the joined list or walk the content
// catalog directly and give pointers into it. The network in use sits in one slot behind a mutex,
// and callers get copies of it.
const json::RecordShape AUDIO_EDITION_SHAPE{
    "AudioEdition", {"id", "abbreviation", "language", "narrator", "timing", "directory", "attribution"},
    json::UnknownKeys::Skip, 0};

// Kept inside a function so that it is built on first use, before any caller can lock it, whatever
// the start-up order of other files. Hold it for every touch of network_slot().
std::mutex& network_lock() {
    static std::mutex lock;
    return lock;
}

std::unique_ptr<AudioNetwork>& network_slot() {
    static std::unique_ptr<AudioNetwork> slot;
    return slot;
}

// Writes one key and value pair. Pass last for the final pair of an object, since a comma before
// the closing brace is not valid JSON.
void put(std::string& out, std::string_view key, std::string_view value, bool last = false) {
    json::write_string(out, key);
    out += ':';
    json::write_string(out, value);
    if (!last) out += ',';
}

// Writes nine keys, while AUDIO_EDITION_SHAPE names seven: translation and licenseUrl are in the
// text but are skipped when it is read back.
void put_edition(std::string& out, std::string_view id, std::string_view abbreviation, std::string_view translation,
                 std::string_view language, std::string_view narrator, std::string_view timing,
                 std::string_view directory, std::string_view license_url, const std::string& attribution) {
    out += '{';
    put(out, "id", id);
    put(out, "abbreviation", abbreviation);
    put(out, "translation", translation);
    put(out, "language", language);
    put(out, "narrator", narrator);
    put(out, "timing", timing);
    put(out, "directory", directory);
    put(out, "licenseUrl", license_url);
    put(out, "attribution", attribution, true);
    out += '}';
}

}  // namespace

AudioNetwork AudioNetwork::program() {
    // The deleter does nothing because the engine is handed out by reference and is not owned
    // here. The shared_ptr only gives it the type that AudioNetwork carries, so dropping the last
    // copy must not delete it.
    static const std::shared_ptr<const ::eluvora::downloads::DownloadEngine> engine(&::eluvora::downloads::program_download_engine(),
                                                                         [](const ::eluvora::downloads::DownloadEngine*) {});
    return {engine, build_settings::AUDIO_TIMING_HOST, build_settings::AUDIO_FILE_HOST,
            ::eluvora::downloads::app_resource_base_text()};
}

AudioNetwork audio_network() {
    std::lock_guard guard(network_lock());
    // Returns a copy made under the lock, so a later use_audio_network cannot change or free what
    // a running command already holds.
    if (network_slot()) return *network_slot();
    return AudioNetwork::program();
}

void use_audio_network(AudioNetwork network) {
    std::lock_guard guard(network_lock());
    network_slot() = std::make_unique<AudioNetwork>(std::move(network));
}

std::string wordproject_credit() {
    return std::string("Amharic Bible audio from WordProject. https://") + build_settings::WORDPROJECT_SITE_HOST +
           "/bibles/audio/17_amharic/index.htm";
}

std::string builtin_audio_editions_text() {
    const std::string files = std::string("https://") + build_settings::AUDIO_FILE_HOST + "/";
    const std::string bsb_page = "https://berean.bible/";
    const std::string wordproject = std::string("https://") + build_settings::WORDPROJECT_SITE_HOST;
    // The narrator is the only part that differs between the three attributions. The lambda refers
    // to locals of this function, so it must not outlive the call.
    auto bsb = [&](std::string_view narrator) {
        return "Berean Standard Bible narrated by " + std::string(narrator) +
               ". The audio is dedicated to the public domain (CC0 1.0), as stated on the Berean Standard Bible's "
               "audio page, " + bsb_page + ". Recording hosted by " + files + ".";
    };
    const std::string kjv_terms = files + "terms";
    const std::string kjv =
        "King James Version narrated by Elwyth. The publisher-provided downloadable recording from the audio page " +
        files + "audio/kjv/, used under the audio site's terms, " + kjv_terms +
        ". KJV text is public domain in most countries; UK printing rights are reserved to the Crown.";
    // The array is joined by hand: one comma between neighbouring editions and none after the
    // last. The order here is the order in which audio_edition_catalog lists them.
    std::string out = "[";
    put_edition(out, "bsb-tarvell", "BSB", "Berean Standard Bible", "en", "Tarvell", "tarvell", "tarvell", bsb_page,
                bsb("Tarvell"));
    out += ',';
    put_edition(out, "bsb-quillam", "BSB", "Berean Standard Bible", "en", "Quillam", "quillam", "quillam", bsb_page,
                bsb("Quillam"));
    out += ',';
    put_edition(out, "bsb-pomrany", "BSB", "Berean Standard Bible", "en", "Pomrany", "pomrany", "pomrany", bsb_page,
                bsb("Pomrany"));
    out += ',';
    put_edition(out, "kjv-elwyth", "KJV", "King James Version", "en", "Elwyth", "kjv", "kjv", kjv_terms, kjv);
    out += ',';
    put_edition(out, "amh-wordproject", "WP-AM", "Amharic Bible (WordProject)", "am", "WordProject", "none", "amharic",
                wordproject + "/contact/new/copyright.html", wordproject_credit());
    out += ']';
    return out;
}

Result<std::vector<AudioEdition>> read_audio_editions(std::string_view text) {
    const json::Value value = TRY(json::parse(text));
    return json::read_list<AudioEdition>(value, [](const json::Value& item) -> Result<AudioEdition> {
        // Checked before the fields are read, so that an array item such as a number or a string
        // gives a type error naming the expected struct.
        if (!item.is_object()) return json::invalid_type(item, "struct AudioEdition");
        auto fields = TRY(json::Fields::read(item, AUDIO_EDITION_SHAPE));
        AudioEdition edition;
        edition.id = TRY(json::required_field(fields, "id", json::read_string));
        edition.abbreviation = TRY(json::required_field(fields, "abbreviation", json::read_string));
        edition.language = TRY(json::required_field(fields, "language", json::read_string));
        edition.narrator = TRY(json::required_field(fields, "narrator", json::read_string));
        edition.timing = TRY(json::required_field(fields, "timing", json::read_string));
        edition.directory = TRY(json::required_field(fields, "directory", json::read_string));
        edition.attribution = TRY(json::required_field(fields, "attribution", json::read_string));
        return edition;
    });
}

std::vector<AudioEdition> audio_edition_catalog(const catalogs::ContentCatalog& content) {
    // The text is made by this program, so a failure to read it is a programming error and not
    // something a caller could handle.
    std::vector<AudioEdition> builtin =
        expect_ok(read_audio_editions(builtin_audio_editions_text()), "The bundled audio catalog must be valid");
    std::vector<AudioEdition> list;
    // A built-in edition is dropped when the catalog has the same id, so each built-in id shows up
    // in the catalog's version only. With one of the five replaced, four built-in entries come
    // first and the replacement stands among the catalog's editions at the end, not in its old
    // place.
    for (auto& edition : builtin)
        if (!find_hosted_edition(content, edition.id)) list.push_back(std::move(edition));
    for (const auto& hosted : content.audio)
        list.push_back({hosted.id, hosted.abbreviation, hosted.language, hosted.narrator, hosted.timing,
                        hosted.directory, hosted.attribution});
    return list;
}

// The list holds its own strings, so it stays valid when the current catalog is exchanged later.
std::vector<AudioEdition> audio_edition_catalog() { return audio_edition_catalog(*catalogs::current_content_catalog()); }

Result<AudioEdition> find_audio_edition(std::string_view edition_id) {
    // Builds the whole joined list for each call and moves the match out of it, which is fine
    // because the list is a temporary of this loop.
    for (auto& edition : audio_edition_catalog())
        if (edition.id == edition_id) return std::move(edition);
    return fail("Unsupported audio edition.");
}

// The result points into content, so the caller must keep that catalog alive for as long as the
// pointer is used.
const catalogs::ContentAudioEdition* find_hosted_edition(const catalogs::ContentCatalog& content,
                                                         std::string_view edition_id) {
    for (const auto& edition : content.audio)
        if (edition.id == edition_id) return &edition;
    return nullptr;
}

Result<HostedAudioBook> find_hosted_book(const catalogs::ContentCatalog& content, std::string_view edition_id,
                                         std::string_view book_code) {
    // The edition is looked up first so that an unknown edition and an unknown book give different
    // messages. Both pointers in the result borrow from content.
    const catalogs::ContentAudioEdition* edition = find_hosted_edition(content, edition_id);
    if (!edition) return fail("Unsupported hosted audio edition.");
    for (const auto& book : edition->books)
        if (book.code == book_code) return HostedAudioBook{edition, &book};
    return fail("This audio book is unavailable.");
}

}  // namespace eluvora::scripture
