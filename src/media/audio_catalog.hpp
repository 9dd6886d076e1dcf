// The audio editions the native side serves: five described in the program, joined with the
// audio editions of the current content catalog (which replace a built-in one of the same id).
// And the network the audio commands use: the download engine, the audio publisher's timing
// and file hosts, and the resource base of the WordProject assets. The program has one; tests
// put their own loopback hosts in its place.
#pragma once

#include "catalogs/content_catalog.hpp"
#include "downloads/engine.hpp"
#include "support/result.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

struct AudioEdition {
    std::string id;
    std::string abbreviation;
    std::string language;
    std::string narrator;
    std::string timing;     // the publisher's timing-file series; "none": no complete download
    std::string directory;  // the publisher's folder of recordings
    std::string attribution;

    bool operator==(const AudioEdition&) const = default;
};

inline constexpr std::string_view DEFAULT_AUDIO_EDITION = "bsb-tarvell";
inline constexpr std::string_view WORDPROJECT_EDITION = "amh-wordproject";

struct AudioNetwork {
    std::shared_ptr<const ::eluvora::downloads::DownloadEngine> engine;
    std::string timing_host;  // https, default port
    std::string file_host;
    std::string resource_base_text;  // {"baseUrl": …}

    // The build's hosts and the program's download engine.
    static AudioNetwork program();
};

// The network in use: the program's, unless a test put another in its place.
AudioNetwork audio_network();
void use_audio_network(AudioNetwork network);

// The built-in description (a JSON array of objects) and its reader: the seven fields kept,
// other keys read past, a missing or non-text field or a repeated key refused.
std::string builtin_audio_editions_text();
Result<std::vector<AudioEdition>> read_audio_editions(std::string_view text);

// "Amharic Bible audio from WordProject. " and WordProject's Amharic audio page.
std::string wordproject_credit();

// Built-in editions not replaced by the catalog, then the catalog's editions in its order.
// A built-in text that does not read stops the program ("The bundled audio catalog must be
// valid").
std::vector<AudioEdition> audio_edition_catalog(const catalogs::ContentCatalog& content);
std::vector<AudioEdition> audio_edition_catalog();

// The first edition with exactly this id, or "Unsupported audio edition.".
Result<AudioEdition> find_audio_edition(std::string_view edition_id);

// The content catalog's audio edition with exactly this id, or null.
const catalogs::ContentAudioEdition* find_hosted_edition(const catalogs::ContentCatalog& content,
                                                         std::string_view edition_id);

// A book of a hosted edition: "Unsupported hosted audio edition." when the content catalog has no
// such edition, "This audio book is unavailable." when the edition has no such book.
struct HostedAudioBook {
    const catalogs::ContentAudioEdition* edition;
    const catalogs::ContentAudioBook* book;
};
Result<HostedAudioBook> find_hosted_book(const catalogs::ContentCatalog& content, std::string_view edition_id,
                                         std::string_view book_code);

}  // namespace eluvora::scripture
