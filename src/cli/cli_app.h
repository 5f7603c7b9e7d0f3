#pragma once
// The command-line program's entry, separate from main() so that tests run it
// in-process with their own streams.
#include <iosfwd>

namespace zor {

// Parses the arguments (argv[0] is the program name), runs the chosen command
// and returns its exit code (cli/exit_codes.h): 0 success, 1 a usage error or
// a failed run, 2 an input file that cannot be read, 3 rows set apart as erroneous.
int runCli(int argc, const char* const* argv, std::istream& in, std::ostream& out,
           std::ostream& err);

}  // namespace zor
