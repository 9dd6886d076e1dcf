// Process entry.
#include "app/run.hpp"

// Hands the arguments to the application and returns its result.
int main(int argc, char** argv) { return eluvora::app::run(argc, argv); }
