#pragma once
// The command-line program's entry, separate from main() so that tests run it
// in-process with their own streams.
#include <iosfwd>

namespace zor {

// Parses the arguments (argv[0] is the program name), runs the chosen command
// and returns the exit code: 0 on success, 1 on a usage error or a failed run.
int runCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err);

}  // namespace zor
