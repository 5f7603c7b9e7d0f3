#pragma once
// What the window program takes from its command line. Only these three words
// mean something; every other argument is ignored, as before, so that a start
// with stray arguments (or Qt's own, such as -platform) behaves like one without.
#include <string>

namespace zor {

struct StartOptions {
    bool version = false;     // --version: print the version and end
    bool help = false;        // --help: print what the options do and end
    bool dataFolder = false;  // --data-folder: work in the operator's data folder
};

StartOptions readStartOptions(int argc, const char* const* argv);

// The text --help prints.
std::string startUsage();

}  // namespace zor
