// The commands of this subsystem, as the dispatcher routes them.
#include "app/command.hpp"

namespace eluvora::app {

std::vector<Route> backup_routes() {
    return {};
}

}  // namespace eluvora::app
