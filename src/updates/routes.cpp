// The commands of this subsystem, as the dispatcher routes them.
#include "updates/routes.hpp"

namespace eluvora::commands {

std::vector<Route> updates_routes() {
    return {};
}

}  // namespace eluvora::commands
