#pragma once
// zor-cli run inside the test's own process, its streams captured: quicker
// than a process of its own (support/cli_process.h) where no second desk or
// environment of its own is needed.
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "support/cli_process.h"

namespace zor::test {

// Runs zor-cli with `args` (without the program's name), `input` on its
// standard input; its exit code and what it wrote.
inline CliOutcome runCliInProcess(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), "zor-cli");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    const int code = runCli(static_cast<int>(argv.size()), argv.data(), in, out, err);
    return {code, out.str(), err.str()};
}

}  // namespace zor::test
