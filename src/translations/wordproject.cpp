// Publisher HTML chapter archives. The page reader that turns chapter pages into verses comes
// with the publisher downloads; until then this entry point refuses every archive with a
// sentence, and no built-in or hosted entry of this build reaches it.
#include "translations/wordproject.hpp"

namespace eluvora::scripture {

Result<std::vector<UsxFile>> import_publisher_archive(const std::map<std::string, json::Value>&, std::string_view,
                                                      const std::atomic<bool>&) {
    return fail("Publisher chapter archives cannot be imported by this build yet.");
}

}  // namespace eluvora::scripture
