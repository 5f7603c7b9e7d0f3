#pragma once
// One zor-cli command: a small class that declares its options on its own
// subcommand and then does its work on the streams it is given.
#include <iosfwd>

namespace CLI {
class App;
}

namespace zor {

struct CliIo {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
};

class CliCommand {
  public:
    virtual ~CliCommand() = default;
    virtual const char* name() const = 0;
    virtual const char* description() const = 0;
    // Adds the options; their values land in the command's own members.
    virtual void configure(CLI::App& sub) = 0;
    // Runs after a successful parse; returns the exit code.
    virtual int run(CliIo& io) = 0;
};

}  // namespace zor
