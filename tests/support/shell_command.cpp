/*
 * Drains the pipe to its end before pclose waits, so a command with long output cannot block on
 * it.
 */
#include "support/shell_command.h"

#include <cstdio>

namespace zor::test {

ShellOutcome runShell(const std::string& command) {
    ShellOutcome r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    char buf[65536];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, pipe)) r.output.append(buf, n);
    r.status = ::pclose(pipe);
    return r;
}

}  // namespace zor::test
