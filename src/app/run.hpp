// The run routine: assembles the host, its managed states and hooks, and runs the event loop.
#pragma once

namespace eluvora::app {

int run(int argc, char** argv);

}  // namespace eluvora::app
