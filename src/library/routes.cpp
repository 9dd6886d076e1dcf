// The commands of this subsystem, as the dispatcher routes them.
#include "app/command.hpp"

namespace eluvora::app {

std::vector<Route> library_routes() {
    return {};
}

}  // namespace eluvora::app
