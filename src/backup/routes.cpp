// The commands of this subsystem, as the dispatcher routes them.
#include "backup/routes.hpp"

namespace eluvora::commands {

std::vector<Route> backup_routes() {
    return {};
}

}  // namespace eluvora::commands
