// Publisher HTML chapter archives (WordProject editions): the import of a publisher's ZIP of
// chapter pages into USX books. Only the entry point is declared here for now: the built-in
// archive reader (library_listing.cpp) hands a nested publisher archive to it.
#pragma once

#include "translations/install.hpp"
#include "support/json.hpp"
#include "support/result.hpp"

#include <atomic>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eluvora::scripture {

// Converts a publisher archive of HTML chapter pages into one UsxFile per book, reading the
// edition's book list from its catalog fields ("books"). The cancel flag is tested between
// chapters.
Result<std::vector<UsxFile>> import_publisher_archive(const std::map<std::string, json::Value>& edition_fields,
                                                      std::string_view archive, const std::atomic<bool>& cancel);

}  // namespace eluvora::scripture
